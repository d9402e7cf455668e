/*
 * Pins the XML that TallyXMLGenerator writes for one bank transaction in TallyPrime's import
 * format. Two tests compare the whole text with golden files; the others parse the output and
 * query single elements, or search the raw text where escaping and attribute order matter. The
 * recurring theme is that the debit flag alone sets the signs of the two ledger lines, while the
 * voucher type, narration and reference affect other fields.
 */
#include "voucher/voucher_generator.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "xml_test_util.h"

namespace ov::voucher {
namespace {

using testing::parse;
using testing::text_at;

// A golden file is written indented for reading; the generator writes the same on one line.
std::string golden(const std::string& name) {
  // Strips the leading spaces and joins the lines without a separator. A golden file must not
  // contain an empty line, because find_first_not_of then returns npos and substr throws. If the
  // file cannot be opened the result is empty and the comparison fails.
  std::ifstream in(std::string(OV_VOUCHER_GOLDEN_DIR) + "/" + name);
  std::string line, out;
  while (std::getline(in, line)) out += line.substr(line.find_first_not_of(' '));
  return out;
}

TEST(VoucherGenerator, DebitRowMatchesTheGoldenVoucher) {
  const TallyXMLGenerator gen("Main Bank", "Bank Charges");
  const std::string xml =
      gen.generate_voucher("20240115", "NEFT/ACME TRADERS/991", 1234.5, true, 1, "", "OVC-20240115-ab12-1");
  // Comparing text also catches changes in element order, spacing or escaping style that a parsed
  // comparison would let through.
  EXPECT_EQ(xml, golden("debit_voucher.xml"));
  pugi::xml_document doc;
  ASSERT_TRUE(parse(doc, xml));
}

TEST(VoucherGenerator, CreditRowMatchesTheGoldenVoucher) {
  const TallyXMLGenerator gen("Main Bank", "Bank Charges");
  const std::string xml = gen.generate_voucher("20240116", "CASH DEPOSIT BRANCH", 1234.5, false, 7);
  EXPECT_EQ(xml, golden("credit_voucher.xml"));
}

// Amounts are kept as text so that the sign and the two decimals are checked exactly as written.
struct Signs {
  std::string particulars_deemed, particulars_amount, bank_deemed, bank_amount, allocation_amount;
};

// Relies on the order of the two ledger lines: the particulars come first and the bank second,
// with the allocation nested in the bank line. EXPECT is used because gtest's ASSERT macros need a
// function that returns void.
Signs signs_of(const std::string& xml) {
  pugi::xml_document doc;
  EXPECT_TRUE(parse(doc, xml));
  const auto lines = doc.select_nodes("//VOUCHER/ALLLEDGERENTRIES.LIST");
  EXPECT_EQ(lines.size(), 2u);
  const pugi::xml_node particulars = lines[0].node(), bank = lines[1].node();
  EXPECT_EQ(text_at(particulars, "ISLASTDEEMEDPOSITIVE"), text_at(particulars, "ISDEEMEDPOSITIVE"));
  EXPECT_EQ(text_at(bank, "ISLASTDEEMEDPOSITIVE"), text_at(bank, "ISDEEMEDPOSITIVE"));
  return {text_at(particulars, "ISDEEMEDPOSITIVE"), text_at(particulars, "AMOUNT"), text_at(bank, "ISDEEMEDPOSITIVE"),
          text_at(bank, "AMOUNT"), text_at(bank, "BANKALLOCATIONS.LIST/AMOUNT")};
}

TEST(VoucherGenerator, SignsFollowTheDirectionAloneWhateverTheType) {
  // For a debit of 500 the particulars line has "Yes" and -500.00 and the bank line "No" and
  // 500.00; a credit swaps the two, so the pair adds up to zero. The last case is a credit
  // labelled "Payment", which must keep the signs of a receipt.
  const TallyXMLGenerator gen("Main Bank", "Cash");
  struct Case {
    bool is_debit;
    const char* override_type;
    const char* expected_type;
  } cases[] = {
      {true, "", "Payment"},         {false, "", "Receipt"},        {true, "Contra", "Contra"},
      {false, "Journal", "Journal"}, {false, "Payment", "Payment"},
  };
  for (const auto& c : cases) {
    const std::string xml = gen.generate_voucher("20240115", "ATM WDL", 500, c.is_debit, 1, c.override_type);
    pugi::xml_document doc;
    ASSERT_TRUE(parse(doc, xml));
    EXPECT_STREQ(doc.select_node("//VOUCHER").node().attribute("VCHTYPE").value(), c.expected_type);
    EXPECT_EQ(text_at(doc, "//VOUCHER/VOUCHERTYPENAME"), c.expected_type);
    const Signs s = signs_of(xml);
    if (c.is_debit) {
      EXPECT_EQ(s.particulars_deemed, "Yes");
      EXPECT_EQ(s.particulars_amount, "-500.00");
      EXPECT_EQ(s.bank_deemed, "No");
      EXPECT_EQ(s.bank_amount, "500.00");
    } else {
      EXPECT_EQ(s.particulars_deemed, "No");
      EXPECT_EQ(s.particulars_amount, "500.00");
      EXPECT_EQ(s.bank_deemed, "Yes");
      EXPECT_EQ(s.bank_amount, "-500.00");
    }
    // The bank allocation stays positive in both directions, unlike the bank line that contains
    // it.
    EXPECT_EQ(s.allocation_amount, "500.00");
  }
}

TEST(VoucherGenerator, AmountsRoundHalfAwayFromZeroOnTheAmountAsWritten) {
  // Rounding works on the short decimal form of the number and not on its stored binary value.
  // 1.005 is stored slightly below the half, so rounding the binary value would give 1.00 where
  // 1.01 is wanted. 99999999.995 checks that the carry runs through all the nines.
  const std::pair<double, const char*> cases[] = {
      {1234.5, "1234.50"},
      {0.125, "0.13"},
      {0.375, "0.38"},
      {2.5, "2.50"},
      {1.005, "1.01"},  // stored as 1.00499999999999989...
      {2.675, "2.68"},  // stored as 2.67499999999999982...
      {0.005, "0.01"},  // stored as 0.00500000000000000010...
      {1e15 + 0.25, "1000000000000000.25"},
      {99999999.995, "100000000.00"},  // stored just above
      {1.0 / 3, "0.33"},
  };
  for (const auto& [amount, expected] : cases) EXPECT_EQ(format_amount(amount), expected) << amount;

  // The three amounts have to round alike, or the two ledger lines would no longer cancel out.
  const Signs s = signs_of(TallyXMLGenerator().generate_voucher("20240115", "x", 0.125, true));
  EXPECT_EQ(s.particulars_amount, "-0.13");
  EXPECT_EQ(s.bank_amount, "0.13");
  EXPECT_EQ(s.allocation_amount, "0.13");
  // The sign of the amount never reaches the text: the direction alone decides it.
  EXPECT_EQ(signs_of(TallyXMLGenerator().generate_voucher("20240115", "x", -12, false)).bank_amount, "-12.00");
}

TEST(VoucherGenerator, VoucherStartTagAndAttributeEscaping) {
  const TallyXMLGenerator gen;
  // The position equals the length of the message tag, so the voucher starts right after it.
  // VCHTYPE as the first attribute also shows that REMOTEID is left out when no id is given.
  EXPECT_EQ(gen.generate_voucher("20240115", "x", 1, true).find("<VOUCHER VCHTYPE=\"Payment\" ACTION=\"Create\""),
            std::string("<TALLYMESSAGE xmlns:UDF=\"TallyUDF\">").size());
  EXPECT_NE(gen.generate_voucher("20240115", "x", 1, true, 1, "", "OVC-1").find("<VOUCHER REMOTEID=\"OVC-1\" VCHTYPE="),
            std::string::npos);

  // Double quotes delimit attributes, so they are escaped there, while element text keeps them as
  // they are. The override type goes to both places and shows the difference.
  const std::string xml = gen.generate_voucher("20240115", "x", 1, true, 1, "Bank \"Pay\" & <Co>", "id\"1&");
  EXPECT_NE(xml.find("VCHTYPE=\"Bank &quot;Pay&quot; &amp; &lt;Co&gt;\""), std::string::npos);
  EXPECT_NE(xml.find("<VOUCHERTYPENAME>Bank \"Pay\" &amp; &lt;Co&gt;</VOUCHERTYPENAME>"), std::string::npos);
  EXPECT_NE(xml.find("REMOTEID=\"id&quot;1&amp;\""), std::string::npos);
  pugi::xml_document doc;
  ASSERT_TRUE(parse(doc, xml));
  const pugi::xml_node voucher = doc.select_node("//VOUCHER").node();
  EXPECT_STREQ(voucher.attribute("VCHTYPE").value(), "Bank \"Pay\" & <Co>");
  EXPECT_STREQ(voucher.attribute("REMOTEID").value(), "id\"1&");
}

TEST(VoucherGenerator, AMalformedDateCannotAddElements) {
  // The markup in the date must arrive as escaped text: parsing still finds one DATE holding the
  // whole string, and ISDELETED keeps the generator's own "No".
  const std::string xml =
      TallyXMLGenerator().generate_voucher("2024</DATE><ISDELETED>Yes</ISDELETED><DATE>", "x", 1, true);
  pugi::xml_document doc;
  ASSERT_TRUE(parse(doc, xml));
  EXPECT_EQ(doc.select_nodes("//VOUCHER/DATE").size(), 1u);
  EXPECT_EQ(text_at(doc, "//VOUCHER/DATE"), "2024</DATE><ISDELETED>Yes</ISDELETED><DATE>");
  EXPECT_EQ(text_at(doc, "//VOUCHER/ISDELETED"), "No");
}

TEST(VoucherGenerator, NarrationIsCleanedAndChoosesTheTransactionType) {
  const TallyXMLGenerator gen("Main Bank", "Acme & Sons");
  // The carriage return and line feed together become a single space, which is not trimmed from
  // the end. "NEFT" in the narration selects the e-Fund Transfer type.
  const std::string xml = gen.generate_voucher("20240115", "NEFT/ACME & SONS\r\n", 10, false);
  EXPECT_NE(xml.find("<NARRATION>NEFT/ACME &amp; SONS </NARRATION>"), std::string::npos);
  pugi::xml_document doc;
  ASSERT_TRUE(parse(doc, xml));
  EXPECT_EQ(text_at(doc, "//BANKALLOCATIONS.LIST/TRANSACTIONTYPE"), "e-Fund Transfer");
  EXPECT_EQ(text_at(doc, "//BANKALLOCATIONS.LIST/PAYMENTFAVOURING"), "Acme & Sons");
  EXPECT_EQ(text_at(doc, "//BANKALLOCATIONS.LIST/BANKPARTYNAME"), "Acme & Sons");

  const std::pair<const char*, const char*> types[] = {
      {"CHQ 000123 DEPOSIT", "Cheque"}, {"SALARY JAN", "Others"}, {"", "Others"}};
  // "CHQ" selects Cheque; a narration without a known word, or an empty one, falls back to Others.
  for (const auto& [narration, expected] : types) {
    pugi::xml_document d;
    ASSERT_TRUE(parse(d, gen.generate_voucher("20240115", narration, 10, true)));
    EXPECT_EQ(text_at(d, "//BANKALLOCATIONS.LIST/TRANSACTIONTYPE"), expected) << narration;
  }
}

TEST(VoucherGenerator, WritesNoNumberGuidOrBankersDate) {
  // The narration contains a cheque number on purpose: it must not be copied into
  // INSTRUMENTNUMBER, which is written from the reference argument.
  const std::string xml = TallyXMLGenerator().generate_voucher("20240115", "CHQ 55", 10, true);
  for (const char* absent : {"VOUCHERNUMBER", "GUID", "BANKERSDATE", "INSTRUMENTNUMBER", "\n"})
    EXPECT_EQ(xml.find(absent), std::string::npos) << absent;
  EXPECT_EQ(TallyXMLGenerator().account_holder_name(), "Account Holder");
}

TEST(VoucherGenerator, TheStatementsReferenceIsTheBankAllocationsInstrumentNumber) {
  // The reference is the last argument and is escaped like other text. The Cheque type still comes
  // from the narration.
  pugi::xml_document d;
  ASSERT_TRUE(parse(d, TallyXMLGenerator().generate_voucher("20240115", "CHQ PAID 500302", 10, true, 1, "", "",
                                                             "500302 <A&B>")));
  EXPECT_EQ(text_at(d, "//BANKALLOCATIONS.LIST/INSTRUMENTNUMBER"), "500302 <A&B>");
  EXPECT_EQ(text_at(d, "//BANKALLOCATIONS.LIST/TRANSACTIONTYPE"), "Cheque");
}

TEST(VoucherGenerator, AlterActionChangesOnlyTheAction) {
  const TallyXMLGenerator gen("Main Bank", "Rent");
  std::string altered;
  // append_voucher adds to the string it is given, so altered starts out empty. It takes no
  // counterpart to the 3 passed to generate_voucher below, and the equal results show that this
  // number does not reach the XML.
  gen.append_voucher(altered, VoucherAction::Alter, "20240115", "RENT MAR", 25000, true, "", "OVC-9");
  std::string created = gen.generate_voucher("20240115", "RENT MAR", 25000, true, 3, "", "OVC-9");
  // 15 is the length of the searched text with its quotes, so the replacement swaps exactly that
  // attribute.
  created.replace(created.find("ACTION=\"Create\""), 15, "ACTION=\"Alter\"");
  EXPECT_EQ(altered, created);
}

}  // namespace
}  // namespace ov::voucher
