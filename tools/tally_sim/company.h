#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "util/json.h"

namespace ov::sim {

// A group, ledger or voucher type.
struct Master {
  std::string name;
  std::string parent;  // "" for a primary group or a ledger directly under Primary
  bool predefined = false;
  std::string reserved_name;  // a predefined master's name as TallyPrime reserves it, kept on a rename
  std::string guid;
  long long master_id = 0;
  long long alter_id = 0;
  Json fields = Json::object();  // further simple elements it was given, TAG -> text
};

// Indentation of a VOUCHER inside ENVELOPE/BODY/DATA/TALLYMESSAGE in the register's reply.
inline constexpr int kRegisterDepth = 4;

// One voucher, kept as the VOUCHER element TallyPrime would export, with the values the
// simulator looks things up by.
struct Voucher {
  pugi::xml_node node;  // the VOUCHER element, in its company's store
  std::string guid;
  std::string remote_id;  // as exported (a native voucher's is its GUID)
  std::string date;
  std::string voucher_type;
  long long master_id = 0;
  long long alter_id = 0;
  bool native = false;    // entered in TallyPrime itself: its REMOTEID is its GUID
  std::string register_text;  // the element as the register writes it; empty when stale

  pugi::xml_node element() const { return node; }
  // Writes register_text afresh from the element.
  void write_register_text();
};

// One company's books. Not thread-safe: the simulator holds its lock around every use.
class Company {
 public:
  std::string name;
  std::string guid;
  std::string books_from;     // YYYYMMDD
  std::string starting_from;  // YYYYMMDD, start of the financial year
  std::string period_from;    // the current period, what the Day Book shows
  std::string period_to;
  bool loaded = true;

  std::vector<Master> groups;
  std::vector<Master> ledgers;
  std::vector<Master> voucher_types;
  std::vector<std::unique_ptr<Voucher>> vouchers;  // in order of entry

  // A new company holding TallyPrime's predefined groups, voucher types and ledgers.
  static std::unique_ptr<Company> create(const std::string& name);

  // Case-insensitive look-ups, nullptr when absent.
  Master* find_group(const std::string& name);
  Master* find_ledger(const std::string& name);
  Master* find_voucher_type(const std::string& name);
  // The ledger's group is one of the bank groups or lies beneath one.
  bool is_bank_ledger(const Master& ledger) const;

  // Adds a master with fresh identifiers and returns it.
  Master& add_master(std::vector<Master>& list, std::string name, std::string parent, bool predefined = false);
  void touch(Master& master);  // a new alter id after a change

  // Stores a copy of the voucher element, the only child of `doc`, under a fresh GUID and master id. An empty remote_id,
  // or native, gives it a REMOTEID equal to its GUID. The importer indexes it by that REMOTEID.
  Voucher& add_voucher(std::unique_ptr<pugi::xml_document> doc, const std::string& remote_id, bool native);
  // Replaces the voucher's content, keeping its identity (GUID, master id, remote id).
  void replace_voucher(Voucher& voucher, std::unique_ptr<pugi::xml_document> doc);
  void delete_voucher(Voucher& voucher);
  // The voucher the importer knows by this remote id, nullptr when none.
  Voucher* indexed(const std::string& remote_id);
  // Renames a group, ledger or voucher type of `list`; everything that refers to it follows, as
  // objects refer to masters by identity in TallyPrime (the groups and ledgers under a group,
  // the types under a type, the vouchers' lines and types).
  void rename_master(std::vector<Master>& list, Master& master, const std::string& new_name);
  // How many vouchers name the ledger on a line or as their party (any letter case).
  int vouchers_using(const Master& ledger) const;
  // Removes the master from `list`; `master` must be one of its elements.
  void delete_master(std::vector<Master>& list, const Master& master);

  long long last_master_id() const { return next_master_id_ - 1; }

 private:
  long long next_master_id_ = 1;
  long long next_alter_id_ = 1;
  std::map<std::string, long long> voucher_numbers_;    // lower-cased type -> last number given
  std::unordered_map<std::string, Voucher*> remote_index_;  // importer's index: remote id -> voucher
  // Every voucher's element. One document for all: pugixml gives each document 32 KB pages, so
  // a document a voucher took 32 KB for an element of a few.
  pugi::xml_document store_;

  std::string object_guid(long long master_id) const;
  void stamp(Voucher& voucher);
};

}  // namespace ov::sim
