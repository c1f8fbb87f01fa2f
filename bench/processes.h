// Running other programs from the benchmarks: the runner, and the programs it is compared with.
#pragma once

#include <string>
#include <vector>

namespace PellixBench {

// Runs a program to its end, standard input and output on /dev/null and standard error into
// `errorPath`, pinned to processor `cpu` unless it is negative. argv[0] without a slash is looked
// up in PATH. True when the program exits with status 0.
bool runProgram(const std::vector<std::string>& argv, const std::string& errorPath = "/dev/null", int cpu = -1);

// The full path of a program found in PATH, or "" when there is none.
std::string findProgram(const std::string& name);

}  // namespace PellixBench
