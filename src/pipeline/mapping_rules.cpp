#include "pipeline/mapping_rules.h"

namespace ov::pipeline {
namespace {

constexpr std::string_view kCharges[] = {"bank charge", "chrg", "charges", "commission", "penalty", "amc", "sms chg"};
constexpr std::string_view kInterest[] = {"interest", "int.pd", "int paid", "int.cr", "int.coll", "int.earned"};
constexpr std::string_view kDividend[] = {"dividend", "findiv", "fnldiv"};
constexpr std::string_view kTaxes[] = {"gst", "cgst", "sgst", "igst", "tds", "tcs"};
constexpr std::string_view kSalary[] = {"salary", "sal cr", "payroll", "wages"};
constexpr std::string_view kLoan[] = {"emi", "home loan", "loan repay", "loan emi"};
constexpr std::string_view kRent[] = {"rent"};
constexpr std::string_view kUtilities[] = {"electricity", "bescom", "bill pay", "billpay",
                                           "recharge",    "dth",    "broadband", "water tax"};
constexpr std::string_view kCash[] = {"atm", "atw", "cash wdl", "cash withdrawal", "cwdr"};
constexpr std::string_view kCards[] = {"pos/", "pos-", "pos ", "swipe", "debit card", "credit card"};
constexpr std::string_view kCheques[] = {"chq", "cheque", "clg/", "clearing"};
constexpr std::string_view kRefunds[] = {"refund", "reversal", "cashback"};
constexpr std::string_view kTransfers[] = {"upi/", "upi-", "imps", "neft", "rtgs", "mmt/", "ft/"};

// Words of the company's own ledger names for each account rule.
constexpr std::string_view kChargesLedgers[] = {"bank charge", "bank commission", "bank fee"};
constexpr std::string_view kInterestLedgers[] = {"interest"};
constexpr std::string_view kDividendLedgers[] = {"dividend"};
constexpr std::string_view kTaxLedgers[] = {"gst", "cgst", "sgst", "igst", "tds", "tcs", "duties", "tax"};
constexpr std::string_view kSalaryLedgers[] = {"salar", "wages", "payroll"};
constexpr std::string_view kLoanLedgers[] = {"loan"};
constexpr std::string_view kRentLedgers[] = {"rent"};
constexpr std::string_view kUtilityLedgers[] = {"electricity", "power", "water", "broadband",
                                                "internet",    "telephone", "phone", "mobile"};
constexpr std::string_view kCashLedgers[] = {"cash"};
constexpr std::span<const std::string_view> kNone;

constexpr std::string_view kIndirectExpenses = "Indirect Expenses";
constexpr std::string_view kIndirectIncomes = "Indirect Incomes";

}  // namespace

const std::array<std::string_view, 4> VOUCHER_TYPES = {"Payment", "Receipt", "Contra", "Journal"};

const std::array<MappingRule, 13> RULES = {{
    {kCharges, "Bank Charges", "Bank Charges Reversed", "", "bank charges", false, kChargesLedgers,
     kIndirectExpenses, kIndirectExpenses},
    {kInterest, "Interest Paid", "Interest Received", "", "interest", false, kInterestLedgers, kIndirectExpenses,
     kIndirectIncomes},
    {kDividend, "Investments", "Dividend Received", "", "dividends", false, kDividendLedgers, "Investments",
     kIndirectIncomes},
    {kTaxes, "Duties & Taxes", "Duties & Taxes", "", "taxes", false, kTaxLedgers, "Duties & Taxes", "Duties & Taxes"},
    {kSalary, "Salary", "Salary Received", "", "salaries", false, kSalaryLedgers, kIndirectExpenses, kIndirectIncomes},
    {kLoan, "Loan Repayment", "Loan Received", "", "loans", false, kLoanLedgers, "Loans (Liability)",
     "Loans (Liability)"},
    {kRent, "Rent", "Rent Received", "", "rent", false, kRentLedgers, kIndirectExpenses, kIndirectIncomes},
    {kUtilities, "Utilities", "Utilities Refund", "", "utilities", false, kUtilityLedgers, kIndirectExpenses,
     kIndirectExpenses},
    {kCash, "Cash", "Cash", "Contra", "cash", false, kCashLedgers, "Cash-in-Hand", "Cash-in-Hand"},
    {kCards, "Card Payments", "Card Refund", "", "card payments", true, kNone, PARTY_GROUP_OUT, PARTY_GROUP_IN},
    {kCheques, "Cheque Clearing", "Cheque Clearing", "", "cheques", true, kNone, PARTY_GROUP_OUT, PARTY_GROUP_IN},
    {kRefunds, "Refunds", "Refunds Received", "Receipt", "refunds", true, kNone, PARTY_GROUP_OUT, PARTY_GROUP_IN},
    {kTransfers, "Bank Transfer", "Bank Transfer Received", "", "transfers", true, kNone, PARTY_GROUP_OUT,
     PARTY_GROUP_IN},
}};

const std::array<std::string_view, 15> GENERIC_LEDGER_WORDS = {
    "bank",  "cash",    "misc",    "test",    "other",    "others",   "sales",   "account",
    "current", "general", "savings", "discount", "purchase", "suspense", "transfer"};

}  // namespace ov::pipeline
