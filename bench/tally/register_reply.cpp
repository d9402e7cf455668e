/*
 * Builds in memory an XML envelope holding a given number of payment vouchers, as benchmark input.
 * One printf template describes a whole voucher; register_reply fills it once per index and
 * appends the text between a fixed head and tail. The varying values all derive from the index, so
 * the same count gives the same bytes on every run. Template and arguments are tied by position
 * alone, so the two must be changed together.
 */
#include "register_reply.h"

#include <cstdio>

namespace ov::tally::bench {
namespace {

// Takes 22 arguments: an unsigned one for %08x, then 21 ints. A wrong count or type is undefined
// behaviour in snprintf, and a literal percent sign would have to be written %%. The rupee sign is
// a character reference while the dash is raw UTF-8; the space after \x94 also ends the hex
// escape, which would swallow a following hex digit.
const char* kVoucher =
    " <TALLYMESSAGE xmlns:UDF=\"TallyUDF\">\n"
    "  <VOUCHER REMOTEID=\"OVC-20240501-%08x-%d\" VCHKEY=\"abcd-%d:00000008\" VCHTYPE=\"Payment\" ACTION=\"Create\" "
    "OBJVIEW=\"Accounting Voucher View\">\n"
    "   <OLDAUDITENTRYIDS.LIST TYPE=\"Number\">\n    <OLDAUDITENTRYIDS>-1</OLDAUDITENTRYIDS>\n"
    "   </OLDAUDITENTRYIDS.LIST>\n"
    "   <DATE TYPE=\"Date\">2024%02d%02d</DATE>\n"
    "   <GUID TYPE=\"String\">0a1b2c3d-4e5f-6789-abcd-ef0123456789-%08d</GUID>\n"
    "   <NARRATION TYPE=\"String\">NEFT/UTR%09d/Sharma &amp; Sons &#8377; rent \xE2\x80\x94 May</NARRATION>\n"
    "   <VOUCHERTYPENAME TYPE=\"String\">Payment</VOUCHERTYPENAME>\n"
    "   <PARTYLEDGERNAME TYPE=\"String\">Rent</PARTYLEDGERNAME>\n"
    "   <VOUCHERNUMBER TYPE=\"String\">%d</VOUCHERNUMBER>\n"
    "   <PERSISTEDVIEW TYPE=\"String\">Accounting Voucher View</PERSISTEDVIEW>\n"
    "   <ISINVOICE TYPE=\"Logical\">No</ISINVOICE>\n   <ISOPTIONAL TYPE=\"Logical\">No</ISOPTIONAL>\n"
    "   <ISCANCELLED TYPE=\"Logical\">No</ISCANCELLED>\n   <ISDELETED TYPE=\"Logical\">No</ISDELETED>\n"
    "   <MASTERID TYPE=\"Number\"> %d</MASTERID>\n   <VOUCHERKEY TYPE=\"Number\">1899%08d</VOUCHERKEY>\n"
    "   <EWAYBILLDETAILS.LIST>      </EWAYBILLDETAILS.LIST>\n   <EXCLUDEDTAXATIONS.LIST>      </EXCLUDEDTAXATIONS.LIST>\n"
    "   <OLDAUDITENTRIES.LIST>      </OLDAUDITENTRIES.LIST>\n   <ACCOUNTAUDITENTRIES.LIST>      </ACCOUNTAUDITENTRIES.LIST>\n"
    "   <AUDITENTRIES.LIST>      </AUDITENTRIES.LIST>\n   <DUTYHEADDETAILS.LIST>      </DUTYHEADDETAILS.LIST>\n"
    "   <ALLLEDGERENTRIES.LIST>\n"
    "    <OLDAUDITENTRYIDS.LIST TYPE=\"Number\">\n     <OLDAUDITENTRYIDS>-1</OLDAUDITENTRYIDS>\n"
    "    </OLDAUDITENTRYIDS.LIST>\n"
    "    <LEDGERNAME>Rent</LEDGERNAME>\n    <ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE>\n"
    "    <ISPARTYLEDGER>No</ISPARTYLEDGER>\n    <AMOUNT>-%d.50</AMOUNT>\n"
    "    <SERVICETAXDETAILS.LIST>       </SERVICETAXDETAILS.LIST>\n    <BANKALLOCATIONS.LIST>       </BANKALLOCATIONS.LIST>\n"
    "    <BILLALLOCATIONS.LIST>       </BILLALLOCATIONS.LIST>\n    <INTERESTCOLLECTION.LIST>       </INTERESTCOLLECTION.LIST>\n"
    "    <OLDAUDITENTRIES.LIST>       </OLDAUDITENTRIES.LIST>\n    <ACCOUNTAUDITENTRIES.LIST>       </ACCOUNTAUDITENTRIES.LIST>\n"
    "   </ALLLEDGERENTRIES.LIST>\n"
    "   <ALLLEDGERENTRIES.LIST>\n"
    "    <OLDAUDITENTRYIDS.LIST TYPE=\"Number\">\n     <OLDAUDITENTRYIDS>-1</OLDAUDITENTRYIDS>\n"
    "    </OLDAUDITENTRYIDS.LIST>\n"
    "    <LEDGERNAME>HDFC Bank</LEDGERNAME>\n    <ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE>\n"
    "    <ISPARTYLEDGER>Yes</ISPARTYLEDGER>\n    <AMOUNT>%d.50</AMOUNT>\n"
    "    <BANKALLOCATIONS.LIST>\n     <DATE>2024%02d%02d</DATE>\n     <INSTRUMENTDATE>2024%02d%02d</INSTRUMENTDATE>\n"
    "     <BANKERSDATE>2024%02d%02d</BANKERSDATE>\n     <NAME>d0c1b2a3-%08d</NAME>\n"
    "     <TRANSACTIONTYPE>e-Fund Transfer</TRANSACTIONTYPE>\n     <PAYMENTFAVOURING>Rent</PAYMENTFAVOURING>\n"
    "     <INSTRUMENTNUMBER>%d</INSTRUMENTNUMBER>\n     <UNIQUEREFERENCENUMBER>UTR%09d</UNIQUEREFERENCENUMBER>\n"
    "     <STATUS>No</STATUS>\n     <PAYMENTMODE>Transacted</PAYMENTMODE>\n     <AMOUNT>%d.50</AMOUNT>\n"
    "    </BANKALLOCATIONS.LIST>\n"
    "    <BILLALLOCATIONS.LIST>       </BILLALLOCATIONS.LIST>\n    <INTERESTCOLLECTION.LIST>       </INTERESTCOLLECTION.LIST>\n"
    "   </ALLLEDGERENTRIES.LIST>\n"
    "  </VOUCHER>\n"
    " </TALLYMESSAGE>\n";

}  // namespace

// A count of zero or less skips the loop and gives a complete envelope with an empty REQUESTDATA.
std::string register_reply(int vouchers) {
  std::string reply =
      "<ENVELOPE>\n <HEADER>\n  <TALLYREQUEST>Import Data</TALLYREQUEST>\n </HEADER>\n <BODY>\n  <IMPORTDATA>\n"
      "   <REQUESTDESC>\n    <REPORTNAME>Vouchers</REPORTNAME>\n   </REQUESTDESC>\n   <REQUESTDATA>\n";
  // One filled voucher must stay under 8192 bytes with its terminator: snprintf cuts off anything
  // longer, which would lose the closing tags.
  char buf[8192];
  for (int i = 0; i < vouchers; ++i) {
    // Days stop at 28 so that every month has them. Index 13 gives month 2, day 14 and amount 113,
    // written as 20240214 and as -113.50 and 113.50 on the two ledger lines, which therefore
    // cancel out.
    const int month = 1 + i % 12, day = 1 + i % 28, amount = 100 + i % 50000;
    // The multiplication is unsigned, so it wraps instead of overflowing, and the odd factor keeps
    // the ids of different indexes distinct: 0 gives 00000000 and 1 gives 9e3779b1.
    std::snprintf(buf, sizeof buf, kVoucher, unsigned(i * 2654435761u), i, i, month, day, i, i, i, 10000 + i, i,
                  amount, amount, month, day, month, day, month, day, i, 100000 + i, i, amount);
    reply += buf;
  }
  reply += "   </REQUESTDATA>\n  </IMPORTDATA>\n </BODY>\n</ENVELOPE>\n";
  return reply;
}

}  // namespace ov::tally::bench
