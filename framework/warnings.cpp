/*
 * Delivers warnings through one atomic function pointer, null until a symbol lookup fills it;
 * while it is null they go to standard error.
 */
#include "framework/warnings.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>

#include "interface/plugin_interface.h"

namespace Pellix {

namespace {
std::atomic<WarningSinkFunc> warningSink{nullptr};
}  // namespace

void connectWarningSink() {
    // A failed lookup stores null, which keeps warn on its standard error path.
    warningSink.store(reinterpret_cast<WarningSinkFunc>(::dlsym(RTLD_DEFAULT, kWarningSinkName)),
                      std::memory_order_release);
}

void warn(const std::string& text) {
    if (const WarningSinkFunc sink = warningSink.load(std::memory_order_acquire)) {
        // The sink gets the bare text, without the prefix and newline added below.
        sink(text.c_str());
        return;
    }
    // One write per message keeps lines from different threads whole.
    const std::string line = "warning: " + text + "\n";
    ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
    (void)ignored;
}

}  // namespace Pellix
