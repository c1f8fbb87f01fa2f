// The libFuzzer side of the targets: the module registered on a host environment, and a check's
// Finding turned into an abort, which libFuzzer records as a crash together with its input.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "fuzz/checks/finding.h"
#include "host/environment.h"

namespace PellixFuzz {

// An environment holding the functions of the module linked into the target, registered once
// through the module's entry point as a loaded module would register them.
PellixHost::Environment& moduleEnvironment();

template <class Check>
int runCheck(Check check) {
    try {
        check();
    } catch (const Finding& f) {
        std::fprintf(stderr, "FINDING: %s\n", f.what());
        std::abort();
    }
    return 0;
}

}  // namespace PellixFuzz
