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
constexpr std::string_view kCash[] = {"atm", "cash wdl", "cash withdrawal", "cwdr"};
constexpr std::string_view kCards[] = {"pos/", "pos-", "swipe", "debit card", "credit card"};
constexpr std::string_view kCheques[] = {"chq", "cheque", "clg/", "clearing"};
constexpr std::string_view kRefunds[] = {"refund", "reversal", "cashback"};
constexpr std::string_view kTransfers[] = {"upi/", "upi-", "imps", "neft", "rtgs", "mmt/", "ft/"};

}  // namespace

const std::array<std::string_view, 4> VOUCHER_TYPES = {"Payment", "Receipt", "Contra", "Journal"};

const std::array<MappingRule, 13> RULES = {{
    {kCharges, "Bank Charges", "Bank Charges Reversed", ""},
    {kInterest, "Interest Paid", "Interest Received", ""},
    {kDividend, "Investments", "Dividend Received", ""},
    {kTaxes, "Duties & Taxes", "Duties & Taxes", ""},
    {kSalary, "Salary", "Salary Received", ""},
    {kLoan, "Loan Repayment", "Loan Received", ""},
    {kRent, "Rent", "Rent Received", ""},
    {kUtilities, "Utilities", "Utilities Refund", ""},
    {kCash, "Cash", "Cash", "Contra"},
    {kCards, "Card Payments", "Card Refund", ""},
    {kCheques, "Cheque Clearing", "Cheque Clearing", ""},
    {kRefunds, "Refunds", "Refunds Received", "Receipt"},
    {kTransfers, "Bank Transfer", "Bank Transfer Received", ""},
}};

const std::array<std::string_view, 15> GENERIC_LEDGER_WORDS = {
    "bank",  "cash",    "misc",    "test",    "other",    "others",   "sales",   "account",
    "current", "general", "savings", "discount", "purchase", "suspense", "transfer"};

}  // namespace ov::pipeline
