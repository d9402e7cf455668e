// Any bytes as the reply to an import or a master write: the readers give a record, the raw
// text is a prefix of the reply, and the resolved line errors are valid UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tally/html_entities.h"
#include "tally/import_readers.h"
#include "tally/reply_decoding.h"
#include "tally/xml_escape.h"
#include "util/text.h"

using namespace ov::tally;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = sanitize(decode(bytes));

  const ImportResult result = read_import_reply(text);
  if (text.compare(0, result.raw.size(), result.raw) != 0) std::abort();
  for (const auto& line : result.line_errors)
    if (!ov::util::is_valid_utf8(line)) std::abort();
  read_master_reply(text);

  // Outgoing text built from anything stays valid UTF-8 and free of markup.
  const std::string escaped = escape_xml_attribute(bytes);
  if (!ov::util::is_valid_utf8(escaped) || escaped.find_first_of("<>\"") != std::string::npos) std::abort();
  if (!ov::util::is_valid_utf8(resolve_html_references(text))) std::abort();
  return 0;
}
