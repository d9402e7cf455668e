// Any bytes, read as tally.ini, must come back byte for byte; an edit must change exactly the
// one line it is about (an insert may also give the line above the ending it now needs); a
// refused edit must change nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "repair/tally_ini.h"
#include "util/text.h"

namespace {

using ov::repair::IniTextError;
using ov::repair::RawLine;
using ov::repair::TallyIni;

void check(bool ok) {
  if (!ok) std::abort();
}

bool same_line(const RawLine& a, const RawLine& b) { return a.content == b.content && a.ending == b.ending; }

std::vector<RawLine> lines_of(const TallyIni& ini, const std::string& bytes) {
  std::string_view body(bytes);
  body.remove_prefix(ov::repair::byte_order_mark(ini.encoding()).size());
  return ov::repair::split_raw_lines(body, ini.encoding());
}

// `after` is `before` with one line's content changed, or with one line inserted.
bool one_line_edit(const std::vector<RawLine>& before, const std::vector<RawLine>& after) {
  if (after.size() == before.size()) {
    size_t differing = 0;
    for (size_t i = 0; i < before.size(); ++i) {
      if (before[i].ending != after[i].ending) return false;
      differing += before[i].content != after[i].content;
    }
    return differing <= 1;
  }
  if (after.size() != before.size() + 1) return false;
  for (size_t at = 0; at < after.size(); ++at) {
    bool ok = true;
    for (size_t i = 0; i < before.size() && ok; ++i) {
      const RawLine& b = after[i < at ? i : i + 1];
      bool gained_ending = i + 1 == at && before[i].ending.empty() && before[i].content == b.content;
      ok = same_line(before[i], b) || gained_ending;
    }
    if (ok) return true;
  }
  return false;
}

void try_set(const TallyIni& loaded, const std::string& bytes, const char* key, const std::string& value) {
  TallyIni ini = loaded;
  try {
    ini.set(key, value);
  } catch (const IniTextError&) {
    check(ini.bytes() == bytes);
    return;
  }
  std::string edited = ini.bytes();
  check(ov::util::is_valid_utf8(ini.text()));
  check(one_line_edit(lines_of(loaded, bytes), lines_of(loaded, edited)));
  TallyIni reread = TallyIni::from_bytes("tally.ini", edited);
  check(reread.get(key) == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  TallyIni ini = TallyIni::from_bytes("tally.ini", bytes);
  check(ini.bytes() == bytes);
  check(!ini.changed());
  check(ov::util::is_valid_utf8(ini.text()));

  try_set(ini, bytes, "ServerPort", "9001");
  try_set(ini, bytes, "Client Server", "Both");
  try_set(ini, bytes, "User TDL", "Caf\xC3\xA9 \xE2\x82\xAC");
  try_set(ini, bytes, "Absent Key", "\xE0\xA4\x95");

  auto tdl = ini.get_all("TDL");
  if (!tdl.empty()) {
    TallyIni removed = ini;
    size_t n = removed.remove("TDL", tdl.front());
    check(n >= 1 && removed.get_all("TDL").size() == tdl.size() - n);
    // Whole lines went, those holding that add-on; every other line stays as it was.
    std::string bom(ov::repair::byte_order_mark(ini.encoding())), expected = bom;
    for (const auto& line : lines_of(ini, bytes)) {
      TallyIni one = TallyIni::from_text("line", ov::repair::decode_text(line.content, ini.encoding()));
      if (one.remove("TDL", tdl.front()) == 0) expected += line.content + line.ending;
    }
    check(removed.bytes() == expected);
  }
  return 0;
}
