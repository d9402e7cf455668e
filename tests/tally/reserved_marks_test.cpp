#include <gtest/gtest.h>

#include "tally/register_reading.h"
#include "tally/reply_decoding.h"
#include "tally/voucher_element.h"
#include "tally/xml_reading.h"

namespace ov::tally {
namespace {

// A voucher as TallyPrime exports it: reserved values on the voucher and on its lines.
const std::string kExported =
    "<ENVELOPE><BODY><DATA><TALLYMESSAGE><VOUCHER REMOTEID=\"r1\" VCHTYPE=\"Payment\" ACTION=\"Create\">"
    "<DATE>20240702</DATE><NARRATION>NEFT RENT</NARRATION><VCHGSTCLASS>&#4; Not Applicable</VCHGSTCLASS>"
    "<ALLLEDGERENTRIES.LIST><LEDGERNAME>Rent</LEDGERNAME><GSTCLASS>&#4; Not Applicable</GSTCLASS>"
    "<STATNATURENAME>&#x4; Any</STATNATURENAME><COSTCATEGORY>&#4; Primary Cost Category</COSTCATEGORY>"
    "<ADDRESS> </ADDRESS><AMOUNT>-25000.00</AMOUNT></ALLLEDGERENTRIES.LIST>"
    "</VOUCHER></TALLYMESSAGE></DATA></BODY></ENVELOPE>";

pugi::xml_node only_voucher(const RegisterReading& reading) { return reading.vouchers().at(0).element(); }

TEST(ReservedMarks, AVoucherWrittenBackCarriesTheReservedValuesAsExported) {
  const RegisterReading reading = read_register(sanitize(decode(kExported)));
  pugi::xml_node voucher = only_voucher(reading);
  set_text(voucher, "NARRATION", "NEFT RENT JULY");
  const std::string sent = serialise(voucher);
  for (const char* kept : {"<VCHGSTCLASS>&#4; Not Applicable</VCHGSTCLASS>", "<GSTCLASS>&#4; Not Applicable</GSTCLASS>",
                           "<STATNATURENAME>&#4; Any</STATNATURENAME>",
                           "<COSTCATEGORY>&#4; Primary Cost Category</COSTCATEGORY>", "<ADDRESS> </ADDRESS>",
                           "<NARRATION>NEFT RENT JULY</NARRATION>"})
    EXPECT_NE(sent.find(kept), std::string::npos) << kept << " in " << sent;

  // Sent back and exported again, the voucher reads the same.
  const RegisterReading again = read_register(sanitize("<DATA>" + sent + "</DATA>"));
  EXPECT_EQ(serialise(only_voucher(again)), sent);
}

TEST(ReservedMarks, ReadersSeeTheValueWithoutTheMark) {
  const RegisterReading reading = read_register(sanitize(decode(kExported)));
  pugi::xml_node line = ledger_lines(only_voucher(reading)).at(0);
  EXPECT_EQ(child_text(line, "GSTCLASS"), "Not Applicable");
  EXPECT_EQ(own_text(line.child("STATNATURENAME")), " Any");
  EXPECT_EQ(child_text(line, "LEDGERNAME"), "Rent");

  const auto group = parse(sanitize("<GROUP NAME=\"&#4; Primary\"><PARENT>&#4; Primary</PARENT></GROUP>"));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(object_name(group->root()), "Primary");
  EXPECT_EQ(child_text(group->root(), "PARENT"), "Primary");
}

}  // namespace
}  // namespace ov::tally
