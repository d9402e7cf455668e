// What a bulk edit would do to each voucher, worked out before anything is posted.
#include <gtest/gtest.h>

#include "books/bulk_plan.h"

namespace ov::books {
namespace {

BookVoucher voucher(std::string narration, std::string ledger = "Rent", std::string type = "Payment") {
  BookVoucher v;
  v.remote_id = "OVC-20240701093000-ab-1";
  v.date = "20240705";
  v.narration = std::move(narration);
  v.ledger = std::move(ledger);
  v.voucher_type = std::move(type);
  v.bank_ledger = "HDFC Bank";
  return v;
}

TEST(BulkPlan, OnlyAVoucherTheEditChangesIsToBePosted) {
  struct Case {
    const char* what;
    BookVoucher v;
    VoucherBulkEdit edit;
    bool changes;
    std::string narration_after;
    std::string reason;
  };
  auto find = [](const char* text, const char* with) {
    VoucherBulkEdit e;
    e.find_text = text;
    e.replace_text = with;
    return e;
  };
  VoucherBulkEdit ledger_only;
  ledger_only.ledger = "Office Rent";
  VoucherBulkEdit same_ledger;
  same_ledger.ledger = "RENT";
  VoucherBulkEdit narration_wins = find("UPI", "IMPS");
  narration_wins.narration = "PAID";
  VoucherBulkEdit find_and_type = find("SWIGGY", "ZOMATO");
  find_and_type.voucher_type = "Journal";
  VoucherBulkEdit same_date;
  same_date.date = "20240705";
  const Case cases[] = {
      {"found twice", voucher("UPI/UPI REFUND"), find("UPI", "IMPS"), true, "IMPS/IMPS REFUND", ""},
      {"found and removed", voucher("NEFT RENT JULY"), find(" JULY", ""), true, "NEFT RENT", ""},
      {"not found", voucher("NEFT RENT JULY"), find("UPI", "IMPS"), false, "NEFT RENT JULY",
       "The particulars do not contain \u201cUPI\u201d."},
      {"letter case counts in the text", voucher("upi refund"), find("UPI", "IMPS"), false, "upi refund",
       "The particulars do not contain \u201cUPI\u201d."},
      {"replaced by itself", voucher("UPI REFUND"), find("UPI", "UPI"), false, "UPI REFUND", "It already holds what was asked."},
      {"not found, but the type changes", voucher("RENT"), find_and_type, true, "RENT", ""},
      {"another ledger", voucher("RENT"), ledger_only, true, "RENT", ""},
      {"the same ledger in other letters", voucher("RENT"), same_ledger, false, "RENT", "It already holds what was asked."},
      {"the narration wins over the find", voucher("UPI X"), narration_wins, true, "PAID", ""},
      {"the same date", voucher("RENT"), same_date, false, "RENT", "It already holds what was asked."},
  };
  for (const Case& c : cases) {
    const std::vector<PlannedEdit> plan = plan_bulk_edit({c.v}, c.edit);
    ASSERT_EQ(plan.size(), 1u) << c.what;
    EXPECT_EQ(plan[0].changes, c.changes) << c.what;
    EXPECT_EQ(plan[0].after.narration, c.narration_after) << c.what;
    EXPECT_EQ(plan[0].reason, c.reason) << c.what;
    EXPECT_EQ(plan[0].before.narration, c.v.narration) << c.what;
  }
}

}  // namespace
}  // namespace ov::books
