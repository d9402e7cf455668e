#include <gtest/gtest.h>

#include "tally/register_reading.h"
#include "tally/reply_decoding.h"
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

TEST(ReservedMarks, AVoucherWrittenBackCarriesTheReservedValuesAsExported) {
  const RegisterReading reading = read_register(sanitize(decode(kExported)));
  VoucherAlteration altered = reading.vouchers().at(0).alteration();
  altered.set_narration("NEFT RENT JULY");
  const std::string sent = altered.xml();
  for (const char* kept : {"<VCHGSTCLASS>&#4; Not Applicable</VCHGSTCLASS>", "<GSTCLASS>&#4; Not Applicable</GSTCLASS>",
                           "<STATNATURENAME>&#4; Any</STATNATURENAME>",
                           "<COSTCATEGORY>&#4; Primary Cost Category</COSTCATEGORY>", "<ADDRESS> </ADDRESS>",
                           "<NARRATION>NEFT RENT JULY</NARRATION>"})
    EXPECT_NE(sent.find(kept), std::string::npos) << kept << " in " << sent;

  // Sent back and exported again, the voucher reads the same.
  const RegisterReading again = read_register(sanitize("<DATA>" + sent + "</DATA>"));
  EXPECT_EQ(again.vouchers().at(0).alteration().xml(), sent);
}

TEST(ReservedMarks, ReadersSeeTheValueWithoutTheMark) {
  const auto exported = parse(sanitize(decode(kExported)));
  ASSERT_NE(exported, nullptr);
  pugi::xml_node line = first_descendant(exported->root(), "ALLLEDGERENTRIES.LIST");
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
