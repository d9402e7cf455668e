#pragma once

namespace ov::bridge {

// The program's command line until the desktop shell takes over its default:
//   --serve    the bridge alone in the foreground on BRIDGE_HOST:BRIDGE_PORT (--port N: on
//              port N instead), logging each
//              request; prints the window's address with the per-run key once on standard
//              output so a developer can open the UI in a browser (the key is never logged)
//   --demo     the same against a simulated TallyPrime and service in this process, with
//              state kept apart from the real one (see demo.h); --port N picks the port
//   --version  the name and version
//   --help     this list
// Returns the process's exit code.
int launch(int argc, char** argv);

}  // namespace ov::bridge
