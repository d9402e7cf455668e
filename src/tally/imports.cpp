#include "tally/envelopes.h"
#include "tally/import_readers.h"
#include "tally/tally_client.h"

namespace ov::tally {
namespace {

constexpr double kImportTimeout = 120.0;
constexpr double kMasterTimeout = 60.0;
constexpr int kWritesAreNotRetried = 0;

}  // namespace

ImportResult TallyClient::import_data(const std::string& xml) {
  return read_import_reply(post_reply(xml, kImportTimeout, kWritesAreNotRetried));
}

ImportResult TallyClient::import_vouchers(std::string_view vouchers) {
  return import_data(import_envelope(vouchers, company_));
}

MasterResult TallyClient::import_master(const std::string& master_body) {
  return read_master_reply(post_reply(master_envelope(master_body, company_), kMasterTimeout, kWritesAreNotRetried));
}

MasterResult TallyClient::create_ledger(const std::string& name, const std::string& parent) {
  return import_master(ledger_creation(name, parent));
}

MasterResult TallyClient::save_ledger(const std::string& name, const std::string& parent, const std::string& new_name) {
  return import_master(ledger_alteration(name, parent, new_name));
}

MasterResult TallyClient::create_voucher_type(const std::string& name, const std::string& parent) {
  return import_master(voucher_type_creation(name, parent));
}

ImportResult TallyClient::delete_ledger(const std::string& name) {
  return read_import_reply(post_reply(master_envelope(ledger_deletion(name), company_), kMasterTimeout, kWritesAreNotRetried));
}

ImportResult TallyClient::delete_by_remote_id(const std::string& remote_id, const std::string& day,
                                              const std::string& voucher_type) {
  return import_vouchers(voucher_deletion(remote_id, day, voucher_type));
}

}  // namespace ov::tally
