/*
 * Asks the running program for its feature bits and keeps them in an atomic for later queries from
 * any thread; without the exported function, or before the lookup, they are 0.
 */
#include "framework/host_features.h"

#include <dlfcn.h>

#include <atomic>

#include "interface/plugin_interface.h"

namespace Pellix {

namespace {
std::atomic<unsigned> hostFeatures{0};
}  // namespace

void connectHostFeatures() {
    const auto announce = reinterpret_cast<HostFeaturesFunc>(::dlsym(RTLD_DEFAULT, kHostFeaturesName));
    hostFeatures.store(announce ? announce() : 0u, std::memory_order_release);
}

bool hostTakesDeepSamples() { return (hostFeatures.load(std::memory_order_acquire) & HOST_DEEP_SAMPLES) != 0; }

}  // namespace Pellix
