#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace ov::tally {

// Operations on one VOUCHER element as TallyPrime exports it. TallyPrime replaces a whole
// voucher on alteration, so the connector edits the exported element itself and posts it
// back; these functions change only what they name. Ledger lines are the
// ALLLEDGERENTRIES.LIST elements at any depth; the bank line for a bank is the first of them
// whose trimmed LEDGERNAME equals the bank's name exactly.

std::vector<pugi::xml_node> ledger_lines(pugi::xml_node voucher);
// Null when the voucher has no line for `bank`.
pugi::xml_node bank_line(pugi::xml_node voucher, std::string_view bank);
// The ledger lines whose trimmed LEDGERNAME is neither empty nor `bank`.
std::vector<pugi::xml_node> party_entries(pugi::xml_node voucher, std::string_view bank);
// The trimmed ledger names of those lines, in order.
std::vector<std::string> party_names(pugi::xml_node voucher, std::string_view bank);

// The bank line's first BANKALLOCATIONS.LIST, appended when missing; null without a bank line.
pugi::xml_node bank_allocation(pugi::xml_node voucher, std::string_view bank);
// None without a voucher or bank line; else the trimmed BANKERSDATE of the line's allocation,
// empty when there is none. Creates nothing.
std::optional<std::string> read_bankers_date(pugi::xml_node voucher, std::string_view bank);
// Sets the allocation's BANKERSDATE (created when missing; empty text leaves it without text).
// False when the voucher has no line for `bank`.
bool write_bankers_date(pugi::xml_node voucher, std::string_view bank, std::string_view value);

// Re-points the one party line to `new_name`, and with it PAYMENTFAVOURING and BANKPARTYNAME
// of the bank allocation where they held the old name. Returns the old name; none, changing
// nothing, when the voucher has no party line or more than one.
std::optional<std::string> rename_party_ledger(pugi::xml_node voucher, std::string_view bank,
                                                std::string_view new_name);

// The first direct child `tag` (appended when missing) gets `value` as its only text.
void set_text(pugi::xml_node voucher, const char* tag, std::string_view value);
// The trimmed own text of the direct child `tag`; empty when absent.
std::string voucher_field(pugi::xml_node voucher, const char* tag);

// Moves the voucher to `new_date`: DATE, EFFECTIVEDATE and every bank allocation DATE or
// INSTRUMENTDATE that held the old date.
void move_to_date(pugi::xml_node voucher, std::string_view new_date);

// Sets the ACTION attribute, keeping its place when present (added last otherwise).
void set_action(pugi::xml_node voucher, const char* action);

// The element as XML text: standard escaping, no declaration, empty elements written short,
// each reserved mark as the reference TallyPrime exported ("&#4; Not Applicable"), so that
// every value the connector did not change goes back as it came.
std::string serialise(pugi::xml_node voucher);

}  // namespace ov::tally
