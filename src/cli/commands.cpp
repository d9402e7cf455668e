#include "cli/commands.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <unistd.h>

#include "answers/import_answer.h"
#include "app/config.h"
#include "app/store.h"
#include "bridge/frame/port_holder.h"
#include "cli/progress_line.h"
#include "cli/statement_file.h"
#include "cli/text_report.h"
#include "jobs/import.h"
#include "jobs/settle.h"
#include "jobs/tally_reach.h"
#include "platform/environment.h"
#include "service/remote_config.h"
#include "tally/tally_client.h"

namespace ov::cli {
namespace {

// How long the command waits for one reply of TallyPrime's, as the window does.
constexpr double TALLY_TIMEOUT_SECONDS = 60.0;

struct Failure {
  int status;
  std::string message;
};

// Everything a command works with: the state (the real one, or a demo's own), TallyPrime as
// this command reaches it, and what holds the bridge's port while the command runs. The
// command is the only user of all of it, so nothing here is shared with another thread.
class Session {
 public:
  Session(const Options& o, app::Environment env, std::shared_ptr<const util::Clock> clock,
          const DemoGatewayMaker& make_demo)
      : env_(std::move(env)), clock_(std::move(clock)) {
    if (o.demo) start_demo(make_demo);
    store_ = open_store(o, env_.state_file(), *clock_);
    tally_port_ = o.tally_port ? *o.tally_port : demo_ ? demo_->port() : store_->tally_port();
    selected_ = o.company.value_or(store_->company());
    if (!o.demo) hold_bridge_port(o.bridge_port.value_or(app::BRIDGE_PORT));
  }
  ~Session() {
    holder_.reset();
    if (store_) (void)store_->compact();  // a clean exit leaves state.json whole
    store_.reset();
    demo_.reset();
    if (!demo_root_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(demo_root_, ec);
    }
  }

  app::Store& store() { return *store_; }
  const app::Environment& environment() const { return env_; }
  const util::Clock& clock() const { return *clock_; }
  // The company chosen for this command; "" for the one in front.
  const std::string& selected() const { return selected_; }
  tally::TallyClient client() const {
    return tally::TallyClient(std::string(app::TALLY_HOST), tally_port_, TALLY_TIMEOUT_SECONDS, selected_, clock_.get());
  }

 private:
  // The state, taken for this command before anything of it is read; `status` only reads, so
  // it may look beside a running copy.
  static std::unique_ptr<app::Store> open_store(const Options& o, const std::filesystem::path& state_file,
                                                const util::Clock& clock) {
    if (o.command == Command::status) return std::make_unique<app::Store>(state_file, app::Store::ReadOnly{});
    const int port = o.demo ? 0 : o.bridge_port.value_or(app::BRIDGE_PORT);
    try {
      return std::make_unique<app::Store>(
          state_file, app::this_process("the command " + std::string(command_name(o.command)), port, clock), clock);
    } catch (const app::StateFolderHeld& held) {
      throw Failure{EXIT_RUNNING, std::string(held.what()) + " Quit it from its tray icon, or use its window, then run this again."};
    }
  }

  // A simulated TallyPrime with the trading company in this process, and a state folder that
  // lives only as long as the command: the real state is never touched.
  void start_demo(const DemoGatewayMaker& make_demo) {
    if (!make_demo) throw Failure{EXIT_USAGE, app::NO_DEMO};
    demo_root_ = std::filesystem::temp_directory_path() /
                 ("ov-cli-demo-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
    std::filesystem::create_directories(demo_root_);
    if (!platform::set_environment_variable("LOCALAPPDATA", demo_root_.string()))
      throw Failure{EXIT_USAGE, "cannot keep the demo apart from the real settings"};
    env_.data_dir = demo_root_ / app::APP_DATA_FOLDER;
    demo_ = make_demo();
  }

  // The desktop program and the bridge hold this port while they run; binding it tells
  // whether one runs, and keeping it bound keeps one from starting until the command ends.
  // Whoever asks there meanwhile is answered at once that a command is running.
  void hold_bridge_port(int port) {
    try {
      holder_ = std::make_unique<bridge::PortHolder>(std::string(app::BRIDGE_HOST), port);
    } catch (const std::exception&) {
      throw Failure{EXIT_RUNNING,
                    "the connector is running on this computer (port " + std::to_string(port) +
                        " is taken). Quit it from its tray icon, or use its window, then run this again."};
    }
  }

  app::Environment env_;
  std::shared_ptr<const util::Clock> clock_;  // the store's and TallyPrime's: outlives both
  std::filesystem::path demo_root_;
  std::unique_ptr<DemoGateway> demo_;
  std::unique_ptr<app::Store> store_;
  int tally_port_ = 0;
  std::string selected_;
  std::unique_ptr<bridge::PortHolder> holder_;
};

// The sign-in the window's import routes ask for applies here too, by the service's current
// configuration (kept in the state as the window keeps it); the demo, like the window's demo,
// needs no sign-in.
void require_sign_in(Session& s, const Options& o) {
  if (o.demo) return;
  const Json config = service::fetch_config(s.environment().api_base);
  static_cast<void>(s.store().set_config(config));
  if (!service::requires_login(config) || !s.store().token().empty()) return;
  throw Failure{EXIT_BLOCKED,
                "Please sign in to the Rovuv Ozuriveva. Sign in from the connector's window, then run this again."};
}

// The check and the import read TallyPrime's lists afresh: the command keeps no cache, so it
// has none to refresh either.
class CommandSurroundings final : public jobs::ImportSurroundings {
 public:
  tally::Outcome<std::vector<tally::LedgerEntry>> ledgers(tally::TallyClient& client) override {
    return client.list_ledgers();
  }
  tally::Outcome<std::vector<tally::VoucherTypeEntry>> voucher_types(tally::TallyClient& client) override {
    return client.list_voucher_types();
  }
  void tally_reached(const tally::TallyClient&, const std::optional<std::string>&) override {}
  void ledgers_changed() override {}
  void books_changed() override {}
};

jobs::ImportInput import_input(const Options& o) {
  try {
    return read_import_input(o);
  } catch (const UnusableFile& unusable) {
    throw Failure{EXIT_USAGE, unusable.what()};
  }
}

int blocked_status(const jobs::ImportOutcome& outcome) { return outcome.reachable ? EXIT_BLOCKED : EXIT_UNREACHABLE; }

void print_json(std::ostream& out, const Json& value) { out << value.dump(2) << "\n"; }

int check(Session& s, const Options& o, std::ostream& out) {
  const jobs::ImportInput input = import_input(o);
  require_sign_in(s, o);
  CommandSurroundings around;
  tally::TallyClient client = s.client();
  const jobs::ImportOutcome outcome = jobs::check_statement(
      {client, s.store(), around, s.clock(), s.environment().data_dir, s.selected()}, input);
  if (o.json) print_json(out, answers::import_answer(outcome));
  else print_check(out, input.rows, outcome);
  return outcome.end == jobs::ImportEnd::blocked ? blocked_status(outcome) : EXIT_DONE;
}

int import(Session& s, const Options& o, std::ostream& out, std::ostream& err, bool terminal) {
  const jobs::ImportInput input = import_input(o);
  require_sign_in(s, o);
  CommandSurroundings around;
  tally::TallyClient client = s.client();
  pipeline::ProgressRecord progress(s.clock());
  jobs::ImportOutcome outcome;
  {
    ProgressLine line(progress, err, terminal);
    outcome = jobs::import_statement(
        {client, s.store(), around, s.clock(), s.environment().data_dir, s.selected(), &progress}, input);
  }
  if (o.json) print_json(out, answers::import_answer(outcome));
  else print_import(out, outcome);
  switch (outcome.end) {
    case jobs::ImportEnd::blocked: return blocked_status(outcome);
    case jobs::ImportEnd::sent: return outcome.send->reconciled ? EXIT_DONE : EXIT_PARTIAL;
    case jobs::ImportEnd::checked:
    case jobs::ImportEnd::nothing_to_send: break;
  }
  return EXIT_DONE;
}

// The settle job's outcome as --json prints it.
Json settle_answer(const jobs::SettleOutcome& outcome) {
  Json answer{{"ok", outcome.reachable && outcome.parked_after == 0}, {"issues", answers::issues_json(outcome.issues)}};
  if (!outcome.reachable) {
    answer["error"] = settle_message(outcome);
    return answer;
  }
  answer["company"] = outcome.company;
  answer["parkedBefore"] = outcome.parked_before;
  answer["parkedAfter"] = outcome.parked_after;
  answer["message"] = settle_message(outcome);
  return answer;
}

int settle(Session& s, const Options& o, std::ostream& out) {
  tally::TallyClient client = s.client();
  const jobs::SettleOutcome outcome = jobs::settle(client, s.store(), s.selected(), s.clock());
  if (o.json) print_json(out, settle_answer(outcome));
  else print_settle(out, outcome);
  if (!outcome.reachable) return EXIT_UNREACHABLE;
  return outcome.parked_after == 0 ? EXIT_DONE : EXIT_PARTIAL;
}

StatusReport status_report(Session& s) {
  tally::TallyClient client = s.client();
  StatusReport report{jobs::reach_tally(client), s.selected(), s.store().path().string(), s.store().save_error(), {}};
  for (const std::string& name : s.store().companies())
    report.companies.push_back({name, s.store().vouchers(name).size(), s.store().imported_keys(name).size(),
                                s.store().pending_imports(name).size()});
  return report;
}

Json status_answer(const StatusReport& report) {
  Json companies = Json::array();
  for (const CompanyRecords& c : report.companies)
    companies.push_back(Json{{"name", c.name}, {"vouchers", c.vouchers}, {"fingerprints", c.fingerprints}, {"parked", c.parked}});
  const jobs::TallyReach& tally = report.tally;
  return Json{{"tally", Json{{"reachable", tally.reachable},
                             {"company", tally.company ? Json(*tally.company) : Json()},
                             {"port", tally.address}}},
              {"selectedCompany", report.selected_company},
              {"stateFile", report.state_file},
              {"storeError", report.store_error},
              {"companies", companies}};
}

int status(Session& s, const Options& o, std::ostream& out) {
  const StatusReport report = status_report(s);
  if (o.json) print_json(out, status_answer(report));
  else print_status(out, report);
  return report.tally.reachable ? EXIT_DONE : EXIT_UNREACHABLE;
}

}  // namespace

int run_command(const Options& o, const app::Environment& env, std::shared_ptr<util::Clock> clock, std::ostream& out,
                std::ostream& err, bool err_is_terminal, const DemoGatewayMaker& make_demo) {
  try {
    Session session(o, env, std::move(clock), make_demo);
    switch (o.command) {
      case Command::check: return check(session, o, out);
      case Command::import: return import(session, o, out, err, err_is_terminal);
      case Command::settle: return settle(session, o, out);
      case Command::status: return status(session, o, out);
    }
    return EXIT_USAGE;
  } catch (const Failure& f) {
    if (o.json) print_json(out, Json{{"ok", false}, {"error", f.message}});
    err << "ordovan-connector: " << f.message << "\n";
    return f.status;
  }
}

int run(int argc, char** argv, const app::Environment& env, std::shared_ptr<util::Clock> clock,
        const DemoGatewayMaker& make_demo) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const Parsed parsed = parse_arguments(args);
  if (!parsed.options) {
    std::cerr << "ordovan-connector: " << parsed.error << "\n";
    const std::string command = !args.empty() && is_command(args[0]) ? args[0] + " " : "";
    std::cerr << "Run 'ordovan-connector " << command << "--help' for help.\n";
    return EXIT_USAGE;
  }
  if (parsed.options->help) {
    std::cout << usage(parsed.options->command);
    return EXIT_DONE;
  }
  return run_command(*parsed.options, env, std::move(clock), std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1,
                     make_demo);
}

}  // namespace ov::cli
