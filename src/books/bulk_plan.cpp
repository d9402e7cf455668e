#include "books/bulk_plan.h"

#include "util/text.h"

namespace ov::books {
namespace {

bool same_name(const std::string& a, const std::string& b) {
  return util::to_lower_ascii(util::trim(a)) == util::to_lower_ascii(util::trim(b));
}

std::string replaced(std::string text, const std::string& find, const std::string& replacement) {
  if (find.empty()) return text;
  for (size_t at = text.find(find); at != std::string::npos; at = text.find(find, at + replacement.size()))
    text.replace(at, find.size(), replacement);
  return text;
}

EditableFields fields_of(const BookVoucher& v) { return {v.date, v.narration, v.ledger, v.voucher_type}; }

bool differ(const EditableFields& before, const EditableFields& after) {
  return before.date != after.date || before.narration != after.narration || !same_name(before.ledger, after.ledger) ||
         !same_name(before.voucher_type, after.voucher_type);
}

}  // namespace

std::vector<PlannedEdit> plan_bulk_edit(const std::vector<BookVoucher>& chosen, const VoucherBulkEdit& edit) {
  std::vector<PlannedEdit> out;
  for (const BookVoucher& v : chosen) {
    PlannedEdit p{v, fields_of(v), fields_of(v), false, ""};
    const bool finding = !edit.narration && edit.find_text && !edit.find_text->empty();
    if (edit.narration) p.after.narration = *edit.narration;
    if (finding) p.after.narration = replaced(v.narration, *edit.find_text, edit.replace_text);
    if (edit.date) p.after.date = *edit.date;
    if (edit.ledger) p.after.ledger = *edit.ledger;
    if (edit.voucher_type) p.after.voucher_type = *edit.voucher_type;
    p.changes = differ(p.before, p.after);
    if (!p.changes)
      p.reason = finding && v.narration.find(*edit.find_text) == std::string::npos
                     ? "The particulars do not contain \u201c" + *edit.find_text + "\u201d."
                     : "It already holds what was asked.";
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace ov::books
