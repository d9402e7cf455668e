#include "tally/export_readers.h"
#include "tally/requests.h"
#include "tally/tally_client.h"

namespace ov::tally {
namespace {

constexpr double kCompanyQuestionTimeout = 30.0;
constexpr double kMasterListTimeout = 60.0;
constexpr double kDaybookTimeout = 120.0;
constexpr double kRegisterTimeout = 300.0;
constexpr int kReadRetries = 1;

}  // namespace

std::vector<CompanyEntry> TallyClient::list_companies() {
  // Asks what exists, so it goes out aimed at no company; the client itself stays aimed.
  return read_companies(exchange(COMPANIES_REQ, kCompanyQuestionTimeout, kReadRetries));
}

CompanyInfo TallyClient::company_info() {
  return read_company_info(post(COMPANY_INFO_REQ, kCompanyQuestionTimeout, kReadRetries), company_);
}

std::vector<LedgerEntry> TallyClient::list_ledgers() {
  return read_ledgers(post(LEDGERS_REQ, kMasterListTimeout, kReadRetries));
}

std::vector<std::string> TallyClient::ledger_groups() {
  return read_groups(post(GROUPS_REQ, kMasterListTimeout, kReadRetries));
}

GroupParents TallyClient::group_parents() {
  return read_group_parents(post(GROUP_TREE_REQ, kMasterListTimeout, kReadRetries));
}

std::vector<VoucherTypeEntry> TallyClient::list_voucher_types() {
  return read_voucher_types(post(VOUCHER_TYPES_REQ, kMasterListTimeout, kReadRetries));
}

std::vector<DaybookEntry> TallyClient::daybook(const std::string& from_yyyymmdd, const std::string& to_yyyymmdd) {
  return read_daybook(post(with_dates(VOUCHERS_REQ, from_yyyymmdd, to_yyyymmdd), kDaybookTimeout, kReadRetries));
}

RemoteIdCounts TallyClient::remote_ids_between(const std::string& frm, const std::string& to) {
  return read_remote_id_counts(post(with_dates(VOUCHER_REGISTER, frm, to), kRegisterTimeout, kReadRetries));
}

}  // namespace ov::tally
