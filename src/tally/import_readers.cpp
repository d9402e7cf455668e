#include "tally/import_readers.h"

#include <climits>

#include "tally/html_entities.h"
#include "tally/reply_text.h"
#include "util/text.h"

namespace ov::tally {
namespace {

constexpr size_t kRawCharacters = 4000;

int count(std::string_view reply, std::string_view tag) {
  const long long value = read_count(reply, tag);
  return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
}

}  // namespace

ImportResult read_import_reply(std::string_view reply) {
  ImportResult result;
  result.created = count(reply, "CREATED");
  result.altered = count(reply, "ALTERED");
  result.deleted = count(reply, "DELETED");
  result.combined = count(reply, "COMBINED");
  result.ignored = count(reply, "IGNORED");
  result.errors = count(reply, "ERRORS");
  result.exceptions = count(reply, "EXCEPTIONS");
  result.last_voucher_id = read_count(reply, "LASTVCHID");
  // The failure classification looks for apostrophes and ampersands, which TallyPrime writes
  // as references.
  for (std::string_view line : line_error_stretches(reply))
    result.line_errors.push_back(resolve_html_references(util::trim(line)));
  result.raw = first_characters(reply, kRawCharacters);
  return result;
}

MasterResult read_master_reply(std::string_view reply) {
  MasterResult result;
  result.created = count(reply, "CREATED");
  result.altered = count(reply, "ALTERED");
  result.errors = count(reply, "ERRORS");
  result.exceptions = count(reply, "EXCEPTIONS");
  for (std::string_view line : line_error_stretches(reply)) result.line_errors.emplace_back(util::trim(line));
  return result;
}

namespace {

template <typename Result>
Result judged(const GatewayReply& reply, Result (*read)(std::string_view)) {
  const ImportVerdict verdict = judge_import(reply);
  Result result = verdict.kind == ReplyKind::answer ? read(reply.text) : Result{};
  result.reply = verdict.kind;
  result.reason = verdict.reason;
  return result;
}

}  // namespace

ImportResult read_import_reply(const GatewayReply& reply) {
  ImportResult result = judged<ImportResult>(reply, &read_import_reply);
  if (result.reply != ReplyKind::answer) result.raw = first_characters(reply.text, kRawCharacters);
  return result;
}

MasterResult read_master_reply(const GatewayReply& reply) { return judged<MasterResult>(reply, &read_master_reply); }

bool master_write_succeeded(const MasterResult& result, int asked) {
  return result.reply == ReplyKind::answer && result.errors == 0 && result.exceptions == 0 &&
         result.line_errors.empty() && result.created + result.altered >= asked;
}

}  // namespace ov::tally
