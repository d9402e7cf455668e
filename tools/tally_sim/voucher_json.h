#pragma once

#include <memory>

#include <pugixml.hpp>

#include "company.h"
#include "util/json.h"

namespace ov::sim {

// The VOUCHER element of a voucher entered in TallyPrime itself, built from its fixture form:
// {"date", "voucherType", "voucherNumber", "narration", "partyLedger", "ledgerEntries": [{"ledger",
// "amount" (TallyPrime's sign: negative for a debit), "isDeemedPositive", "bankAllocations": [{"date",
// "instrumentDate", "instrumentNumber", "transactionType", "paymentFavouring", "bankPartyName",
// "bankersDate", "amount", "name"}]}]}. A fixture entry may instead give the element as "xml".
// Throws std::runtime_error on XML that does not parse or lacks a VOUCHER element.
std::unique_ptr<pugi::xml_document> voucher_from_fixture(const Json& entry);

// Every field of a stored voucher: its identity, the values above as read back from the
// element, every simple child under "fields", and the element itself under "xml".
Json voucher_to_json(const Voucher& voucher);

// The element's XML text (TallyPrime's layout, no indentation offset).
std::string voucher_xml_text(const Voucher& voucher);

}  // namespace ov::sim
