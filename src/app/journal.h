#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::app {

// The journal beside state.json: the changes made since state.json was last written whole.
//
//   header  "OVJRNL01", the length of the state.json it follows (8 bytes), that file's CRC-32
//           (4 bytes), the CRC-32 of the twenty bytes before (4 bytes)
//   entry   the length of its body (4 bytes), the CRC-32 of the length and the body (4 bytes),
//           the body: one kind byte, then the text
//
// Numbers are little-endian. An entry counts only once it is whole and its checksum holds;
// the first one that is not ends the journal there.

// Which state.json a journal follows: its length and checksum.
struct JournalBase {
  uint64_t size = 0;
  uint32_t crc = 0;
  bool operator==(const JournalBase&) const = default;
};

enum class EntryKind : char {
  change = 'C',  // a change of the state, as written by write_changes()
  compacted = 'F',  // compacted into the state.json its text names (its JournalBase as "size crc")
};

// The base of `text` as state.json.
JournalBase journal_base_of(std::string_view text);

// A journal's first bytes, for a state.json with `base`.
std::string journal_header(const JournalBase& base);
// One framed entry.
std::string journal_entry(EntryKind kind, std::string_view text);
// The body of a folded entry, and the base it names (none when the text is not one).
std::string compacted_text(const JournalBase& base);
std::optional<JournalBase> compacted_base(std::string_view text);

inline constexpr size_t JOURNAL_HEADER_SIZE = 24;
inline constexpr size_t JOURNAL_FRAME_SIZE = 8;  // the length and checksum before each body

// What a journal's bytes hold. The views point into the bytes scanned.
struct JournalScan {
  std::optional<JournalBase> base;  // none when the header is missing or damaged
  struct Entry {
    EntryKind kind;
    std::string_view text;
  };
  std::vector<Entry> entries;  // the whole entries, in order
  size_t whole_size = 0;       // the bytes up to the end of the last whole entry
  // Bytes after `whole_size`: an entry cut short, one failing its checksum, zeros.
  bool damaged() const { return whole_size < scanned_size; }
  size_t scanned_size = 0;
};

// Reads a journal; never throws, whatever the bytes.
JournalScan scan_journal(std::string_view bytes);

}  // namespace ov::app
