#include "bridge/routes/master_replies.h"

#include <algorithm>

#include "bridge/routes/review_grid.h"
#include "pipeline/dedupe_context.h"
#include "util/money.h"

namespace ov::bridge {

bool selection_missing(const std::string& selected, const std::vector<tally::CompanyEntry>& companies) {
  if (selected.empty()) return false;
  return std::none_of(companies.begin(), companies.end(), [&](const auto& c) { return c.name == selected; });
}

std::string selection_warning(const std::string& selected, bool missing) {
  if (!missing) return "";
  return "The selected company \u201c" + selected +
         "\u201d is no longer open in Tally (renamed or closed). Pick a company below \u2014 until then, ledgers and "
         "duplicate checks will come back empty.";
}

Json newest_vouchers(std::vector<tally::DaybookEntry> vouchers, size_t limit) {
  std::stable_sort(vouchers.begin(), vouchers.end(), [](const auto& a, const auto& b) { return a.date > b.date; });
  Json out = Json::array();
  for (size_t i = 0; i < vouchers.size() && i < limit; ++i)
    out.push_back(Json{{"date", pipeline::fmt_display_date(vouchers[i].date)},
                       {"narration", vouchers[i].narration},
                       {"amount", util::round_paise(vouchers[i].amount)}});
  return out;
}

bool master_accepted(const tally::MasterResult& result) { return tally::master_write_succeeded(result, 1); }

std::string list_note(const std::vector<std::string>& reasons) {
  std::string note;
  for (const std::string& reason : reasons) {
    if (reason.empty()) continue;
    if (!note.empty()) note += ' ';
    note += reason;
  }
  return note;
}

Json ledger_save_answer(const books::LedgerSave& save, const books::LedgerSaved& saved) {
  Json answer = Json::object();
  if (!saved.saved) {
    answer["ok"] = false;
    answer["error"] = saved.error;
  } else {
    answer["ok"] = true;
    answer["message"] = save.create || saved.result.created != 0 ? "Ledger created." : "Ledger updated.";
  }
  const Json record = saved.result;
  for (const auto& [key, value] : record.items()) answer[key] = value;
  return answer;
}

}  // namespace ov::bridge
