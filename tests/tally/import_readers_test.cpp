/*
 * Runs one refusal reply through both readers and compares what they take from it: the counts, the
 * line errors and, for the import reader, the raw text. The import reader trims line errors and
 * resolves their references, while the master reader trims them and leaves the references as sent.
 */
#include <gtest/gtest.h>

#include "tally/import_readers.h"

namespace ov::tally {
namespace {

// Padded counts, a negative count, a missing EXCEPTIONS element, references and a line break
// inside an error all sit in this one text, so both readers meet the same difficulties.
const char* kRefusal =
    "<RESPONSE>\n"
    " <CREATED> 2 </CREATED>\n <ALTERED>1</ALTERED>\n <DELETED>0</DELETED>\n <LASTVCHID>4711</LASTVCHID>\n"
    " <COMBINED>0</COMBINED>\n <IGNORED>3</IGNORED>\n <ERRORS>-1</ERRORS>\n"
    " <LINEERROR>\n  Ledger &apos;Cash &amp; Bank&apos; does not exist!\n </LINEERROR>\n"
    " <LINEERROR>Voucher totals do not match!\nDr: 1 Cr: 2</LINEERROR>\n"
    "</RESPONSE>";

TEST(ReadImportReply, CountsAndResolvedLineErrors) {
  ImportResult r = read_import_reply(kRefusal);
  EXPECT_EQ(r.created, 2);
  EXPECT_EQ(r.altered, 1);
  EXPECT_EQ(r.deleted, 0);
  EXPECT_EQ(r.ignored, 3);
  EXPECT_EQ(r.errors, -1);
  EXPECT_EQ(r.exceptions, 0);  // absent
  EXPECT_EQ(r.last_voucher_id, 4711);
  ASSERT_EQ(r.line_errors.size(), 2u);
  EXPECT_EQ(r.line_errors[0], "Ledger 'Cash & Bank' does not exist!");
  EXPECT_EQ(r.line_errors[1], "Voucher totals do not match!\nDr: 1 Cr: 2");
  // The raw text keeps references and whitespace as received, although the line errors drawn from
  // it are cleaned.
  EXPECT_EQ(r.raw, kRefusal);
}

TEST(ReadMasterReply, LineErrorsTrimmedOnly) {
  MasterResult m = read_master_reply(kRefusal);
  EXPECT_EQ(m.created, 2);
  EXPECT_EQ(m.altered, 1);
  EXPECT_EQ(m.errors, -1);
  ASSERT_EQ(m.line_errors.size(), 2u);
  EXPECT_EQ(m.line_errors[0], "Ledger &apos;Cash &amp; Bank&apos; does not exist!");
}

TEST(ReadImportReply, RawIsTheFirst4000Characters) {
  std::string long_reply = "<RESPONSE><CREATED>1</CREATED>";
  while (long_reply.size() < 5000) long_reply += "\xE2\x82\xB9";  // three bytes, one character
  ImportResult r = read_import_reply(long_reply);
  EXPECT_EQ(r.raw, long_reply.substr(0, 30 + (4000 - 30) * 3));
  EXPECT_EQ(read_import_reply("<CREATED>1</CREATED>").raw, "<CREATED>1</CREATED>");
}

TEST(ReadImportReply, AnyTextGivesARecord) {
  ImportResult r = read_import_reply("not a reply \x01 <<<");
  // Text without a single known tag must not raise: counts fall back to zero and the error list
  // stays empty.
  EXPECT_EQ(r.created + r.errors + r.exceptions, 0);
  EXPECT_TRUE(r.line_errors.empty());
}

}  // namespace
}  // namespace ov::tally
