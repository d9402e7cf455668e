#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/records.h"
#include "app/store.h"
#include "pipeline/known_ledgers.h"
#include "pipeline/mapping.h"
#include "pipeline/mapping_edits.h"
#include "pipeline/pattern_set.h"
#include "voucher/transaction.h"

namespace ov::pipeline {

// The connector's memory of a company's ledgers: what the user chose for rows of a kind, taught
// by imports TallyPrime confirmed, used by the review grid before the fixed rules.

// Per company at most this many lessons; the least recently taught go first.
inline constexpr size_t MAX_LESSONS = 5000;

// The narration as lessons know it: the duplicate key's narration core without the words that
// hold a digit (amounts, references, dates) or name a month, so that next month's row for the
// same payee has the same core. "" when nothing is left.
std::string lesson_core(std::string_view narration);

// The company's lessons, indexed once so that each row costs one pass over its core however
// many lessons there are. Immutable after construction; safe to share between threads.
class LearnedLedgers {
 public:
  LearnedLedgers() = default;
  // `lessons` least recently taught first. Only those whose ledger is still among `known` take
  // part, proposing it in the company's own spelling; when `voucher_types` (the company's
  // types) is not empty, a lesson whose type is not among them proposes its ledger only.
  LearnedLedgers(std::vector<app::Lesson> lessons, const KnownLedgers& known,
                 const std::vector<std::string>& voucher_types = {});

  // No lessons.
  static const LearnedLedgers& none();
  bool empty() const { return lessons_.empty(); }

  // The strongest lesson for a row of lesson core `core` and this direction: the lesson of
  // exactly that core, else the longest learned core that `core` holds as whole words (the
  // more recently taught between equal lengths); nullptr when none applies. Its ledger is in
  // the company's spelling and its voucher type "" when the company no longer has it.
  const app::Lesson* find(std::string_view core, bool is_debit) const;

 private:
  struct Side {  // the lessons of one direction
    std::unordered_map<std::string, size_t> exact;  // core -> lesson
    PatternSet contained;                           // " core " of each lesson
    std::vector<size_t> lesson_of;                  // pattern id -> lesson
  };
  std::vector<app::Lesson> lessons_;
  std::array<Side, 2> sides_;  // [0] money in, [1] money out
};

// The company's lessons under every spelling of its name the store holds, least recently
// taught first, those under `company` itself last (so they win between equals).
std::vector<app::Lesson> company_lessons(const app::Store& store, const std::string& company);

// What the review grid proposes for a row: the rules' suggestion, and the company's lesson for
// the row when one applies, which stands before it.
struct Proposal {
  Suggestion rules;
  std::optional<Suggestion> learned;
  std::optional<app::LessonKey> lesson;  // the key of the lesson that gave `learned`
  const Suggestion& best() const { return learned ? *learned : rules; }
};
Proposal propose(std::string_view narration, bool is_debit, const KnownLedgers& known, const LearnedLedgers& learned);

// What a confirmed import teaches.
struct Teaching {
  std::vector<app::Lesson> taught;        // in row order; taught_lessons() counts them
  std::vector<app::LessonKey> retracted;  // lessons the user overruled in favour of the rules
};

// The lessons of the rows TallyPrime confirmed (`confirmed`, carrying the ledger and voucher
// type sent). Only a row whose edits name a ledger or a voucher type teaches: the user chose
// them. Each is compared, by its statement row (`statement`, matched by index: the narration
// and direction prepare saw), with what the grid proposed:
// - the user kept the proposal, learned or not: nothing (accepting is no lesson);
// - the user chose what the rules propose although a lesson proposed otherwise: a lesson of
//   exactly the row's core is retracted, one of a shorter core is overruled by an exact one;
// - the user chose anything else: the row's core learns the choice, which replaces at once
//   what the core had learned before (taught_lessons()).
// Rows whose narration has no lesson core teach nothing.
Teaching lessons_taught(const std::vector<voucher::Transaction>& statement,
                        const std::vector<voucher::Transaction>& confirmed, const MappingEdits& edits,
                        const KnownLedgers& known, const LearnedLedgers& learned);

// `lessons` (least recently taught first) after `teaching` at `when`: each taught lesson, in
// order, counts one row more when it names the same ledger and voucher type as the lesson of its
// key, and replaces it counting one otherwise; taught lessons become the most recent, the
// retracted go, and past MAX_LESSONS the least recently taught go.
std::vector<app::Lesson> taught_lessons(std::vector<app::Lesson> lessons, const Teaching& teaching,
                                        const std::string& when);

// The company's lessons after `teaching`, in one save; nothing to teach or retract saves nothing.
app::SaveStatus record_lessons(app::Store& store, const std::string& company, const Teaching& teaching,
                               const std::string& when);

}  // namespace ov::pipeline
