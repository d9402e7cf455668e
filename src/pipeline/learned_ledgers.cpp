#include "pipeline/learned_ledgers.h"

#include <algorithm>
#include <unordered_set>

#include "pipeline/dedupe.h"
#include "pipeline/dedupe_context.h"
#include "pipeline/text_fold.h"
#include "util/text.h"

namespace ov::pipeline {
namespace {

// Month names as banks print them in dates ("12-JUL-2024", "JULY 2024").
constexpr std::string_view kMonthWords[] = {"jan", "feb",  "mar",     "apr",    "may",      "jun",     "jul",
                                            "aug", "sep",  "sept",    "oct",    "nov",      "dec",     "january",
                                            "february",    "march",   "april",  "june",     "july",    "august",
                                            "september",   "october", "november", "december"};

bool is_month_word(std::string_view word) {
  return std::find(std::begin(kMonthWords), std::end(kMonthWords), word) != std::end(kMonthWords);
}

bool has_digit(std::string_view word) {
  return std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string padded(std::string_view core) {
  std::string text;
  text.reserve(core.size() + 2);
  text += ' ';
  text += core;
  text += ' ';
  return text;
}

bool same_ledger(std::string_view a, std::string_view b) { return name_key(a) == name_key(b); }

bool same_choice(const voucher::Transaction& row, const Suggestion& proposal) {
  return same_ledger(row.ledger, proposal.ledger) && util::trim(row.voucher_type) == util::trim(proposal.voucher_type);
}

}  // namespace

std::string lesson_core(std::string_view narration) {
  const std::string core = narration_core(narration);
  std::string out;
  out.reserve(core.size());
  size_t start = 0;
  while (start < core.size()) {
    size_t end = core.find(' ', start);
    if (end == std::string::npos) end = core.size();
    const std::string_view word(core.data() + start, end - start);
    if (!has_digit(word) && !is_month_word(word)) {
      if (!out.empty()) out += ' ';
      out += word;
    }
    start = end + 1;
  }
  return out;
}

LearnedLedgers::LearnedLedgers(std::vector<app::Lesson> lessons, const KnownLedgers& known,
                               const std::vector<std::string>& voucher_types) {
  std::unordered_set<std::string> types(voucher_types.begin(), voucher_types.end());
  lessons_.reserve(lessons.size());
  for (app::Lesson& lesson : lessons) {
    const std::string* ledger = known.find_by_name(lesson.ledger);
    if (!ledger || lesson.core.empty()) continue;  // a ledger renamed or deleted is not proposed
    lesson.ledger = *ledger;
    if (!types.empty() && !types.count(lesson.voucher_type)) lesson.voucher_type.clear();
    const size_t at = lessons_.size();
    Side& side = sides_[lesson.is_debit ? 1 : 0];
    side.exact[lesson.core] = at;  // a later lesson of the same core is the more recent
    const int id = side.contained.add(padded(lesson.core));
    if (static_cast<size_t>(id) == side.lesson_of.size())
      side.lesson_of.push_back(at);
    else
      side.lesson_of[static_cast<size_t>(id)] = at;
    lessons_.push_back(std::move(lesson));
  }
  for (Side& side : sides_) side.contained.build();
}

const LearnedLedgers& LearnedLedgers::none() {
  static const LearnedLedgers empty;
  return empty;
}

const app::Lesson* LearnedLedgers::find(std::string_view core, bool is_debit) const {
  if (core.empty() || lessons_.empty()) return nullptr;
  const Side& side = sides_[is_debit ? 1 : 0];
  if (auto it = side.exact.find(std::string(core)); it != side.exact.end()) return &lessons_[it->second];
  const size_t none = lessons_.size();
  size_t best = none, best_length = 0;
  side.contained.search(padded(core), [&](int id, size_t) {
    const size_t length = side.contained.length(id);
    const size_t lesson = side.lesson_of[static_cast<size_t>(id)];
    if (best == none || length > best_length || (length == best_length && lesson > best)) {
      best = lesson;
      best_length = length;
    }
    return true;
  });
  return best == none ? nullptr : &lessons_[best];
}

std::vector<app::Lesson> company_lessons(const app::Store& store, const std::string& company) {
  const std::vector<std::string> names = spellings_in_store(store, company);
  std::vector<app::Lesson> lessons;
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    std::vector<app::Lesson> more = store.lessons(*name);
    lessons.insert(lessons.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  }
  return lessons;
}

Proposal propose(std::string_view narration, bool is_debit, const KnownLedgers& known, const LearnedLedgers& learned) {
  Proposal proposal{suggest(narration, is_debit, known), std::nullopt, std::nullopt};
  if (learned.empty()) return proposal;
  const app::Lesson* lesson = learned.find(lesson_core(narration), is_debit);
  if (!lesson) return proposal;
  Suggestion s = proposal.rules;
  s.ledger = lesson->ledger;
  if (!lesson->voucher_type.empty()) s.voucher_type = lesson->voucher_type;
  s.source = ProposalSource::learned;
  s.learned_from = lesson->count;
  proposal.learned = std::move(s);
  proposal.lesson = app::LessonKey{lesson->core, lesson->is_debit};
  return proposal;
}

Teaching lessons_taught(const std::vector<voucher::Transaction>& statement,
                        const std::vector<voucher::Transaction>& confirmed, const MappingEdits& edits,
                        const KnownLedgers& known, const LearnedLedgers& learned) {
  std::unordered_map<int, const voucher::Transaction*> by_index;
  by_index.reserve(statement.size());
  for (const auto& row : statement) by_index.emplace(row.index, &row);

  Teaching teaching;
  for (const voucher::Transaction& row : confirmed) {
    auto edit = edits.find(row.index);
    if (edit == edits.end() || (edit->second.ledger.empty() && edit->second.voucher_type.empty())) continue;
    auto source = by_index.find(row.index);
    if (source == by_index.end()) continue;
    const voucher::Transaction& seen = *source->second;
    const bool is_debit = seen.is_debit.value_or(false);
    const std::string core = lesson_core(seen.narration);
    if (core.empty()) continue;

    const Proposal proposal = propose(seen.narration, is_debit, known, learned);
    // Taking what the grid proposed is no lesson: a lesson counts only corrections, so an
    // import sent again or accepted as proposed leaves the lessons as they were.
    if (same_choice(row, proposal.best())) continue;
    const app::Lesson choice{{core, is_debit}, row.ledger, row.voucher_type, 1, ""};
    if (proposal.learned && same_choice(row, proposal.rules) && proposal.lesson->core == core)
      teaching.retracted.push_back(*proposal.lesson);
    else
      teaching.taught.push_back(choice);
  }
  return teaching;
}

namespace {

// `lesson` taught once more at `when` by a row that chose `choice`.
void teach(app::Lesson& lesson, const app::Lesson& choice, const std::string& when) {
  const bool same = lesson.ledger == choice.ledger && lesson.voucher_type == choice.voucher_type;
  lesson.count = same ? lesson.count + 1 : 1;
  lesson.ledger = choice.ledger;
  lesson.voucher_type = choice.voucher_type;
  lesson.last = when;
}

}  // namespace

std::vector<app::Lesson> taught_lessons(std::vector<app::Lesson> lessons, const Teaching& teaching,
                                        const std::string& when) {
  // One pass over the company's lessons however large the import: each lesson's place is
  // indexed once, and the taught ones move to the end in the order they were last taught.
  std::unordered_map<std::string, size_t> at;
  at.reserve(lessons.size() + teaching.taught.size());
  for (size_t i = 0; i < lessons.size(); ++i) at[app::lesson_index_key(lessons[i])] = i;
  std::vector<size_t> recency(lessons.size(), 0);  // 0: untouched, else order of the last teaching
  size_t step = 0;
  for (const app::Lesson& choice : teaching.taught) {
    if (choice.core.empty()) continue;
    auto [it, added] = at.try_emplace(app::lesson_index_key(choice), lessons.size());
    if (added) {
      lessons.push_back(app::Lesson{{choice.core, choice.is_debit}, "", "", 0, ""});
      recency.push_back(0);
    }
    teach(lessons[it->second], choice, when);
    recency[it->second] = ++step;
  }
  std::unordered_set<std::string> gone;
  for (const app::LessonKey& key : teaching.retracted) gone.insert(app::lesson_index_key(key));

  std::vector<size_t> order;
  order.reserve(lessons.size());
  for (size_t i = 0; i < lessons.size(); ++i)
    if (recency[i] == 0) order.push_back(i);
  const size_t untouched = order.size();
  for (size_t i = 0; i < lessons.size(); ++i)
    if (recency[i] != 0) order.push_back(i);
  std::sort(order.begin() + static_cast<std::ptrdiff_t>(untouched), order.end(),
            [&](size_t a, size_t b) { return recency[a] < recency[b]; });
  std::erase_if(order, [&](size_t i) { return gone.count(app::lesson_index_key(lessons[i])) != 0; });
  const size_t skip = order.size() > MAX_LESSONS ? order.size() - MAX_LESSONS : 0;

  std::vector<app::Lesson> kept;
  kept.reserve(order.size() - skip);
  for (size_t k = skip; k < order.size(); ++k) kept.push_back(std::move(lessons[order[k]]));
  return kept;
}

app::SaveStatus record_lessons(app::Store& store, const std::string& company, const Teaching& teaching,
                               const std::string& when) {
  if (teaching.taught.empty() && teaching.retracted.empty()) return {};
  return store.replace_lessons(company, [&](std::vector<app::Lesson> lessons) {
    return taught_lessons(std::move(lessons), teaching, when);
  });
}

}  // namespace ov::pipeline
