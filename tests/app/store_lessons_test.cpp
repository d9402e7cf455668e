// Lessons: counting, recency, the cap, forgetting, and a file that older loaders keep whole.
#include <gtest/gtest.h>

#include "app/state.h"
#include "app/state_reader.h"
#include "app/state_writer.h"
#include "store_fixture.h"

namespace ov::app {
namespace {

// Teaches lessons through record_lessons, whose last two arguments are the keys to retract and the
// time, then mostly reads them back through reopen() so the asserts see what was saved. Core text
// and direction together identify a lesson; ledger and voucher type are the choice attached to
// that key. The list runs from least to most recently taught and the cap trims from its front, so
// positions matter as much as contents.
class StoreLessons : public testing::StoreTest {};

// Count 1 and an empty time are only what goes in: the store raises the count when the same choice
// is taught again and fills last from the time given to record_lessons.
Lesson choice(const std::string& core, bool is_debit, const std::string& ledger, const std::string& type = "Payment") {
  return Lesson{{core, is_debit}, ledger, type, 1, ""};
}

std::vector<std::string> cores(const std::vector<Lesson>& lessons) {
  std::vector<std::string> out;
  for (const auto& l : lessons) out.push_back(l.core);
  return out;
}

TEST_F(StoreLessons, TheSameChoiceCountsAnotherChoiceStartsAgainAndTheTaughtGoLast) {
  Store& s = store();
  // The second upi zomato in the batch raises its count to 2 and moves it behind rent. Teaching
  // rent another ledger later restarts it at 1 and moves it to the end, which gives zomato, gupta,
  // rent.
  EXPECT_TRUE(s.record_lessons("Acme", {choice("upi zomato", true, "Staff Welfare"), choice("rent", true, "Rent"),
                                        choice("upi zomato", true, "Staff Welfare")},
                               {}, "01-07-2024 10:00"));
  EXPECT_TRUE(s.record_lessons("Acme", {choice("neft gupta", false, "Gupta Enterprises", "Receipt")}, {}, "02-07-2024 10:00"));
  EXPECT_TRUE(s.record_lessons("Acme", {choice("rent", true, "Office Rent")}, {}, "03-07-2024 10:00"));

  const std::vector<Lesson> lessons = reopen().lessons("Acme");
  ASSERT_EQ(cores(lessons), (std::vector<std::string>{"upi zomato", "neft gupta", "rent"}));
  EXPECT_EQ(lessons[0].count, 2);
  EXPECT_EQ(lessons[0].last, "01-07-2024 10:00");
  EXPECT_EQ(lessons[1].voucher_type, "Receipt");
  EXPECT_FALSE(lessons[1].is_debit);
  EXPECT_EQ(lessons[2].ledger, "Office Rent");
  EXPECT_EQ(lessons[2].count, 1);
  EXPECT_TRUE(store().lessons("Other").empty());
}

TEST_F(StoreLessons, DirectionsAreSeparateLessonsAndRetractedOnesGo) {
  Store& s = store();
  EXPECT_TRUE(s.record_lessons("Acme", {choice("imps kumar", true, "Kumar Suppliers"), choice("imps kumar", false, "Kumar Refunds")},
                               {}, "t1"));
  // A retraction names core and direction, so the debit lesson goes and the credit one with the
  // same core stays.
  EXPECT_TRUE(s.record_lessons("Acme", {}, {LessonKey{"imps kumar", true}}, "t2"));
  const std::vector<Lesson> lessons = reopen().lessons("Acme");
  ASSERT_EQ(lessons.size(), 1u);
  EXPECT_FALSE(lessons[0].is_debit);
  EXPECT_EQ(lessons[0].ledger, "Kumar Refunds");
}

TEST_F(StoreLessons, PastTheCapTheLeastRecentlyTaughtGo) {
  Store& s = store();
  std::vector<Lesson> many;
  for (size_t i = 0; i < MAX_LESSONS; ++i) many.push_back(choice("payee " + std::to_string(i), true, "Ledger"));
  EXPECT_TRUE(s.record_lessons("Acme", many, {}, "t1"));
  // Teaching the oldest again keeps it; the next oldest goes to make room for a new one.
  EXPECT_TRUE(s.record_lessons("Acme", {choice("payee 0", true, "Ledger"), choice("new payee", true, "Ledger")}, {}, "t2"));
  // payee 0 has moved to the end and new payee puts the list one over the cap, so payee 1 is
  // dropped from the front: payee 2 leads and payee 0 is second from last.
  const std::vector<Lesson> lessons = reopen().lessons("Acme");
  ASSERT_EQ(lessons.size(), MAX_LESSONS);
  EXPECT_EQ(lessons.front().core, "payee 2");
  EXPECT_EQ(lessons[lessons.size() - 2].core, "payee 0");
  EXPECT_EQ(lessons[lessons.size() - 2].count, 2);
  EXPECT_EQ(lessons.back().core, "new payee");
}

TEST_F(StoreLessons, ForgettingRemovesOnlyTheKeysNamedAndSaysHowMany) {
  Store& s = store();
  EXPECT_TRUE(s.record_lessons("Acme", {choice("a", true, "A"), choice("b", true, "B"), choice("b", false, "B in")}, {}, "t"));
  // The zzz key matches nothing and is not counted, so two keys give 1.
  const Store::LessonsForgotten outcome = s.forget_lessons("Acme", {LessonKey{"b", true}, LessonKey{"zzz", true}});
  EXPECT_EQ(outcome.forgotten, 1);
  EXPECT_TRUE(outcome.saved);
  EXPECT_EQ(cores(reopen().lessons("Acme")), (std::vector<std::string>{"a", "b"}));
  // cores() drops the direction, so this shows that the b left is the credit one.
  EXPECT_EQ(reopen().lessons("Acme")[1].is_debit, false);
  EXPECT_EQ(store().forget_lessons("Nobody", {LessonKey{"a", true}}).forgotten, 0);
}

TEST_F(StoreLessons, LessonsAreKeptUnderTheirCompanyAndListedAmongTheCompanies) {
  Store& s = store();
  EXPECT_TRUE(s.record_lessons("Acme", {choice("a", true, "A")}, {}, "t"));
  EXPECT_EQ(s.companies(), std::vector<std::string>{"Acme"});
  // Nothing to teach writes nothing and makes no company.
  EXPECT_TRUE(s.record_lessons("Empty", {}, {}, "t"));
  EXPECT_EQ(s.companies(), std::vector<std::string>{"Acme"});
}

// A loader that does not know lessons keeps the member as it read it, and one that does
// reads and writes the same text, so the file passes between versions unchanged.
TEST_F(StoreLessons, TheFileWithLessonsPassesThroughALoadAndSaveUnchanged) {
  Store& s = store();
  EXPECT_TRUE(s.set_company("Acme"));
  EXPECT_TRUE(s.record_lessons("Acme", {choice("upi zomato", true, "Staff Welfare")}, {}, "01-07-2024 10:00"));
  const std::string text = file_text();
  EXPECT_NE(text.find(R"("learned": {"Acme": [{"core": "upi zomato", "isDebit": true, "ledger": "Staff Welfare", )"
                      R"("voucherType": "Payment", "count": 1, "last": "01-07-2024 10:00"}]})"),
            std::string::npos)
      << text;
  State state;
  ASSERT_TRUE(read_state(text, state).whole);
  EXPECT_EQ(write_state(state, ""), text);

  // Saving an unrelated setting writes the loaded state back, so lessons lost while loading would
  // vanish here.
  EXPECT_TRUE(reopen().set_tally_port(9001));
  EXPECT_EQ(reopen().lessons("Acme").size(), 1u);
}

TEST_F(StoreLessons, ALessonOfTheWrongShapeReadsAsEmptyFieldsAndCountsOne) {
  // A non-boolean isDebit reads as false, a count of -3 becomes 1, the bare 7 is skipped, and a
  // company whose value is not an array has no lessons.
  write_file(R"({"learned": {"Acme": [{"core": "a", "isDebit": "yes", "count": -3}, 7], "Bad": 5}})");
  const std::vector<Lesson> lessons = store().lessons("Acme");
  ASSERT_EQ(lessons.size(), 1u);
  EXPECT_EQ(lessons[0].core, "a");
  EXPECT_FALSE(lessons[0].is_debit);
  EXPECT_EQ(lessons[0].count, 1);
  EXPECT_TRUE(store().lessons("Bad").empty());
}

}  // namespace
}  // namespace ov::app
