#pragma once

#include <functional>
#include <memory>
#include <ostream>

#include "app/config.h"
#include "cli/arguments.h"
#include "util/clock.h"

namespace ov::cli {

// Exit statuses of the command line, the same for every command.
inline constexpr int EXIT_DONE = 0;         // done: could be imported, all sent, all settled
inline constexpr int EXIT_PARTIAL = 1;      // a send or a settle did not finish everything
inline constexpr int EXIT_USAGE = 2;        // the command line or its files could not be used
inline constexpr int EXIT_BLOCKED = 3;      // stopped before anything was written
inline constexpr int EXIT_UNREACHABLE = 4;  // TallyPrime's gateway did not answer
inline constexpr int EXIT_RUNNING = 5;      // a connector is running on this computer

// A simulated TallyPrime for --demo, served while the object lives; the program's main makes it
// (the command line knows no simulator), none in a build without the demo.
class DemoGateway {
 public:
  virtual ~DemoGateway() = default;
  virtual int port() const = 0;
};
using DemoGatewayMaker = std::function<std::unique_ptr<DemoGateway>()>;

// Runs one command with `out` for its answer (text or JSON) and `err` for progress and
// complaints. A connector already running on this computer is refused (EXIT_RUNNING): two
// programs changing the same state file could each drop the other's parked batches. While the
// command runs it holds the bridge's port, so a connector started meanwhile does not start
// serving over it. Returns the exit status.
int run_command(const Options& options, const app::Environment& env, std::shared_ptr<util::Clock> clock,
                std::ostream& out, std::ostream& err, bool err_is_terminal, const DemoGatewayMaker& make_demo = {});

// The whole command line after the program's name: reads it, prints help or complaints, runs.
int run(int argc, char** argv, const app::Environment& env, std::shared_ptr<util::Clock> clock,
        const DemoGatewayMaker& make_demo = {});

}  // namespace ov::cli
