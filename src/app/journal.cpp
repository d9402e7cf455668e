/*
 * Builds the journal's bytes and reads them back; it works on memory alone and opens no files. The
 * writers return a header or one framed entry as a string, and the scan walks the same layout,
 * stopping at the first entry that does not hold. The base, a length and checksum of state.json,
 * ties a journal to the exact text it follows. Header, entries and base share one CRC-32 routine,
 * so a change to it makes existing journals unreadable.
 */
#include "app/journal.h"

#include <zlib.h>

#include <array>
#include <charconv>
#include <future>
#include <system_error>

namespace ov::app {
namespace {

constexpr std::string_view kMagic = "OVJRNL01";
// Far beyond any one change (a whole company's records is a few MB); a larger length is damage.
constexpr uint32_t kMaxBody = 256u << 20;

// Passing an earlier result as crc continues it: the checksum of "ab" equals that of "b" started
// from that of "a".
uint32_t crc_of(std::string_view bytes, uint32_t crc = 0) {
  // zlib takes the length as uInt; the journal's pieces are far below 4 GB, state.json too,
  // but it is fed in slices all the same.
  while (!bytes.empty()) {
    const size_t n = bytes.size() < (1u << 30) ? bytes.size() : (1u << 30);
    crc = static_cast<uint32_t>(::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(n)));
    bytes.remove_prefix(n);
  }
  return crc;
}

// Lowest byte first: 0x0102 in 4 bytes is written 02 01 00 00.
void put_le(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The caller makes sure that at + bytes lies within the input. The unsigned cast keeps bytes from
// 0x80 up from being sign-extended over the rest.
uint64_t get_le(std::string_view in, size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(in[at + size_t(i)]);
  return v;
}

bool known_kind(char c) { return c == char(EntryKind::change) || c == char(EntryKind::compacted); }

// A state.json at the caps is about 11 MB, checked at every load and compaction: its checksum
// is taken in slices side by side and the slices' checksums joined.
uint32_t crc_of_large(std::string_view text) {
  constexpr size_t kSlices = 4, kSmall = 1u << 20;
  if (text.size() < kSmall) return crc_of(text);
  const size_t slice = text.size() / kSlices;
  std::array<std::future<uint32_t>, kSlices - 1> rest;
  try {
    for (size_t i = 1; i < kSlices; ++i) {
      // The last slice takes the remainder: 1,048,579 bytes split into three of 262,144 and one of
      // 262,147.
      const std::string_view part = text.substr(i * slice, i + 1 < kSlices ? slice : std::string_view::npos);
      rest[i - 1] = std::async(std::launch::async, [part] { return crc_of(part); });
    }
  } catch (const std::system_error&) {
    return crc_of(text);  // no thread to be had: in one go
  }
  // The calling thread does the first slice while the others run.
  uint32_t crc = crc_of(text.substr(0, slice));
  for (size_t i = 1; i < kSlices; ++i) {
    const size_t length = i + 1 < kSlices ? slice : text.size() - i * slice;
    // Combining needs the length of the right-hand piece and must go left to right.
    crc = static_cast<uint32_t>(::crc32_combine(crc, rest[i - 1].get(), static_cast<z_off_t>(length)));
  }
  return crc;
}

}  // namespace

JournalBase journal_base_of(std::string_view text) { return {text.size(), crc_of_large(text)}; }

std::string journal_header(const JournalBase& base) {
  std::string out(kMagic);
  put_le(out, base.size, 8);
  put_le(out, base.crc, 4);
  // The checksum is computed before put_le appends, so it covers just the first twenty bytes.
  put_le(out, crc_of(out), 4);
  return out;
}

std::string journal_entry(EntryKind kind, std::string_view text) {
  std::string out;
  out.reserve(JOURNAL_FRAME_SIZE + 1 + text.size());
  // The length includes the kind byte: the text "abc" is stored with length 4, in 12 bytes
  // altogether.
  put_le(out, text.size() + 1, 4);
  out.append(4, '\0');
  out.push_back(static_cast<char>(kind));
  out.append(text);
  // Skips the four placeholder bytes, which are filled in afterwards.
  uint32_t crc = crc_of(std::string_view(out).substr(8), crc_of(std::string_view(out).substr(0, 4)));
  for (int i = 0; i < 4; ++i) out[size_t(4 + i)] = static_cast<char>((crc >> (8 * i)) & 0xFF);
  return out;
}

std::string compacted_text(const JournalBase& base) { return std::to_string(base.size) + " " + std::to_string(base.crc); }

std::optional<JournalBase> compacted_base(std::string_view text) {
  JournalBase base;
  const char* end = text.data() + text.size();
  auto r = std::from_chars(text.data(), end, base.size);
  // from_chars skips no spaces and reports overflow, so "12 34" is read while "12  34", " 12 34"
  // and "12 34x" are refused.
  if (r.ec != std::errc() || r.ptr == end || *r.ptr != ' ') return std::nullopt;
  auto c = std::from_chars(r.ptr + 1, end, base.crc);
  if (c.ec != std::errc() || c.ptr != end) return std::nullopt;
  return base;
}

JournalScan scan_journal(std::string_view bytes) {
  JournalScan scan;
  scan.scanned_size = bytes.size();
  // The size test comes first because the checksum read reaches byte 23.
  if (bytes.size() < JOURNAL_HEADER_SIZE || bytes.substr(0, kMagic.size()) != kMagic ||
      get_le(bytes, 20, 4) != crc_of(bytes.substr(0, 20)))
    return scan;
  scan.base = JournalBase{get_le(bytes, 8, 8), static_cast<uint32_t>(get_le(bytes, 16, 4))};
  size_t at = JOURNAL_HEADER_SIZE;
  scan.whole_size = at;
  while (bytes.size() - at >= JOURNAL_FRAME_SIZE) {
    const uint64_t length = get_le(bytes, at, 4);
    // A zero length has no kind byte, and a tail of zeros stops here. Comparing with the bytes
    // left avoids adding an untested length to the position.
    if (length == 0 || length > kMaxBody || length > bytes.size() - at - JOURNAL_FRAME_SIZE) break;
    const std::string_view body = bytes.substr(at + JOURNAL_FRAME_SIZE, size_t(length));
    if (get_le(bytes, at + 4, 4) != crc_of(body, crc_of(bytes.substr(at, 4))) || !known_kind(body[0])) break;
    scan.entries.push_back({EntryKind(body[0]), body.substr(1)});
    at += JOURNAL_FRAME_SIZE + size_t(length);
    // Moves only past an accepted entry, so it marks where the good bytes end.
    scan.whole_size = at;
  }
  return scan;
}

}  // namespace ov::app
