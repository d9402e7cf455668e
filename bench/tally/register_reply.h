#pragma once

#include <string>

namespace ov::tally::bench {

// A Voucher Register reply as TallyPrime writes it, with `vouchers` payment vouchers (two
// ledger lines each, a bank allocation, the usual empty lists) and a sprinkling of the
// references and non-ASCII text real replies carry. About 3 KB a voucher.
std::string register_reply(int vouchers);

}  // namespace ov::tally::bench
