// How fast the simulator answers a Voucher Register of 20,000 vouchers shaped like the
// connector's, over loopback HTTP, reply read in full.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "net/http_client.h"
#include "tally_sim.h"

namespace {

// The flags and empty lists a connector voucher carries, so the reply has a realistic size.
constexpr const char* kVoucherFlags[] = {
    "DIFFACTUALQTY", "ISMSTFROMSYNC", "ISDELETED", "ISSECURITYONWHENENTERED", "ASORIGINAL", "AUDITED",
    "FORJOBCOSTING", "ISOPTIONAL", "USEFOREXCISE", "ISFORJOBWORKIN", "ALLOWCONSUMPTION", "USEFORINTEREST",
    "USEFORGAINLOSS", "USEFORGODOWNTRANSFER", "USEFORCOMPOUND", "USEFORSERVICETAX", "ISONHOLD",
    "ISBOENOTAPPLICABLE", "ISGSTSECSEVENAPPLICABLE", "ISEXCISEVOUCHER", "EXCISETAXOVERRIDE",
    "USEFORTAXUNITTRANSFER", "IGNOREPOSVALIDATION", "EXCISEOPENING", "USEFORFINALPRODUCTION", "ISTDSOVERRIDDEN",
    "ISTCSOVERRIDDEN", "ISTDSTCSCASHVCH", "INCLUDEADVPYMTVCH", "ISSUBWORKSCONTRACT", "ISVATOVERRIDDEN",
    "IGNOREORIGVCHDATE", "ISVATPAIDATCUSTOMS", "ISDECLAREDTOCUSTOMS", "ISSERVICETAXOVERRIDDEN", "ISISDVOUCHER",
    "ISEXCISEOVERRIDDEN", "ISEXCISESUPPLYVCH", "ISGSTOVERRIDDEN", "GSTNOTEXPORTED", "IGNOREGSTINVALIDATION",
    "ISGSTREFUND", "OVRDNEWAYBILLAPPLICABILITY", "ISVATPRINCIPALACCOUNT", "IGNOREEINVVALIDATION",
    "IRNJSONEXPORTED", "IRNCANCELLED", "ISSHIPPINGWITHINSTATE", "ISOVERSEASTOURISTTRANS", "ISDESIGNATEDZONEPARTY",
    "ISCANCELLED", "ISPOSTDATED", "USETRACKINGNUMBER", "ISINVOICE", "MFGJOURNAL", "HASDISCOUNTS", "ASPAYSLIP",
    "ISCOSTCENTRE", "ISSTXNONREALIZEDVCH", "ISEXCISEMANUFACTURERON", "ISBLANKCHEQUE", "ISVOID", "ORDERLINESTATUS",
    "VATISAGNSTCANCSALES", "VATISPURCEXEMPTED", "ISVATRESTAXINVOICE", "VATISASSESABLECALCVCH"};
// BANKALLOCATIONS.LIST is absent because line() writes that element itself. These 21 lists go into
// both ledger lines, adding 42 empty elements to a voucher.
constexpr const char* kLineLists[] = {
    "BILLALLOCATIONS.LIST", "INTERESTCOLLECTION.LIST", "OLDAUDITENTRIES.LIST", "ACCOUNTAUDITENTRIES.LIST",
    "AUDITENTRIES.LIST", "INPUTCRALLOCS.LIST", "DUTYHEADDETAILS.LIST", "EXCISEDUTYHEADDETAILS.LIST",
    "RATEDETAILS.LIST", "SUMMARYALLOCS.LIST", "STPYMTDETAILS.LIST", "EXCISEPAYMENTALLOCATIONS.LIST",
    "TAXBILLALLOCATIONS.LIST", "TAXOBJECTALLOCATIONS.LIST", "TDSEXPENSEALLOCATIONS.LIST",
    "VATSTATUTORYDETAILS.LIST", "COSTTRACKALLOCATIONS.LIST", "REFVOUCHERDETAILS.LIST", "INVOICEWISEDETAILS.LIST",
    "VATITCDETAILS.LIST", "ADVANCETAXDETAILS.LIST"};

// The arguments are joined in unescaped, so ledger and amount must already be valid XML text,
// while alloc is meant to be markup. An empty alloc leaves an empty BANKALLOCATIONS.LIST.
std::string line(const std::string& ledger, bool deemed_positive, const std::string& amount, const std::string& alloc) {
  std::string xml = "<ALLLEDGERENTRIES.LIST><LEDGERNAME>" + ledger + "</LEDGERNAME><GSTCLASS/><ISDEEMEDPOSITIVE>" +
                    (deemed_positive ? "Yes" : "No") + "</ISDEEMEDPOSITIVE><AMOUNT>" + amount +
                    "</AMOUNT><BANKALLOCATIONS.LIST>" + alloc + "</BANKALLOCATIONS.LIST>";
  for (const char* tag : kLineLists) xml += std::string("<") + tag + "></" + tag + ">";
  return xml + "</ALLLEDGERENTRIES.LIST>";
}

// The result depends on the index alone. Index 10, for example, is dated 20240511 and has the
// amount 110.00.
std::string voucher(int i) {
  char date[16];
  // Months run from April to December and days from 1 to 28, so every date exists and falls inside
  // the period the benchmark asks for.
  std::snprintf(date, sizeof date, "2024%02d%02d", 4 + i % 9, 1 + i % 28);
  std::string amount = std::to_string(100 + i % 5000) + ".00";
  std::string xml = "<VOUCHER REMOTEID=\"OVC-20240401-" + std::to_string(i) +
                    "\" VCHTYPE=\"Payment\" ACTION=\"Create\"><DATE>" + date +
                    "</DATE><VOUCHERTYPENAME>Payment</VOUCHERTYPENAME><NARRATION>NEFT/" + std::to_string(i) +
                    "/VENDOR PAYMENT</NARRATION><PARTYLEDGERNAME>HDFC Bank</PARTYLEDGERNAME>";
  for (const char* flag : kVoucherFlags) xml += std::string("<") + flag + ">No</" + flag + ">";
  // The bank details reuse the voucher's own date and unsigned amount, so they agree with the bank
  // line that will carry them.
  std::string alloc = std::string("<DATE>") + date + "</DATE><INSTRUMENTDATE>" + date +
                      "</INSTRUMENTDATE><TRANSACTIONTYPE>e-Fund Transfer</TRANSACTIONTYPE><PAYMENTFAVOURING>Rent"
                      "</PAYMENTFAVOURING><STATUS>No</STATUS><PAYMENTMODE>Transacted</PAYMENTMODE><BANKPARTYNAME>Rent"
                      "</BANKPARTYNAME><AMOUNT>" + amount + "</AMOUNT>";
  // The two lines carry opposite signs and sum to zero; only the bank line gets an allocation.
  xml += line("Rent", true, "-" + amount, "") + line("HDFC Bank", false, amount, alloc);
  return xml + "</VOUCHER>";
}

// Makes a fixture of one company with count vouchers. Each remoteId repeats the REMOTEID inside
// that voucher's XML, so the two formats must change together, and the ledger names are the two
// that voucher() uses.
ov::Json big_company(int count) {
  ov::Json vouchers = ov::Json::array();
  for (int i = 0; i < count; ++i) vouchers.push_back({{"remoteId", "OVC-20240401-" + std::to_string(i)}, {"xml", voucher(i)}});
  return {{"companies",
           {{{"name", "Bench Co"},
             {"booksFrom", "20240401"},
             {"ledgers", {{{"name", "HDFC Bank"}, {"parent", "Bank Accounts"}}, {{"name", "Rent"}, {"parent", "Indirect Expenses"}}}},
             {"vouchers", vouchers}}}}};
}

// Building the fixture and starting the simulator happen before the loop, so they are not timed.
// Each iteration covers one whole exchange: the request, the simulator's answer and the receipt of
// the body.
void BM_VoucherRegister20k(benchmark::State& state) {
  ov::sim::TallySimulator sim;
  sim.load_fixture(big_company(20000));
  sim.start();
  ov::net::HttpRequest request;
  request.method = "POST";
  request.url = sim.base_url();
  // The period runs to 31 March 2025 and so takes in every generated date; narrowing it could
  // shrink the reply and make results incomparable. No company is named, and the fixture has just
  // one.
  request.body =
      "<ENVELOPE><HEADER><VERSION>1</VERSION><TALLYREQUEST>Export</TALLYREQUEST><TYPE>Data</TYPE><ID>Voucher "
      "Register</ID></HEADER><BODY><DESC><STATICVARIABLES><SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>"
      "<SVFROMDATE>20240401</SVFROMDATE><SVTODATE>20250331</SVTODATE></STATICVARIABLES></DESC></BODY></ENVELOPE>";
  size_t bytes = 0;
  for (auto _ : state) {
    ov::net::HttpResponse reply = ov::net::perform(request);
    bytes = reply.body.size();
    // Makes the body's address count as used, so the optimiser cannot treat the reply as unneeded.
    benchmark::DoNotOptimize(reply.body.data());
  }
  // The size is that of the last reply, in millions of bytes: 5,000,000 bytes show as 5.
  state.counters["reply_MB"] = static_cast<double>(bytes) / 1e6;
  // Multiplying by the iteration count relies on every reply having the same size, which fits a
  // request and fixture that stay unchanged during the loop.
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_VoucherRegister20k)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so it has to stand outside the anonymous namespace.
BENCHMARK_MAIN();
