#pragma once

#include <cstddef>
#include <string_view>

namespace ov::diagnosis {

// Every issue code, in catalogue order. The catalogue's texts (catalogue.cpp) follow the same
// order; a code is added in both places.
#define OV_ISSUE_CODES(X) \
  X(TALLY_NOT_RUNNING) \
  X(TALLY_STARTING) \
  X(GATEWAY_OFF) \
  X(PORT_MISMATCH) \
  X(TALLY_DIALOG) \
  X(TDL_ERROR) \
  X(TALLY_BLOCKED) \
  X(TALLY_HUNG) \
  X(TALLY_CRASHED) \
  X(TALLY_INTERNAL_ERROR) \
  X(TALLY_NOT_INSTALLED) \
  X(MULTIPLE_TALLY) \
  X(TALLY_ELEVATED) \
  X(GATEWAY_OFF_SETTING) \
  X(PORT_SETTING_DIFFERENT) \
  X(PORT_TAKEN) \
  X(GATEWAY_NEEDS_RESTART) \
  X(FIREWALL_BLOCKED) \
  X(TDL_FILE_MISSING) \
  X(COMPANY_UNREADABLE) \
  X(PENDING_IMPORT) \
  X(STORE_NOT_SAVING) \
  X(RECORDS_UNVERIFIED) \
  X(RECORDS_REBUILT) \
  X(NO_INTERNET) \
  X(UPDATE_AVAILABLE) \
  X(NO_COMPANY) \
  X(COMPANY_NOT_OPEN) \
  X(COMPANIES_NOT_READ) \
  X(SECURITY) \
  X(EDUCATIONAL_MODE) \
  X(DATE_BEFORE_BOOKS) \
  X(DATE_FAR_AHEAD) \
  X(PERIOD_HIDES_DUPLICATES) \
  X(BANK_LEDGER_NOT_BANK) \
  X(BANK_LEDGER_IS_PARTICULARS) \
  X(LEDGER_WILL_BE_CREATED) \
  X(LEDGER_MISSING) \
  X(GROUP_MISSING) \
  X(VOUCHER_TYPE_MISSING) \
  X(VOUCHER_NUMBER_DUPLICATE) \
  X(AMOUNT_MISMATCH) \
  X(ZERO_AMOUNT) \
  X(TEXT_CLEANED) \
  X(PARTIAL_IMPORT) \
  X(NOTHING_LANDED) \
  X(IMPORT_UNVERIFIED) \
  X(TALLY_REJECTED) \
  X(TALLY_REJECTED_NO_REASON) \
  X(REPLY_UNREADABLE) \
  X(LEDGERS_NOT_CREATED) \
  X(LEDGERS_UNCONFIRMED) \
  X(DAYBOOK_NOT_CHECKED) \
  X(DAYBOOK_CHECK_SKIPPED) \
  X(MASTERS_NOT_READ) \
  X(UNKNOWN)

enum class Code : unsigned char {
#define OV_ISSUE_CODE_ENUM(name) name,
  OV_ISSUE_CODES(OV_ISSUE_CODE_ENUM)
#undef OV_ISSUE_CODE_ENUM
};

inline constexpr std::string_view CODE_NAMES[] = {
#define OV_ISSUE_CODE_NAME(name) #name,
    OV_ISSUE_CODES(OV_ISSUE_CODE_NAME)
#undef OV_ISSUE_CODE_NAME
};
inline constexpr std::size_t CODE_COUNT = sizeof CODE_NAMES / sizeof CODE_NAMES[0];

// Never defined: reached only while compiling a code that is not in the list above, where it
// stops the build at the misspelt name.
void issue_code_not_in_the_catalogue();

// An issue code, checked when the program is compiled: issue("GATEWAY_OFF") compiles,
// issue("GATEWAY_OF") does not. A code known only at run time goes through Catalogue::find.
class IssueCode {
 public:
  consteval IssueCode(const char* name) : code_(find(name)) {}  // NOLINT: the literal is the point
  constexpr IssueCode(Code code) : code_(code) {}               // NOLINT
  constexpr Code code() const { return code_; }
  constexpr std::size_t index() const { return static_cast<std::size_t>(code_); }
  constexpr std::string_view name() const { return CODE_NAMES[index()]; }
  friend constexpr bool operator==(IssueCode a, IssueCode b) { return a.code_ == b.code_; }
  friend constexpr bool operator<(IssueCode a, IssueCode b) { return a.code_ < b.code_; }

 private:
  static consteval Code find(std::string_view name) {
    for (std::size_t i = 0; i < CODE_COUNT; ++i)
      if (CODE_NAMES[i] == name) return static_cast<Code>(i);
    issue_code_not_in_the_catalogue();
    return Code{};
  }
  Code code_;
};

}  // namespace ov::diagnosis
