#include "cli/arguments.h"

#include <algorithm>
#include <charconv>

#include "app/config.h"

namespace ov::cli {
namespace {

struct CommandInfo {
  Command command;
  std::string_view name;
  bool takes_statement;
  std::string_view summary;
};

constexpr CommandInfo COMMANDS[] = {
    {Command::check, "check", true, "check a statement against TallyPrime without sending anything"},
    {Command::import, "import", true, "send a statement's new rows to TallyPrime"},
    {Command::settle, "settle", false, "settle what an interrupted send left parked"},
    {Command::status, "status", false, "show TallyPrime's reachability, the company and what is parked"},
};

enum Flag : unsigned { CHECK = 1, IMPORT = 2, SETTLE = 4, STATUS = 8, ALL = 15 };

struct OptionInfo {
  std::string_view name;
  std::string_view value;  // the value's name in the help; empty for a switch
  unsigned commands;
  std::string_view help;
};

constexpr OptionInfo OPTIONS[] = {
    {"--bank-ledger", "NAME", CHECK | IMPORT, "the company's bank ledger the statement belongs to (required)"},
    {"--company", "NAME", CHECK | IMPORT | SETTLE, "the company to work on (default: the one chosen in the window, else the one open in TallyPrime)"},
    {"--create-ledgers", "", CHECK | IMPORT, "create the ledgers the rows need before sending (check: as if they would be)"},
    {"--without-daybook-check", "", IMPORT, "send even when TallyPrime did not answer the duplicate check's Day Book read (rows sent before are still left out)"},
    {"--edits", "FILE", IMPORT, "a JSON object of the review grid's edits, keyed by row index"},
    {"--tally-port", "N", ALL, "TallyPrime's gateway port (default: the saved one, else 9000)"},
    {"--bridge-port", "N", ALL, "the port a running connector listens on (default 8765)"},
    {"--demo", "", ALL, "work against a simulated TallyPrime, in a state of its own"},
    {"--json", "", ALL, "print one JSON object instead of text"},
    {"--help", "", ALL, "print this help"},
};

unsigned flag_of(Command c) {
  switch (c) {
    case Command::check: return CHECK;
    case Command::import: return IMPORT;
    case Command::settle: return SETTLE;
    case Command::status: return STATUS;
  }
  return 0;
}

const CommandInfo* find_command(std::string_view name) {
  for (const auto& c : COMMANDS)
    if (c.name == name) return &c;
  return nullptr;
}

const CommandInfo& info_of(Command command) {
  return *std::find_if(std::begin(COMMANDS), std::end(COMMANDS), [&](const CommandInfo& c) { return c.command == command; });
}

const OptionInfo* find_option(std::string_view name) {
  for (const auto& o : OPTIONS)
    if (o.name == name) return &o;
  return nullptr;
}

std::optional<int> port_number(std::string_view text) {
  int port = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535) return std::nullopt;
  return port;
}

// Stores one option's value; an error message when the value does not fit.
std::string apply(Options& o, std::string_view name, const std::string& value) {
  if (name == "--bank-ledger") o.bank_ledger = value;
  else if (name == "--company") o.company = value;
  else if (name == "--create-ledgers") o.create_ledgers = true;
  else if (name == "--without-daybook-check") o.without_daybook_check = true;
  else if (name == "--edits") o.edits = value;
  else if (name == "--demo") o.demo = true;
  else if (name == "--json") o.json = true;
  else if (name == "--help") o.help = true;
  else if (name == "--tally-port" || name == "--bridge-port") {
    std::optional<int> port = port_number(value);
    if (!port) return std::string(name) + " takes a port number from 1 to 65535, not '" + value + "'";
    (name == "--tally-port" ? o.tally_port : o.bridge_port) = *port;
  }
  return "";
}

Parsed failure(std::string message) { return Parsed{std::nullopt, std::move(message)}; }

}  // namespace

std::string_view command_name(Command command) {
  for (const auto& c : COMMANDS)
    if (c.command == command) return c.name;
  return "";
}

bool is_command(std::string_view word) { return find_command(word) != nullptr; }

Parsed parse_arguments(const std::vector<std::string>& args) {
  if (args.empty()) return failure("no command given");
  const CommandInfo* command = find_command(args[0]);
  if (!command) return failure("'" + args[0] + "' is not a command");
  Options o;
  o.command = command->command;
  std::vector<std::string> positional;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h") {
      o.help = true;
      continue;
    }
    if (arg.rfind("--", 0) != 0 || arg == "--") {
      positional.push_back(arg);
      continue;
    }
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const OptionInfo* option = find_option(name);
    if (!option || !(option->commands & flag_of(o.command)))
      return failure("'" + name + "' is not an option of " + std::string(command->name));
    std::string value;
    if (!option->value.empty()) {
      if (equals != std::string::npos) value = arg.substr(equals + 1);
      else if (i + 1 < args.size()) value = args[++i];
      else return failure(name + " needs a value");
    } else if (equals != std::string::npos) {
      return failure(name + " takes no value");
    }
    if (std::string error = apply(o, name, value); !error.empty()) return failure(error);
  }
  if (o.help) return Parsed{o, ""};
  if (command->takes_statement) {
    if (positional.size() != 1) return failure(std::string(command->name) + " takes one statement file");
    o.statement = positional[0];
    if (o.bank_ledger.empty()) return failure("--bank-ledger is required");
  } else if (!positional.empty()) {
    return failure(std::string(command->name) + " takes no file");
  }
  return Parsed{o, ""};
}

std::string usage(std::optional<Command> command) {
  const std::string program = "ordovan-connector";
  std::string out;
  if (!command) {
    out = "Usage: " + program + " COMMAND [OPTIONS]\n\nCommands:\n";
    for (const auto& c : COMMANDS) {
      std::string name(c.name);
      name.resize(8, ' ');
      out += "  " + name + std::string(c.summary) + "\n";
    }
    out += "\nRun '" + program + " COMMAND --help' for a command's options.\n"
           "Exit status: 0 done, 1 partly sent, 2 wrong usage, 3 blocked, 4 TallyPrime not reachable,\n"
           "5 the connector is running (quit it first).\n";
    return out;
  }
  const CommandInfo& c = info_of(*command);
  out = "Usage: " + program + " " + std::string(c.name) + (c.takes_statement ? " STATEMENT.json" : "") + " [OPTIONS]\n";
  std::string summary(c.summary);
  summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
  out += summary + ".\n\nOptions:\n";
  for (const auto& o : OPTIONS) {
    if (!(o.commands & flag_of(*command))) continue;
    std::string left = std::string(o.name) + (o.value.empty() ? "" : " " + std::string(o.value));
    left.resize(std::max<size_t>(left.size() + 2, 22), ' ');
    out += "  " + left + std::string(o.help) + "\n";
  }
  return out;
}

}  // namespace ov::cli
