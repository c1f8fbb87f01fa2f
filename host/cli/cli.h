// The runner's command line: functions, eval, run, snapshot, demo.
#pragma once

namespace PellixHost {

// Runs one command; returns the exit status (0 success, 1 failure, 2 bad command line).
// Nothing escapes: every error becomes a message on standard error.
int runCli(int argc, char** argv);

}  // namespace PellixHost
