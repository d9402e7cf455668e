// Lessons as the store keeps them: replaced in one save, forgotten, and a file that older loaders keep whole.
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

// The lessons `taught` stored for the company in place of what it had.
SaveStatus seed(Store& s, const std::string& company, std::vector<Lesson> taught) {
  return s.replace_lessons(company, [&](std::vector<Lesson>) { return taught; });
}

TEST_F(StoreLessons, AReplacementSeesTheStoredLessonsAndIsKeptInItsOrder) {
  Store& s = store();
  EXPECT_TRUE(seed(s, "Acme", {choice("rent", true, "Rent"), choice("neft gupta", false, "Gupta Enterprises", "Receipt")}));
  std::vector<std::string> seen;
  EXPECT_TRUE(s.replace_lessons("Acme", [&](std::vector<Lesson> lessons) {
    seen = cores(lessons);
    lessons.push_back(choice("upi zomato", true, "Staff Welfare"));
    return lessons;
  }));
  EXPECT_EQ(seen, (std::vector<std::string>{"rent", "neft gupta"}));
  const std::vector<Lesson> lessons = reopen().lessons("Acme");
  ASSERT_EQ(cores(lessons), (std::vector<std::string>{"rent", "neft gupta", "upi zomato"}));
  EXPECT_EQ(lessons[1].voucher_type, "Receipt");
  EXPECT_FALSE(lessons[1].is_debit);
  EXPECT_TRUE(store().lessons("Other").empty());
}

TEST_F(StoreLessons, ForgettingRemovesOnlyTheKeysNamedAndSaysHowMany) {
  Store& s = store();
  EXPECT_TRUE(seed(s, "Acme", {choice("a", true, "A"), choice("b", true, "B"), choice("b", false, "B in")}));
  const Store::LessonsForgotten outcome = s.forget_lessons("Acme", {LessonKey{"b", true}, LessonKey{"zzz", true}});
  EXPECT_EQ(outcome.forgotten, 1);
  EXPECT_TRUE(outcome.saved);
  EXPECT_EQ(cores(reopen().lessons("Acme")), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(reopen().lessons("Acme")[1].is_debit, false);
  EXPECT_EQ(store().forget_lessons("Nobody", {LessonKey{"a", true}}).forgotten, 0);
}

TEST_F(StoreLessons, LessonsAreKeptUnderTheirCompanyAndListedAmongTheCompanies) {
  Store& s = store();
  EXPECT_TRUE(seed(s, "Acme", {choice("a", true, "A")}));
  EXPECT_EQ(s.companies(), std::vector<std::string>{"Acme"});
}

// A loader that does not know lessons keeps the member as it read it, and one that does
// reads and writes the same text, so the file passes between versions unchanged.
TEST_F(StoreLessons, TheFileWithLessonsPassesThroughALoadAndSaveUnchanged) {
  Store& s = store();
  EXPECT_TRUE(s.set_company("Acme"));
  Lesson taught = choice("upi zomato", true, "Staff Welfare");
  taught.last = "01-07-2024 10:00";
  EXPECT_TRUE(seed(s, "Acme", {taught}));
  const std::string text = file_text();
  EXPECT_NE(text.find(R"("learned": {"Acme": [{"core": "upi zomato", "isDebit": true, "ledger": "Staff Welfare", )"
                      R"("voucherType": "Payment", "count": 1, "last": "01-07-2024 10:00"}]})"),
            std::string::npos)
      << text;
  State state;
  ASSERT_TRUE(read_state(text, state).whole);
  EXPECT_EQ(write_state(state, ""), text);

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

// A lesson that the learning keeps keeps the members a newer version wrote into it; what the
// learning changed in it is written as changed.
TEST_F(StoreLessons, AKeptLessonKeepsWhatThisVersionDoesNotKnow) {
  write_file(R"({"learned": {"Acme": [{"core": "rent", "isDebit": true, "weight": 0.5, "ledger": "Rent", )"
             R"("voucherType": "Payment", "count": 2, "last": "t"}, {"core": "gone", "isDebit": true, "x": 1}]}})");
  EXPECT_TRUE(reopen().replace_lessons("Acme", [](std::vector<Lesson> lessons) {
    lessons.resize(1);
    ++lessons[0].count;
    lessons.push_back(choice("new", false, "Sales", "Receipt"));
    return lessons;
  }));
  EXPECT_NE(file_text().find(R"("learned": {"Acme": [{"core": "rent", "isDebit": true, "weight": 0.5, )"
                             R"("ledger": "Rent", "voucherType": "Payment", "count": 3, "last": "t"}, )"
                             R"({"core": "new", "isDebit": false, "ledger": "Sales", "voucherType": "Receipt", )"
                             R"("count": 1, "last": ""}]})"),
            std::string::npos)
      << file_text();
}

}  // namespace
}  // namespace ov::app
