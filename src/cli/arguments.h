#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::cli {

enum class Command { check, import, settle, status };

// What one command line asks for. Paths and names as typed; nothing is read yet.
struct Options {
  Command command = Command::status;
  std::filesystem::path statement;           // check, import
  std::string bank_ledger;                   // check, import
  std::optional<std::string> company;        // the company instead of the saved selection
  bool create_ledgers = false;               // import: create the ledgers the rows need
  bool without_daybook_check = false;        // import: send although TallyPrime's Day Book gave no answer
  std::optional<std::filesystem::path> edits;  // import: the review grid's edits, by row index
  std::optional<int> tally_port;             // TallyPrime's gateway port instead of the saved one
  std::optional<int> bridge_port;            // the port a running connector would hold
  bool demo = false;                         // against a simulated TallyPrime in this process
  bool json = false;                         // one JSON object on standard output
  bool help = false;
};

// The outcome of reading a command line: options, or a message saying what is wrong.
struct Parsed {
  std::optional<Options> options;
  std::string error;
};

// The command's word on the command line ("import").
std::string_view command_name(Command command);

// Whether `word` (the program's first argument) names a command of the command line.
bool is_command(std::string_view word);

// Reads the arguments after the program's name; the first is the command.
Parsed parse_arguments(const std::vector<std::string>& args);

// The help text of one command, or of the command line as a whole.
std::string usage(std::optional<Command> command = std::nullopt);

}  // namespace ov::cli
