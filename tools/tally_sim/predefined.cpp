#include "predefined.h"

namespace ov::sim {

namespace {

constexpr PredefinedMaster kGroups[] = {
    {"Branch / Divisions", ""},
    {"Capital Account", ""},
    {"Current Assets", ""},
    {"Current Liabilities", ""},
    {"Direct Expenses", ""},
    {"Direct Incomes", ""},
    {"Fixed Assets", ""},
    {"Indirect Expenses", ""},
    {"Indirect Incomes", ""},
    {"Investments", ""},
    {"Loans (Liability)", ""},
    {"Misc. Expenses (ASSET)", ""},
    {"Purchase Accounts", ""},
    {"Sales Accounts", ""},
    {"Suspense A/c", ""},
    {"Bank Accounts", "Current Assets"},
    {"Bank OCC A/c", "Loans (Liability)"},
    {"Bank OD A/c", "Loans (Liability)"},
    {"Cash-in-Hand", "Current Assets"},
    {"Deposits (Asset)", "Current Assets"},
    {"Duties & Taxes", "Current Liabilities"},
    {"Loans & Advances (Asset)", "Current Assets"},
    {"Provisions", "Current Liabilities"},
    {"Reserves & Surplus", "Capital Account"},
    {"Secured Loans", "Loans (Liability)"},
    {"Stock-in-Hand", "Current Assets"},
    {"Sundry Creditors", "Current Liabilities"},
    {"Sundry Debtors", "Current Assets"},
    {"Unsecured Loans", "Loans (Liability)"},
};

constexpr PredefinedMaster kVoucherTypes[] = {
    {"Attendance", "Attendance"},
    {"Contra", "Contra"},
    {"Credit Note", "Credit Note"},
    {"Debit Note", "Debit Note"},
    {"Delivery Note", "Delivery Note"},
    {"Job Work In Order", "Job Work In Order"},
    {"Job Work Out Order", "Job Work Out Order"},
    {"Journal", "Journal"},
    {"Material In", "Material In"},
    {"Material Out", "Material Out"},
    {"Memorandum", "Memorandum"},
    {"Payment", "Payment"},
    {"Payroll", "Payroll"},
    {"Physical Stock", "Physical Stock"},
    {"Purchase", "Purchase"},
    {"Purchase Order", "Purchase Order"},
    {"Receipt", "Receipt"},
    {"Receipt Note", "Receipt Note"},
    {"Rejections In", "Rejections In"},
    {"Rejections Out", "Rejections Out"},
    {"Reversing Journal", "Reversing Journal"},
    {"Sales", "Sales"},
    {"Sales Order", "Sales Order"},
    {"Stock Journal", "Stock Journal"},
};

constexpr PredefinedMaster kLedgers[] = {
    {"Cash", "Cash-in-Hand"},
    {"Profit & Loss A/c", ""},
};

constexpr const char* kBankGroups[] = {"Bank Accounts", "Bank OD A/c", "Bank OCC A/c"};

}  // namespace

std::span<const PredefinedMaster> predefined_groups() { return kGroups; }
std::span<const PredefinedMaster> predefined_voucher_types() { return kVoucherTypes; }
std::span<const PredefinedMaster> predefined_ledgers() { return kLedgers; }
std::span<const char* const> bank_groups() { return kBankGroups; }

}  // namespace ov::sim
