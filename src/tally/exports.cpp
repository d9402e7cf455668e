#include "tally/export_readers.h"
#include "tally/requests.h"
#include "tally/tally_client.h"

namespace ov::tally {
namespace {

constexpr double kCompanyQuestionTimeout = 30.0;
constexpr double kMasterListTimeout = 60.0;
constexpr double kDaybookTimeout = 120.0;
constexpr double kRegisterTimeout = 300.0;
constexpr double kDayTimeout = 120.0;
constexpr int kReadRetries = 1;

// The reply judged, and when it is an answer read by `reader` from its root.
template <typename Reader>
auto read_as(const GatewayReply& reply, Reader&& reader) {
  return judge_export(reply).then([&](std::unique_ptr<ParsedReply> parsed) { return reader(parsed->root()); });
}

}  // namespace

Outcome<std::vector<CompanyEntry>> TallyClient::list_companies() {
  // Asks what exists, so it goes out aimed at no company; the client itself stays aimed.
  return read_as(post_reply(export_request(COMPANIES, ""), kCompanyQuestionTimeout, kReadRetries),
                 [](pugi::xml_node root) { return read_companies(root); });
}

Outcome<CompanyInfo> TallyClient::company_info() {
  return read_as(post_reply(export_request(COMPANY_INFO, company_), kCompanyQuestionTimeout, kReadRetries),
                 [&](pugi::xml_node root) { return read_company_info(root, company_); });
}

Outcome<std::vector<LedgerEntry>> TallyClient::list_ledgers() {
  return read_as(post_reply(export_request(LEDGERS, company_), kMasterListTimeout, kReadRetries),
                 [](pugi::xml_node root) { return read_ledgers(root); });
}

Outcome<std::vector<std::string>> TallyClient::ledger_groups() {
  return read_as(post_reply(export_request(GROUPS, company_), kMasterListTimeout, kReadRetries),
                 [](pugi::xml_node root) { return read_groups(root); });
}

Outcome<GroupParents> TallyClient::group_parents() {
  return read_as(post_reply(export_request(GROUP_TREE, company_), kMasterListTimeout, kReadRetries),
                 [](pugi::xml_node root) { return read_group_parents(root); });
}

Outcome<std::vector<VoucherTypeEntry>> TallyClient::list_voucher_types() {
  return read_as(post_reply(export_request(VOUCHER_TYPES, company_), kMasterListTimeout, kReadRetries),
                 [](pugi::xml_node root) {
                   std::vector<VoucherTypeEntry> types = read_voucher_types(root);
                   // A type without a name can be neither offered nor sent.
                   std::erase_if(types, [](const VoucherTypeEntry& type) { return type.name.empty(); });
                   return types;
                 });
}

Outcome<std::vector<DaybookEntry>> TallyClient::daybook(const std::string& from_yyyymmdd, const std::string& to_yyyymmdd) {
  const std::string request = export_request(VOUCHERS, company_, from_yyyymmdd, to_yyyymmdd);
  return read_as(post_reply(request, kDaybookTimeout, kReadRetries), [](pugi::xml_node root) { return read_daybook(root); });
}

Outcome<RemoteIdCounts> TallyClient::remote_ids_between(const std::string& frm, const std::string& to) {
  return read_as(post_reply(export_request(VOUCHER_REGISTER, company_, frm, to), kRegisterTimeout, kReadRetries),
                 [](pugi::xml_node root) { return read_remote_id_counts(root); });
}

Outcome<std::vector<ReconLine>> TallyClient::recon_rows(const BankNames& bank_names, const std::string& frm,
                                                        const std::string& to) {
  return read_as(post_reply(export_request(VOUCHER_REGISTER, company_, frm, to), kRegisterTimeout, kReadRetries),
                 [&](pugi::xml_node root) { return read_recon_lines(root, bank_names); });
}

Outcome<RegisterReading> TallyClient::register_vouchers(const std::string& frm, const std::string& to) {
  const double timeout = frm == to ? kDayTimeout : kRegisterTimeout;
  return judge_export(post_reply(export_request(VOUCHER_REGISTER, company_, frm, to), timeout, kReadRetries))
      .then([](std::unique_ptr<ParsedReply> reply) { return RegisterReading(std::move(reply)); });
}

}  // namespace ov::tally
