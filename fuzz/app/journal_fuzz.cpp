// Any bytes as the journal of a small state.json: loading never fails and never loses bytes
// (a journal that does not replay whole is kept aside exactly), what loads compacts and loads
// again as the same file, and a change made then survives a restart. The first input byte picks how the rest is used: raw, as the
// journal after its header, or split at 0xFF into texts framed as whole entries, so that the
// reader of changes gets arbitrary text behind valid checksums.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "app/journal.h"
#include "app/store.h"
#include "fuzz_files.h"

namespace {

using ov::fuzz::check;
using ov::fuzz::folder;
using ov::fuzz::read_all;

constexpr std::string_view kState =
    R"({"token": "", "user": null, "config": null, "company": "Acme", "imported": {"Acme": {"f1": "t1", "f2": "t2"}}, )"
    R"("vouchers": {"Acme": [{"remoteId": "v1", "amount": 100.0}, {"remoteId": "v2"}]}, "pending": {"_": [{"remoteId": "p1"}]}})";

void write_all(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string journal_of(std::string_view input) {
  std::string journal = ov::app::journal_header(ov::app::journal_base_of(kState));
  if (input.empty()) return journal;
  const unsigned char mode = static_cast<unsigned char>(input[0]);
  input.remove_prefix(1);
  if (mode % 2 == 0) return journal + std::string(input);
  for (size_t at = 0; at <= input.size();) {
    size_t end = input.find('\xFF', at);
    if (end == std::string_view::npos) end = input.size();
    journal += ov::app::journal_entry(ov::app::EntryKind::change, input.substr(at, end - at));
    at = end + 1;
  }
  return journal;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = folder() / "state.json";
  for (const auto& entry : std::filesystem::directory_iterator(folder())) std::filesystem::remove_all(entry.path());
  const std::string journal = journal_of(std::string_view(reinterpret_cast<const char*>(data), size));
  write_all(file, kState);
  write_all(folder() / "state.journal", journal);

  std::string first;
  {
    ov::app::Store store(file);
    check(store.compact() && store.save_error().empty(), "a loaded state failed to compact");
    first = read_all(file);
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder()))
    if (entry.path().filename().string().starts_with("state.journal.damaged-"))
      check(read_all(entry.path()) == journal, "the journal kept aside differs");
  {
    ov::app::Store again(file);
    check(again.compact().ok(), "the state failed to compact again");
    check(read_all(file) == first, "a loaded state saved and loaded again changed");
    check(again.set_tally_port(9001).ok(), "a change failed");
  }
  check(ov::app::Store(file).tally_port() == 9001, "a change was lost");
  return 0;
}
