#include <gtest/gtest.h>

#include "pipeline/voucher_types.h"

namespace ov::pipeline {
namespace {

// A company that renamed Payment and Sales, kept Receipt, and made types of its own under them.
const std::vector<tally::VoucherTypeEntry> kRenamed = {
    {"Bank Payment Voucher", "Bank Payment Voucher", "Payment"},
    {"GST Sale Invoice", "GST Sale Invoice", "Sales"},
    {"Receipt", "Receipt", "Receipt"},
    {"Petty Payment", "bank payment voucher", ""},
    {"Counter Sale", "GST Sale Invoice", ""},
    {"Loop A", "Loop B", ""},
    {"Loop B", "Loop A", ""},
};

TEST(VoucherTypes, TheCompanysOwnNameForAType) {
  const VoucherTypes types(kRenamed);
  struct Case {
    const char* type;
    const char* name;
  } cases[] = {
      {"Payment", "Bank Payment Voucher"},  // renamed: its reserved name finds it
      {"payment", "Bank Payment Voucher"},
      {"Sales", "GST Sale Invoice"},
      {"Receipt", "Receipt"},
      {"receipt", "Receipt"},                // the company's spelling
      {"petty payment", "Petty Payment"},
      {"Contra", "Contra"},                  // not listed: as given, for the checks to name
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(types.company_name(c.type), c.name) << c.type;
  EXPECT_EQ(VoucherTypes().company_name("Payment"), "Payment") << "no list read";
}

TEST(VoucherTypes, TheReservedTypeATypeIsBasedOn) {
  const VoucherTypes types(kRenamed);
  struct Case {
    const char* type;
    const char* base;
  } cases[] = {
      {"Bank Payment Voucher", "Payment"}, {"Petty Payment", "Payment"}, {"Counter Sale", "Sales"},
      {"GST Sale Invoice", "Sales"},       {"RECEIPT", "Receipt"},       {"Journal", "Journal"},
      {"Loop A", "Loop A"},  // a cycle ends where it started
  };
  for (const Case& c : cases) EXPECT_EQ(types.base(c.type), c.base) << c.type;

  // Listed by parents alone, as before reserved names were read.
  const VoucherTypes parents(VoucherTypeParents{{"Bank Payment", "Payment"}, {"Payment", ""}});
  EXPECT_EQ(parents.base("Bank Payment"), "Payment");
  EXPECT_EQ(parents.base("Payment"), "Payment");
  EXPECT_EQ(parents.base("Contra"), "Contra");
}

}  // namespace
}  // namespace ov::pipeline
