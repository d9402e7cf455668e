#include "voucher/voucher_template.h"

#include <span>
#include <string_view>

namespace ov::voucher {
namespace {

using Names = std::span<const std::string_view>;

// The voucher's flags and empty lists, in the order TallyPrime writes them itself.
constexpr std::string_view kFlagsBeforeEffectiveDate[] = {
    "DIFFACTUALQTY", "ISMSTFROMSYNC", "ISDELETED",     "ISSECURITYONWHENENTERED",
    "ASORIGINAL",    "AUDITED",       "FORJOBCOSTING", "ISOPTIONAL"};

constexpr std::string_view kFlagsBeforeCashFlow[] = {
    "USEFOREXCISE",          "ISFORJOBWORKIN",         "ALLOWCONSUMPTION",       "USEFORINTEREST",
    "USEFORGAINLOSS",        "USEFORGODOWNTRANSFER",   "USEFORCOMPOUND",         "USEFORSERVICETAX",
    "ISONHOLD",              "ISBOENOTAPPLICABLE",     "ISGSTSECSEVENAPPLICABLE", "ISEXCISEVOUCHER",
    "EXCISETAXOVERRIDE",     "USEFORTAXUNITTRANSFER",  "IGNOREPOSVALIDATION",    "EXCISEOPENING",
    "USEFORFINALPRODUCTION", "ISTDSOVERRIDDEN",        "ISTCSOVERRIDDEN",        "ISTDSTCSCASHVCH",
    "INCLUDEADVPYMTVCH",     "ISSUBWORKSCONTRACT",     "ISVATOVERRIDDEN",        "IGNOREORIGVCHDATE",
    "ISVATPAIDATCUSTOMS",    "ISDECLAREDTOCUSTOMS",    "ISSERVICETAXOVERRIDDEN", "ISISDVOUCHER",
    "ISEXCISEOVERRIDDEN",    "ISEXCISESUPPLYVCH",      "ISGSTOVERRIDDEN",        "GSTNOTEXPORTED",
    "IGNOREGSTINVALIDATION", "ISGSTREFUND",            "OVRDNEWAYBILLAPPLICABILITY", "ISVATPRINCIPALACCOUNT",
    "IGNOREEINVVALIDATION",  "IRNJSONEXPORTED",        "IRNCANCELLED",           "ISSHIPPINGWITHINSTATE",
    "ISOVERSEASTOURISTTRANS", "ISDESIGNATEDZONEPARTY", "ISCANCELLED"};

constexpr std::string_view kFlagsBeforeVatDutyPaid[] = {
    "ISPOSTDATED", "USETRACKINGNUMBER", "ISINVOICE", "MFGJOURNAL", "HASDISCOUNTS", "ASPAYSLIP",
    "ISCOSTCENTRE", "ISSTXNONREALIZEDVCH", "ISEXCISEMANUFACTURERON", "ISBLANKCHEQUE", "ISVOID",
    "ORDERLINESTATUS", "VATISAGNSTCANCSALES", "VATISPURCEXEMPTED", "ISVATRESTAXINVOICE", "VATISASSESABLECALCVCH"};

constexpr std::string_view kFlagsAfterVatDutyPaid[] = {
    "ISDELIVERYSAMEASCONSIGNEE", "ISDISPATCHSAMEASCONSIGNOR", "ISDELETEDVCHRETAINED", "CHANGEVCHMODE",
    "RESETIRNQRCODE"};

constexpr std::string_view kListsBeforeLedgerEntries[] = {
    "EWAYBILLDETAILS.LIST",    "EXCLUDEDTAXATIONS.LIST", "OLDAUDITENTRIES.LIST", "ACCOUNTAUDITENTRIES.LIST",
    "AUDITENTRIES.LIST",       "DUTYHEADDETAILS.LIST",   "SUPPLEMENTARYDUTYHEADDETAILS.LIST",
    "EWAYBILLERRORLIST.LIST",  "IRNERRORLIST.LIST",      "INVOICEDELNOTES.LIST", "INVOICEORDERLIST.LIST",
    "INVOICEINDENTLIST.LIST",  "ATTENDANCEENTRIES.LIST", "ORIGINVOICEDETAILS.LIST", "INVOICEEXPORTLIST.LIST"};

constexpr std::string_view kListsAfterLedgerEntries[] = {
    "PAYROLLMODEOFPAYMENT.LIST", "ATTDRECORDS.LIST", "GSTEWAYCONSIGNORADDRESS.LIST", "GSTEWAYCONSIGNEEADDRESS.LIST",
    "TEMPGSTRATEDETAILS.LIST"};

constexpr std::string_view kLedgerEntryLists[] = {
    "BILLALLOCATIONS.LIST",      "INTERESTCOLLECTION.LIST",       "OLDAUDITENTRIES.LIST",
    "ACCOUNTAUDITENTRIES.LIST",  "AUDITENTRIES.LIST",             "INPUTCRALLOCS.LIST",
    "DUTYHEADDETAILS.LIST",      "EXCISEDUTYHEADDETAILS.LIST",    "RATEDETAILS.LIST",
    "SUMMARYALLOCS.LIST",        "STPYMTDETAILS.LIST",            "EXCISEPAYMENTALLOCATIONS.LIST",
    "TAXBILLALLOCATIONS.LIST",   "TAXOBJECTALLOCATIONS.LIST",     "TDSEXPENSEALLOCATIONS.LIST",
    "VATSTATUTORYDETAILS.LIST",  "COSTTRACKALLOCATIONS.LIST",     "REFVOUCHERDETAILS.LIST",
    "INVOICEWISEDETAILS.LIST",   "VATITCDETAILS.LIST",            "ADVANCETAXDETAILS.LIST"};

constexpr std::string_view kAllocationFlags[] = {"ISCONNECTEDPAYMENT", "ISSPLIT", "ISCONTRACTUSED",
                                                 "ISACCEPTEDWITHWARNING", "ISTRANSFORCED"};

// Appends fixed text and slots, merging adjacent fixed texts.
class TemplateBuilder {
 public:
  void text(std::string_view s) {
    if (segments_.empty() || segments_.back().is_slot) segments_.push_back({});
    segments_.back().text += s;
  }
  void slot(VoucherSlot s) { segments_.push_back({"", s, true}); }

  void open(std::string_view name) { text("<"), text(name), text(">"); }
  void close(std::string_view name) { text("</"), text(name), text(">"); }
  void element(std::string_view name, std::string_view value) { open(name), text(value), close(name); }
  void element(std::string_view name, VoucherSlot value) { open(name), slot(value), close(name); }
  void self_closing(std::string_view name) { text("<"), text(name), text("/>"); }
  void empty_list(std::string_view name) { open(name), close(name); }
  void each(Names names, std::string_view value) {
    for (std::string_view n : names) element(n, value);
  }
  void empty_lists(Names names) {
    for (std::string_view n : names) empty_list(n);
  }

  std::vector<VoucherSegment> take() { return std::move(segments_); }

 private:
  std::vector<VoucherSegment> segments_;
};

void bank_allocation(TemplateBuilder& b) {
  b.open("BANKALLOCATIONS.LIST");
  b.element("DATE", VoucherSlot::Date);
  b.element("INSTRUMENTDATE", VoucherSlot::Date);
  b.element("TRANSACTIONTYPE", VoucherSlot::TransactionType);
  b.slot(VoucherSlot::InstrumentNumber);
  b.element("PAYMENTFAVOURING", VoucherSlot::ParticularsLedger);
  b.element("STATUS", "No");
  b.element("PAYMENTMODE", "Transacted");
  b.element("BANKPARTYNAME", VoucherSlot::ParticularsLedger);
  b.each(kAllocationFlags, "No");
  b.element("AMOUNT", VoucherSlot::AllocationAmount);
  b.empty_list("CONTRACTDETAILS.LIST");
  b.empty_list("BANKSTATUSINFO.LIST");
  b.close("BANKALLOCATIONS.LIST");
}

// One ALLLEDGERENTRIES.LIST: the particulars line, or the bank line with its allocation.
void ledger_entry(TemplateBuilder& b, bool bank_line) {
  const VoucherSlot deemed = bank_line ? VoucherSlot::BankDeemed : VoucherSlot::ParticularsDeemed;
  b.open("ALLLEDGERENTRIES.LIST");
  b.element("LEDGERNAME", bank_line ? VoucherSlot::BankLedger : VoucherSlot::ParticularsLedger);
  b.self_closing("GSTCLASS");
  b.element("ISDEEMEDPOSITIVE", deemed);
  b.element("LEDGERFROMITEM", "No");
  b.element("REMOVEZEROENTRIES", "No");
  b.element("ISPARTYLEDGER", bank_line ? "Yes" : "No");
  b.element("ISLASTDEEMEDPOSITIVE", deemed);
  b.element("ISCAPVATTAXALTERED", "No");
  b.element("ISCAPVATNOTCLAIMED", "No");
  b.element("AMOUNT", bank_line ? VoucherSlot::BankAmount : VoucherSlot::ParticularsAmount);
  b.empty_list("SERVICETAXDETAILS.LIST");
  if (bank_line)
    bank_allocation(b);
  else
    b.empty_list("BANKALLOCATIONS.LIST");
  b.empty_lists(kLedgerEntryLists);
  b.close("ALLLEDGERENTRIES.LIST");
}

std::vector<VoucherSegment> build_voucher_template() {
  TemplateBuilder b;
  b.text("<TALLYMESSAGE xmlns:UDF=\"TallyUDF\"><VOUCHER");
  b.slot(VoucherSlot::RemoteAttribute);
  b.text(" VCHTYPE=\"");
  b.slot(VoucherSlot::TypeAttribute);
  b.text("\" ACTION=\"");
  b.slot(VoucherSlot::Action);
  b.text("\" OBJVIEW=\"Accounting Voucher View\">");
  b.element("DATE", VoucherSlot::Date);
  b.element("VOUCHERTYPENAME", VoucherSlot::TypeText);
  b.element("NARRATION", VoucherSlot::Narration);
  b.element("PARTYLEDGERNAME", VoucherSlot::BankLedger);
  b.self_closing("CSTFORMISSUETYPE");
  b.self_closing("CSTFORMRECVTYPE");
  b.element("FBTPAYMENTTYPE", "Default");
  b.element("PERSISTEDVIEW", "Accounting Voucher View");
  b.self_closing("VCHGSTCLASS");
  b.each(kFlagsBeforeEffectiveDate, "No");
  b.element("EFFECTIVEDATE", VoucherSlot::Date);
  b.each(kFlagsBeforeCashFlow, "No");
  b.element("HASCASHFLOW", "Yes");
  b.each(kFlagsBeforeVatDutyPaid, "No");
  b.element("ISVATDUTYPAID", "Yes");
  b.each(kFlagsAfterVatDutyPaid, "No");
  b.empty_lists(kListsBeforeLedgerEntries);
  ledger_entry(b, false);
  ledger_entry(b, true);
  b.empty_lists(kListsAfterLedgerEntries);
  b.text("</VOUCHER></TALLYMESSAGE>");
  return b.take();
}

}  // namespace

const std::vector<VoucherSegment>& voucher_template() {
  static const std::vector<VoucherSegment> segments = build_voucher_template();
  return segments;
}

std::size_t voucher_template_fixed_length() {
  static const std::size_t length = [] {
    std::size_t n = 0;
    for (const VoucherSegment& s : voucher_template()) n += s.text.size();
    return n;
  }();
  return length;
}

}  // namespace ov::voucher
