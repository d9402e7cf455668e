#include "cli/commands.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <unistd.h>

#include "app/config.h"
#include "app/store.h"
#include "bridge/bridge_state.h"
#include "bridge/demo_run.h"
#include "bridge/frame/body_schema.h"
#include "bridge/frame/guards.h"
#include "bridge/frame/port_holder.h"
#include "bridge/routes/import_bodies.h"
#include "bridge/routes/import_job.h"
#include "bridge/routes/statement_review.h"
#include "cli/progress_line.h"
#include "cli/text_report.h"
#include "jobs/import.h"
#include "jobs/settle.h"
#include "pipeline/send.h"
#include "pipeline/send_records.h"
#include "platform/environment.h"
#include "tally/tally_client.h"
#include "util/text.h"

namespace ov::cli {
namespace {

struct Failure {
  int status;
  std::string message;
};

Json read_json_file(const std::filesystem::path& path, const char* what) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure{EXIT_USAGE, std::string("cannot read the ") + what + " " + path.string()};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) throw Failure{EXIT_USAGE, std::string("the ") + what + " " + path.string() + " is not JSON"};
  return value;
}

// A statement file holds Smart Data ({headers, rows}) or a body with a smartData member.
Json read_smart_data(const std::filesystem::path& path) {
  Json file = read_json_file(path, "statement");
  if (file.is_object() && file.contains("smartData")) return file["smartData"];
  return file;
}

// The body /api/import would receive, checked against the same declaration as the route's.
Json import_body(const Options& o, bool dry_run) {
  Json body{{"smartData", read_smart_data(o.statement)},
            {"bankLedger", o.bank_ledger},
            {"autoCreateLedgers", o.create_ledgers},
            {"sendWithoutDayBookCheck", o.without_daybook_check},
            {"dryRun", dry_run}};
  if (o.edits) body["mapping"] = read_json_file(*o.edits, "edits file");
  std::vector<bridge::Problem> problems;
  std::optional<Json> checked = bridge::check_body(body.dump(), bridge::ImportRequest::schema(), problems);
  if (!checked) {
    std::string message = "the statement or edits do not have the expected shape:";
    for (const auto& p : problems) message += "\n  " + p.loc.dump() + ": " + p.msg;
    throw Failure{EXIT_USAGE, message};
  }
  return *checked;
}

// Everything a command works with: the state (the real one, or a demo's own), the bridge's
// state over it, and what holds the bridge's port while the command runs.
class Session {
 public:
  Session(const Options& o, app::Environment env, std::shared_ptr<bridge::Clock> clock, const DemoGatewayMaker& make_demo)
      : env_(std::move(env)) {
    if (o.demo) start_demo(make_demo);
    store_ = open_store(o, env_.state_file());
    bridge::BridgeOptions options;
    options.environment = env_;
    options.clock = std::move(clock);
    if (o.tally_port) options.tally_port = *o.tally_port;
    else if (demo_) options.tally_port = demo_->port();
    state_ = std::make_unique<bridge::BridgeState>(*store_, options);
    state_->set_selected_company(o.company.value_or(store_->company()));
    if (!o.demo) hold_bridge_port(o.bridge_port.value_or(app::BRIDGE_PORT));
  }
  ~Session() {
    holder_.reset();
    state_.reset();
    if (store_) (void)store_->compact();  // a clean exit leaves state.json whole
    store_.reset();
    demo_.reset();
    if (!demo_root_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(demo_root_, ec);
    }
  }

  bridge::BridgeState& state() { return *state_; }
  app::Store& store() { return *store_; }

 private:
  // The state, taken for this command before anything of it is read; `status` only reads, so
  // it may look beside a running copy.
  static std::unique_ptr<app::Store> open_store(const Options& o, const std::filesystem::path& state_file) {
    if (o.command == Command::status) return std::make_unique<app::Store>(state_file, app::Store::ReadOnly{});
    const int port = o.demo ? 0 : o.bridge_port.value_or(app::BRIDGE_PORT);
    try {
      return std::make_unique<app::Store>(state_file,
                                          app::this_process("the command " + std::string(command_name(o.command)), port));
    } catch (const app::StateFolderHeld& held) {
      throw Failure{EXIT_RUNNING, std::string(held.what()) + " Quit it from its tray icon, or use its window, then run this again."};
    }
  }

  // A simulated TallyPrime with the trading company in this process, and a state folder that
  // lives only as long as the command: the real state is never touched.
  void start_demo(const DemoGatewayMaker& make_demo) {
    if (!make_demo) throw Failure{EXIT_USAGE, bridge::NO_DEMO};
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
  std::filesystem::path demo_root_;
  std::unique_ptr<DemoGateway> demo_;
  std::unique_ptr<app::Store> store_;
  std::unique_ptr<bridge::BridgeState> state_;
  std::unique_ptr<bridge::PortHolder> holder_;
};

// The sign-in guard of the window's import routes applies here too; the demo, like the
// window's demo, needs no sign-in.
void require_sign_in(bridge::BridgeState& state, const Options& o) {
  if (o.demo) return;
  if (std::optional<bridge::Reply> refusal = bridge::access_error(state)) {
    std::string message = "Please sign in to the Rovuv Ozuriveva.";
    throw Failure{EXIT_BLOCKED, message + " Sign in from the connector's window, then run this again."};
  }
}

int blocked_status(const jobs::ImportOutcome& outcome) { return outcome.reachable ? EXIT_BLOCKED : EXIT_UNREACHABLE; }

void print_json(std::ostream& out, const Json& value) { out << value.dump(2) << "\n"; }

// What the check and the import run with: TallyPrime and the records of this command's state.
// The caller holds the busy lock while the job runs.
struct ImportRun {
  explicit ImportRun(bridge::BridgeState& state)
      : around(state), client(state.client()), context{client, state.store(), around, state.selected_company()} {}
  bridge::BridgeSurroundings around;
  tally::TallyClient client;
  jobs::ImportContext context;
};

int check(Session& s, const Options& o, std::ostream& out) {
  const Json body = import_body(o, true);
  require_sign_in(s.state(), o);
  const bridge::ImportRequest request = bridge::ImportRequest::read(body);
  const jobs::ImportInput input = bridge::import_input(request);
  Json grid;
  jobs::ImportOutcome outcome;
  {
    std::lock_guard<bridge::BusyLock> lock(s.state().busy());
    grid = bridge::prepare_statement(s.state(), request.statement, [](const std::function<void()>& work) { work(); });
    ImportRun run(s.state());
    outcome = jobs::check_statement(run.context, input);
  }
  const Json checked = bridge::import_answer(outcome);
  if (o.json) {
    Json answer = checked;
    answer["review"] = grid;
    print_json(out, answer);
  } else {
    print_check(out, grid, checked);
  }
  return outcome.end == jobs::ImportEnd::blocked ? blocked_status(outcome) : EXIT_DONE;
}

int import(Session& s, const Options& o, std::ostream& out, std::ostream& err, bool terminal) {
  const Json body = import_body(o, false);
  require_sign_in(s.state(), o);
  const jobs::ImportInput input = bridge::import_input(bridge::ImportRequest::read(body));
  jobs::ImportOutcome outcome;
  {
    std::lock_guard<bridge::BusyLock> lock(s.state().busy());
    ProgressLine progress(err, terminal);
    ImportRun run(s.state());
    outcome = jobs::import_statement(run.context, input);
  }
  const Json answer = bridge::import_answer(outcome);
  if (o.json) print_json(out, answer);
  else print_import(out, answer);
  switch (outcome.end) {
    case jobs::ImportEnd::blocked: return blocked_status(outcome);
    case jobs::ImportEnd::sent: return outcome.send->reconciled ? EXIT_DONE : EXIT_PARTIAL;
    case jobs::ImportEnd::checked:
    case jobs::ImportEnd::nothing_to_send: break;
  }
  return EXIT_DONE;
}

// The settle job's outcome as the command prints it.
Json settle_answer(const jobs::SettleOutcome& outcome) {
  Json answer{{"ok", outcome.reachable && outcome.parked_after == 0}, {"issues", Json::array()}};
  for (const auto& issue : outcome.issues) answer["issues"].push_back(issue.to_json());
  if (!outcome.reachable) {
    answer["error"] = "Tally could not be used.";
    return answer;
  }
  const size_t before = outcome.parked_before, after = outcome.parked_after;
  answer["company"] = outcome.company;
  answer["parkedBefore"] = before;
  answer["parkedAfter"] = after;
  answer["message"] = before == 0 ? std::string("Nothing was parked: nothing to settle.")
                      : after == 0 ? "Settled " + util::count_of(before, "parked voucher", "parked vouchers") + "."
                                   : std::to_string(after) + " of " +
                                         util::count_of(before, "parked voucher", "parked vouchers") +
                                         " could not be settled yet.";
  return answer;
}

int settle(Session& s, const Options& o, std::ostream& out) {
  bridge::BridgeState& state = s.state();
  jobs::SettleOutcome outcome;
  {
    std::lock_guard<bridge::BusyLock> lock(state.busy());
    tally::TallyClient client = state.client();
    outcome = jobs::settle(client, s.store(), state.selected_company());
  }
  const Json answer = settle_answer(outcome);
  if (o.json) print_json(out, answer);
  else print_settle(out, answer);
  if (!outcome.reachable) return EXIT_UNREACHABLE;
  return outcome.parked_after == 0 ? EXIT_DONE : EXIT_PARTIAL;
}

Json company_json(app::Store& store, const std::string& company) {
  return Json{{"name", company},
              {"vouchers", store.vouchers(company).size()},
              {"fingerprints", store.imported_keys(company).size()},
              {"parked", store.pending_imports(company).size()}};
}

int status(Session& s, const Options& o, std::ostream& out) {
  bridge::BridgeState& state = s.state();
  bridge::TallyStatus tally;
  {
    std::lock_guard<bridge::BusyLock> lock(state.busy());
    tally = state.tally_state(true);
  }
  Json companies = Json::array();
  for (const std::string& name : s.store().companies()) companies.push_back(company_json(s.store(), name));
  const Json answer{{"tally", tally.to_json()},
                    {"selectedCompany", state.selected_company()},
                    {"stateFile", s.store().path().string()},
                    {"storeError", s.store().save_error()},
                    {"companies", companies}};
  if (o.json) print_json(out, answer);
  else print_status(out, answer);
  return tally.reachable ? EXIT_DONE : EXIT_UNREACHABLE;
}

}  // namespace

int run_command(const Options& o, const app::Environment& env, std::shared_ptr<bridge::Clock> clock, std::ostream& out,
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

int run(int argc, char** argv, const app::Environment& env, std::shared_ptr<bridge::Clock> clock,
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
