// The libFuzzer side of the targets: the module registered on a host environment, and a check's
// Finding turned into an abort, which libFuzzer records as a crash together with its input.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "fuzz/checks/finding.h"
#include "host/core/environment.h"

namespace PellixFuzz {

// Registers the functions of the module linked into the target on env, through the module's
// entry point, as a loaded module registers them. The targets take a fresh environment for
// every input, so that the texts a host keeps for string results do not pile up.
void registerModule(PellixHost::Environment& env);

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
