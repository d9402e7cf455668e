// Narrations, ledger names and grid edits of any bytes: the mapping must neither fail nor
// name a ledger that does not occur in the narration.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/dedupe.h"
#include "pipeline/learned_ledgers.h"
#include "pipeline/mapping.h"
#include "pipeline/text_fold.h"
#include "util/text.h"

namespace {

bool is_lower_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool occurs_as_name(std::string_view text, std::string_view key) {
  for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
    size_t end = at + key.size();
    if ((at == 0 || !is_lower_alnum(text[at - 1])) && (end == text.size() || !is_lower_alnum(text[end]))) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ov::pipeline;
  std::string_view input(reinterpret_cast<const char*>(data), size);

  // First line: the narration; the others: the company's ledgers.
  size_t eol = input.find('\n');
  std::string_view narration = input.substr(0, eol);
  std::vector<std::string> ledgers;
  for (size_t at = eol; at != std::string_view::npos && at < input.size();) {
    size_t next = input.find('\n', at + 1);
    ledgers.emplace_back(input.substr(at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1));
    at = next;
  }

  std::string normalized = norm(narration);
  if (norm(normalized) != normalized) std::abort();
  if (ov::util::is_valid_utf8(narration) && !ov::util::is_valid_utf8(normalized)) std::abort();

  KnownLedgers known(ledgers);
  if (const std::string* found = known.find_in(normalized)) {
    std::string lower = fold_lower(*found);
    if (!occurs_as_name(normalized, ov::util::trim_spaces(lower)) || !is_distinctive(*found)) std::abort();
  }
  Suggestion s = suggest(narration, size % 2 == 0, known);
  if (s.ledger.empty() || s.voucher_type.empty()) std::abort();

  ov::voucher::Transaction row;
  row.narration = std::string(narration);
  row.date = "20240115";
  row.amount = 1;
  row.is_debit = true;
  row.valid = true;
  ov::Json grid = ov::Json::parse(input, nullptr, false);
  auto mapped = apply_mapping({row}, mapping_edits_from_json(grid), known);
  for (const auto& r : mapped)
    if (r.ledger.empty() || !(r.amount > 0)) std::abort();
  (void)make_key(row.date.value_or(""), row.amount, narration);

  // The lesson core is the duplicate key's core with words left out, so it holds no digit and
  // is a lesson of itself: the ledgers as lessons for the narration's core find one of them.
  const std::string core = lesson_core(narration);
  if (core.find_first_of("0123456789") != std::string::npos || lesson_core(core) != core) std::abort();
  std::vector<ov::app::Lesson> lessons;
  for (const auto& name : ledgers) lessons.push_back({{lesson_core(name), true}, name, "Payment", 1, ""});
  lessons.push_back({{core, true}, ledgers.empty() ? std::string() : ledgers.front(), "Payment", 1, ""});
  const LearnedLedgers learned(lessons, known);
  const ov::app::Lesson* lesson = learned.find(core, true);
  if (!core.empty() && !ledgers.empty() && !lesson) std::abort();
  if (lesson && known.find_by_name(lesson->ledger) == nullptr) std::abort();
  return 0;
}
