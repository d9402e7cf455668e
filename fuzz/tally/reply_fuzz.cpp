// Any bytes as a gateway reply: decoding and sanitizing always give valid UTF-8 free of the
// dropped controls, and every reader returns a result without throwing.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tally/export_readers.h"
#include "tally/reply_decoding.h"
#include "tally/reply_text.h"
#include "util/text.h"

using namespace ov::tally;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = sanitize(decode(bytes));
  if (!ov::util::is_valid_utf8(text)) std::abort();
  for (unsigned char c : text)
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') std::abort();
  // A Windows-1252 byte is at most three bytes of UTF-8, a UTF-16 unit too.
  if (text.size() > 3 * bytes.size()) std::abort();

  if (auto parsed = parse(text)) {
    if (!parsed->root()) std::abort();
  }
  read_companies(text);
  read_company_info(text, "acme");
  read_ledgers(text);
  read_groups(text);
  read_group_parents(text);
  read_voucher_types(text);
  read_daybook(text);
  read_remote_id_counts(text);
  if (auto content = first_result_content(text)) resolve_xml_references(*content);
  return 0;
}
