// The company's lessons: the lesson core, which lesson a row gets, what a confirmed import
// teaches, and the indexed search against the same search written the slow way.
#include <gtest/gtest.h>

#include <random>

#include "pipeline/learned_ledgers.h"
#include "pipeline/mapping.h"
#include "pipeline/text_fold.h"

namespace ov::pipeline {
namespace {

app::Lesson lesson(const std::string& core, bool is_debit, const std::string& ledger, int count = 1,
                   const std::string& type = "Payment") {
  return app::Lesson{{core, is_debit}, ledger, type, count, "01-07-2024 10:00"};
}

TEST(LessonCore, KeepsTheWordsWithoutDigitsOrMonthsOfTheDuplicateKeysCore) {
  const struct {
    const char* narration;
    const char* core;
  } cases[] = {
      {"UPI/ZOMATO/412345678901/Order", "upi zomato order"},
      {"UPI-ZOMATO-998877665544-ORDER ", "upi zomato order"},
      {"NEFT/HDFC0001234/GUPTA ENTERPRISES/JUL24", "neft gupta enterprises"},
      {"SALARY FOR JULY 2024", "salary for"},
      {"12-AUG-2024 CHQ 004512", "chq"},
      {"  \n", ""},
      {"123456 / 7890", ""},
      {"Caf\xc3\xa9 Bloom", "caf bloom"},
  };
  for (const auto& c : cases) EXPECT_EQ(lesson_core(c.narration), c.core) << c.narration;
}

TEST(LearnedLedgers, TheStrongestLessonThatStillHasItsLedger) {
  const KnownLedgers known({"Staff Welfare", "Swiggy Meals", "Kumar Suppliers", "Office Rent", "Zomato Party"});
  const LearnedLedgers learned(
      {lesson("upi zomato", true, "staff welfare", 12), lesson("upi zomato order", false, "Zomato Party"),
       lesson("upi", true, "Kumar Suppliers"), lesson("upi swiggy", true, "Swiggy Meals"),
       lesson("upi swiggy", true, "Office Rent"), lesson("imps old payee", true, "Deleted Ledger"),
       lesson("imps", true, "Kumar Suppliers"), lesson("zomato order", true, "Office Rent")},
      known);
  const struct {
    const char* core;
    bool is_debit;
    const char* ledger;  // "" for none
    int count;
  } cases[] = {
      {"upi zomato", true, "Staff Welfare", 12},           // exact, in the company's spelling
      {"upi zomato order", true, "Office Rent", 1},        // contained: "zomato order" is longer than "upi zomato"
      {"upi zomato orders", true, "Staff Welfare", 12},    // whole words only: "order" is not "orders"
      {"upi zomato order", false, "Zomato Party", 1},      // the direction decides
      {"upi zomato", false, "", 0},                        // no lesson for money in
      {"upi swiggy", true, "Office Rent", 1},              // the more recent of the same core
      {"imps old payee", true, "Kumar Suppliers", 1},      // its ledger is gone: the shorter lesson
      {"upix zomato", true, "", 0},                        // "upi" is not a word of it
      {"", true, "", 0},
  };
  for (const auto& c : cases) {
    const app::Lesson* found = learned.find(c.core, c.is_debit);
    if (!*c.ledger) {
      EXPECT_EQ(found, nullptr) << c.core;
      continue;
    }
    ASSERT_NE(found, nullptr) << c.core;
    EXPECT_EQ(found->ledger, c.ledger) << c.core;
    EXPECT_EQ(found->count, c.count) << c.core;
  }
}

TEST(LearnedLedgers, ProposalsSayWhereTheyCameFrom) {
  const KnownLedgers known({"Staff Welfare", "Bank Charges", "Acme Traders", "Suspense"});
  const LearnedLedgers learned({lesson("upi zomato", true, "Staff Welfare", 12, "Bank Payment")}, known,
                               {"Payment", "Receipt", "Bank Payment"});
  const struct {
    const char* narration;
    const char* ledger;
    const char* voucher_type;
    const char* text;
  } cases[] = {
      {"UPI/ZOMATO/412345", "Staff Welfare", "Bank Payment", "learned from 12 earlier rows"},
      {"SMS CHG FOR QTR", "Bank Charges", "Payment", "your ledger for bank charges"},
      {"NEFT/ACME TRADERS/REF 991", "Acme Traders", "Payment", "named in the narration"},
      {"NEFT/ZETA LTD/REF 991", "Bank Transfer", "Payment", "new ledger for transfers"},
      {"SOMETHING ELSE", "Suspense", "Payment", "no rule fits"},
  };
  for (const auto& c : cases) {
    const Proposal p = propose(c.narration, true, known, learned);
    EXPECT_EQ(p.best().ledger, c.ledger) << c.narration;
    EXPECT_EQ(p.best().voucher_type, c.voucher_type) << c.narration;
    EXPECT_EQ(source_text(p.best()), c.text) << c.narration;
  }
  const Proposal p = propose("UPI/ZOMATO/412345", true, known, learned);
  ASSERT_TRUE(p.lesson);
  EXPECT_EQ(p.lesson->core, "upi zomato");
  EXPECT_EQ(p.rules.ledger, "Bank Transfer");  // what forgetting the lesson falls back to
  Suggestion once;
  once.source = ProposalSource::learned;
  once.learned_from = 1;
  EXPECT_EQ(source_text(once), "learned from 1 earlier row");

  // A voucher type the company no longer has leaves the rules' type.
  const LearnedLedgers gone_type({lesson("upi zomato", true, "Staff Welfare", 2, "Old Type")}, known, {"Payment"});
  EXPECT_EQ(propose("UPI/ZOMATO/1", true, known, gone_type).best().voucher_type, "Payment");
}

voucher::Transaction row(int index, const std::string& narration, bool is_debit, const std::string& ledger = "",
                         const std::string& type = "Payment") {
  voucher::Transaction t;
  t.index = index;
  t.narration = narration;
  t.is_debit = is_debit;
  t.valid = true;
  t.amount = 100;
  t.ledger = ledger;
  t.voucher_type = type;
  return t;
}

TEST(LessonsTaught, OnlyTheUsersCorrectionsTeachAndOverruledLessonsAreTold) {
  const KnownLedgers known({"Staff Welfare", "Swiggy Meals", "Bank Transfer", "Suspense"});
  const LearnedLedgers learned({lesson("upi zomato", true, "Staff Welfare", 3), lesson("upi swiggy", true, "Swiggy Meals")},
                               known);
  const std::vector<voucher::Transaction> statement = {
      row(0, "UPI/ZOMATO/111", true),       row(1, "UPI/ZOMATO/222/ORDER", true), row(2, "UPI/SWIGGY/333", true),
      row(3, "UPI/SWIGGY/444/FOOD", true),  row(4, "UPI/NEW SHOP/555", true),     row(5, "UPI/OTHER/666", true),
      row(6, "UPI/NOEDIT/777", true),       row(7, "998877", true),
  };
  const std::vector<voucher::Transaction> confirmed = {
      row(0, "edited narration", true, "Staff Welfare"),  // kept the exact lesson: nothing
      row(1, "UPI/ZOMATO/222/ORDER", true, "Staff Welfare"),  // kept the contained lesson: nothing
      row(2, "UPI/SWIGGY/333", true, "Bank Transfer"),    // back to the rules: exact lesson retracted
      row(3, "UPI/SWIGGY/444/FOOD", true, "Bank Transfer"),  // back to the rules over a shorter lesson
      row(4, "UPI/NEW SHOP/555", true, "Staff Welfare"),  // a new choice
      row(5, "UPI/OTHER/666", true, "Bank Transfer"),     // the rules' proposal, no lesson: nothing
      row(6, "UPI/NOEDIT/777", true, "Staff Welfare"),    // no edit: not the user's choice
      row(7, "998877", true, "Staff Welfare"),            // no core
  };
  MappingEdits edits;
  for (int i : {0, 1, 2, 3, 4, 5, 7}) edits[i].ledger = confirmed[static_cast<size_t>(i)].ledger;
  const Teaching t = lessons_taught(statement, confirmed, edits, known, learned);
  std::vector<std::pair<std::string, std::string>> taught;
  for (const auto& l : t.taught) taught.emplace_back(l.core, l.ledger);
  EXPECT_EQ(taught, (std::vector<std::pair<std::string, std::string>>{{"upi swiggy food", "Bank Transfer"},
                                                                       {"upi new shop", "Staff Welfare"}}));
  EXPECT_EQ(t.retracted, (std::vector<app::LessonKey>{{"upi swiggy", true}}));
}

// What the user chose for a row: a lesson to teach.
app::Lesson choice(const std::string& core, bool is_debit, const std::string& ledger, const std::string& type = "Payment") {
  return app::Lesson{{core, is_debit}, ledger, type, 1, ""};
}

std::vector<std::string> cores(const std::vector<app::Lesson>& lessons) {
  std::vector<std::string> out;
  for (const auto& l : lessons) out.push_back(l.core);
  return out;
}

TEST(TaughtLessons, TheSameChoiceCountsAnotherChoiceStartsAgainAndTheTaughtGoLast) {
  std::vector<app::Lesson> lessons = taught_lessons(
      {}, {{choice("upi zomato", true, "Staff Welfare"), choice("rent", true, "Rent"), choice("upi zomato", true, "Staff Welfare")}, {}},
      "01-07-2024 10:00");
  lessons = taught_lessons(std::move(lessons), {{choice("neft gupta", false, "Gupta Enterprises", "Receipt")}, {}}, "02-07-2024 10:00");
  lessons = taught_lessons(std::move(lessons), {{choice("rent", true, "Office Rent")}, {}}, "03-07-2024 10:00");
  ASSERT_EQ(cores(lessons), (std::vector<std::string>{"upi zomato", "neft gupta", "rent"}));
  EXPECT_EQ(lessons[0].count, 2);
  EXPECT_EQ(lessons[0].last, "01-07-2024 10:00");
  EXPECT_EQ(lessons[1].voucher_type, "Receipt");
  EXPECT_EQ(lessons[2].ledger, "Office Rent");  // the correction wins at once
  EXPECT_EQ(lessons[2].count, 1);
  EXPECT_EQ(lessons[2].last, "03-07-2024 10:00");
}

TEST(TaughtLessons, DirectionsAreSeparateLessonsAndRetractedOnesGo) {
  std::vector<app::Lesson> lessons = taught_lessons(
      {}, {{choice("imps kumar", true, "Kumar Suppliers"), choice("imps kumar", false, "Kumar Refunds")}, {}}, "t1");
  lessons = taught_lessons(std::move(lessons), {{}, {app::LessonKey{"imps kumar", true}}}, "t2");
  ASSERT_EQ(lessons.size(), 1u);
  EXPECT_FALSE(lessons[0].is_debit);
  EXPECT_EQ(lessons[0].ledger, "Kumar Refunds");
}

TEST(TaughtLessons, PastTheCapTheLeastRecentlyTaughtGo) {
  Teaching many;
  for (size_t i = 0; i < MAX_LESSONS; ++i) many.taught.push_back(choice("payee " + std::to_string(i), true, "Ledger"));
  std::vector<app::Lesson> lessons = taught_lessons({}, many, "t1");
  // Teaching the oldest again keeps it; the next oldest goes to make room for a new one.
  lessons = taught_lessons(std::move(lessons), {{choice("payee 0", true, "Ledger"), choice("new payee", true, "Ledger")}, {}}, "t2");
  ASSERT_EQ(lessons.size(), MAX_LESSONS);
  EXPECT_EQ(lessons.front().core, "payee 2");
  EXPECT_EQ(lessons[lessons.size() - 2].core, "payee 0");
  EXPECT_EQ(lessons[lessons.size() - 2].count, 2);
  EXPECT_EQ(lessons.back().core, "new payee");
}

// The slow way: every lesson with a known ledger, exact first, else the longest contained as
// whole words, the later between equals.
const app::Lesson* one_by_one(const std::vector<app::Lesson>& lessons, const std::vector<std::string>& known,
                              const std::string& core, bool is_debit) {
  auto has_ledger = [&](const app::Lesson& l) {
    for (const auto& name : known)
      if (fold_lower(name) == fold_lower(l.ledger)) return true;
    return false;
  };
  const app::Lesson* best = nullptr;
  for (const auto& l : lessons)
    if (l.is_debit == is_debit && has_ledger(l) && l.core == core) best = &l;
  if (best || core.empty()) return best;
  const std::string text = " " + core + " ";
  for (const auto& l : lessons) {
    if (l.is_debit != is_debit || !has_ledger(l) || l.core.empty()) continue;
    if (text.find(" " + l.core + " ") == std::string::npos) continue;
    if (!best || l.core.size() >= best->core.size()) best = &l;
  }
  return best;
}

TEST(LearnedLedgersProperty, TheIndexAnswersAsTheSlowSearchDoes) {
  std::mt19937 rng(20);
  const char* const words[] = {"upi", "neft", "zomato", "swiggy", "kumar", "order", "food", "gupta", "a", "ab"};
  const std::vector<std::string> known = {"L0", "L1", "L2", "L3"};
  auto random_core = [&](int max_words) {
    std::string core;
    for (int n = std::uniform_int_distribution<int>(1, max_words)(rng); n > 0; --n) {
      if (!core.empty()) core += ' ';
      core += words[std::uniform_int_distribution<size_t>(0, std::size(words) - 1)(rng)];
    }
    return core;
  };
  for (int round = 0; round < 200; ++round) {
    std::vector<app::Lesson> lessons;
    for (int i = std::uniform_int_distribution<int>(0, 30)(rng); i > 0; --i)
      lessons.push_back(lesson(random_core(3), rng() % 2 == 0, "L" + std::to_string(rng() % 6), 1 + int(rng() % 9)));
    const LearnedLedgers index(lessons, KnownLedgers(known));
    for (int probe = 0; probe < 50; ++probe) {
      const std::string core = random_core(6);
      const bool is_debit = rng() % 2 == 0;
      const app::Lesson* expected = one_by_one(lessons, known, core, is_debit);
      const app::Lesson* found = index.find(core, is_debit);
      ASSERT_EQ(found == nullptr, expected == nullptr) << core;
      if (!found) continue;
      EXPECT_EQ(found->core, expected->core) << core;
      EXPECT_EQ(found->ledger, expected->ledger) << core;
      EXPECT_EQ(found->count, expected->count) << core;
    }
  }
}

}  // namespace
}  // namespace ov::pipeline
