// Any bytes as state.json: loading never fails, the next save writes a valid one-line ASCII
// JSON object (first moving bytes that did not read whole aside, unchanged), and saving what
// that file loads writes the same text again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/store.h"
#include "fuzz_files.h"

namespace {

using ov::fuzz::check;
using ov::fuzz::folder;
using ov::fuzz::read_all;

std::string save_what_loads(const std::filesystem::path& file) {
  ov::app::Store store(file);
  check(store.rewrite_file().ok(), "a loaded state failed to save");
  return read_all(file);
}

// The saved state without the time of the save it records (its journal's start), which two saves
// a second apart write differently.
nlohmann::json without_save_time(const std::string& saved) {
  nlohmann::json state = nlohmann::json::parse(saved);
  if (state.contains("journal") && state["journal"].is_object()) state["journal"].erase("since");
  return state;
}

// The copies of damaged state files in the folder.
std::vector<std::filesystem::path> damaged_copies() {
  std::vector<std::filesystem::path> out;
  for (const auto& entry : std::filesystem::directory_iterator(folder()))
    if (entry.path().filename().string().starts_with("state.json.damaged-")) out.push_back(entry.path());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = folder() / "state.json";
  std::filesystem::remove(folder() / "state.journal");  // the bytes alone, as an older version leaves them
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));

  for (const auto& copy : damaged_copies()) std::filesystem::remove(copy);
  const std::string first = save_what_loads(file);
  // Bytes that did not read whole are never lost: they are kept, exactly, beside the new file.
  const auto copies = damaged_copies();
  check(copies.size() <= 1, "more than one damaged copy");
  if (!copies.empty())
    check(read_all(copies[0]) == std::string(reinterpret_cast<const char*>(data), size), "the damaged copy differs");
  for (unsigned char c : first) check(c >= 0x20 && c < 0x7F, "the saved file is not one line of printable ASCII");
  check(nlohmann::json::accept(first), "the saved file is not JSON");
  check(nlohmann::json::parse(first).is_object(), "the saved file is not an object");
  check(!std::filesystem::exists(folder() / "state.json.tmp"), "a temporary file was left behind");

  check(without_save_time(save_what_loads(file)) == without_save_time(first), "saving what the saved file loads changed it");
  check(damaged_copies().size() == copies.size(), "a whole file was moved aside");
  return 0;
}
