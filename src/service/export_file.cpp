#include "service/export_file.h"

#include <array>
#include <system_error>

#include "platform/durable_file.h"
#include "platform/environment.h"
#include "platform/random.h"
#include "service/statement_workbook.h"
#include "service/workbook.h"
#include "util/path_text.h"
#include "util/base64.h"
#include "util/text.h"

namespace ov::service {
namespace {

// How many " (n)" names are tried before giving up.
constexpr int MAX_NAME_TRIES = 1000;

constexpr std::array<std::string_view, 22> RESERVED_NAMES = {
    "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
    "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};

bool ascii_alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool ends_with_xlsx(const std::string& name) {
  return name.size() >= 5 && util::to_lower_ascii(std::string_view(name).substr(name.size() - 5)) == ".xlsx";
}

// "March.xlsx" -> "March (n).xlsx".
std::string numbered(const std::string& name, int n) {
  if (n == 0) return name;
  const std::string stem = name.substr(0, name.size() - 5), extension = name.substr(name.size() - 5);
  return stem + " (" + std::to_string(n) + ")" + extension;
}

// Names are UTF-8 on every system; a plain narrow path would read them in the local code page
// on Windows.
std::filesystem::path utf8_path(const std::string& name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

ExportOutcome failed(ExportOutcome::Kind kind, std::string error) {
  ExportOutcome out;
  out.kind = kind;
  out.error = std::move(error);
  return out;
}

// Renames the finished workbook to the first free name. The name or the reason it failed.
std::string place_without_replacing(const std::filesystem::path& temp, const std::filesystem::path& folder,
                                    const std::string& name, std::string& placed) {
  for (int n = 0; n < MAX_NAME_TRIES; ++n) {
    bool exists = false;
    std::string failure;
    const std::string candidate = numbered(name, n);
    if (platform::rename_without_replacing(temp, folder / utf8_path(candidate), exists, failure)) {
      placed = candidate;
      return "";
    }
    if (!exists) return failure;
  }
  return "every name like " + name + " is taken";
}

}  // namespace

std::filesystem::path downloads_dir() {
  const std::filesystem::path home = platform::home_folder();
  std::error_code ec;
  if (!home.empty() && std::filesystem::is_directory(home / "Downloads", ec)) return home / "Downloads";
  return home;
}

std::string safe_filename(const std::string& bank, const std::string& stamp) {
  std::string cleaned;
  for (char c : bank.empty() ? std::string("statement") : bank) {
    if (ascii_alnum(c))
      cleaned += c;
    else if (cleaned.empty() || cleaned.back() != '_')
      cleaned += '_';
  }
  size_t first = cleaned.find_first_not_of('_');
  cleaned = first == std::string::npos ? "" : cleaned.substr(first, cleaned.find_last_not_of('_') - first + 1);
  if (cleaned.empty()) cleaned = "statement";
  return "ordovan_" + cleaned + "_" + stamp + ".xlsx";
}

std::string last_name_part(const std::string& name) {
  std::string_view trimmed = util::trim(name);
  size_t cut = trimmed.find_last_of("/\\:");
  return std::string(cut == std::string_view::npos ? trimmed : trimmed.substr(cut + 1));
}

std::optional<std::string> file_name_problem(const std::string& name) {
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return "A file name cannot hold control characters.";
    if (std::string_view("<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos)
      return "A file name cannot hold any of < > : \" | ? *.";
  }
  if (name.ends_with('.') || name.ends_with(' ')) return "A file name cannot end with a dot or a space.";
  std::string base = util::to_lower_ascii(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (std::string_view reserved : RESERVED_NAMES)
    if (base == reserved) return "\"" + name + "\" is a name Windows keeps for a device.";
  return std::nullopt;
}

namespace {

// `name` without its ".xlsx", cut to fit MAX_EXPORT_NAME_BYTES with its extension, at a
// character boundary and without a dot or blank left at the end.
std::string cut_to_fit(const std::string& stem, size_t room) {
  if (stem.size() <= room) return stem;
  size_t end = room;
  while (end > 0 && (static_cast<unsigned char>(stem[end]) & 0xC0) == 0x80) --end;
  std::string cut = stem.substr(0, end);
  while (!cut.empty() && (cut.back() == '.' || cut.back() == ' ')) cut.pop_back();
  return cut;
}

}  // namespace

ExportOutcome nothing_exported() {
  return failed(ExportOutcome::Kind::nothing_to_export, "There is nothing to export.");
}

ExportOutcome export_workbook(const ExportTarget& target, size_t rows, const std::function<void(Workbook&)>& fill) {
  std::string name = last_name_part(target.asked_name);
  if (name.empty()) {
    name = target.made_up_name;
  } else if (auto problem = file_name_problem(name)) {
    return failed(ExportOutcome::Kind::unusable_name, *problem + " Please choose another name.");
  }
  std::string stem = ends_with_xlsx(name) ? name.substr(0, name.size() - 5) : name;
  const std::string extension = ends_with_xlsx(name) ? name.substr(name.size() - 5) : ".xlsx";
  const std::string fitted = cut_to_fit(stem, MAX_EXPORT_NAME_BYTES - extension.size());
  const bool shortened = fitted.size() != stem.size();
  if (fitted.empty()) return failed(ExportOutcome::Kind::unusable_name, "That name cannot be used. Please choose another name.");
  name = fitted + extension;

  const std::filesystem::path temp =
      target.folder / utf8_path("." + name + "." + util::hex_encode(platform::random_bytes(6)) + ".tmp");
  std::string placed, failure;
  try {
    Workbook book(temp);
    fill(book);
    book.save();
    failure = place_without_replacing(temp, target.folder, name, placed);
  } catch (const WorkbookError& e) {
    failure = e.what();
  }
  std::error_code ec;
  std::filesystem::remove(temp, ec);
  if (!failure.empty()) return failed(ExportOutcome::Kind::write_failed, "Could not write the Excel file: " + failure);

  ExportOutcome out;
  out.path = target.folder / utf8_path(placed);
  out.file_name = placed;
  out.rows = rows;
  out.name_shortened = shortened;
  return out;
}

std::string saved_message(const ExportOutcome& outcome, const std::filesystem::path& home) {
  const std::filesystem::path folder = outcome.path.parent_path();
  std::string where;
  if (folder.filename() == "Downloads")
    where = "your Downloads folder";
  else if (!home.empty() && folder == home)
    where = "your home folder (" + util::path_to_utf8(folder) + ")";
  else
    where = util::path_to_utf8(folder);
  std::string message = "Saved " + outcome.file_name + " to " + where + ".";
  if (outcome.name_shortened) message += " The name asked for was too long, so it was shortened.";
  return message;
}

ExportOutcome export_statement(const ExportRequest& request, const std::filesystem::path& folder,
                               const std::string& exported_at, const std::string& stamp) {
  const Json* rows = request.smart_data.is_object() && request.smart_data.contains("rows")
                         ? &request.smart_data["rows"] : nullptr;
  if (!rows || !rows->is_array() || rows->empty())
    return nothing_exported();
  const Json& bank = request.metadata.is_object() ? request.metadata.value("bankName", Json("")) : Json("");
  static const Json no_raw_data{{"headers", Json::array()}, {"rows", Json::array()}};
  const Json& raw = request.raw_data.is_null() ? no_raw_data : request.raw_data;
  return export_workbook({folder, request.file_name, safe_filename(bank.is_string() ? bank.get<std::string>() : "", stamp)},
                         rows->size(), [&](Workbook& book) { write_statement(book, request.smart_data, raw, request.metadata, exported_at); });
}

}  // namespace ov::service
