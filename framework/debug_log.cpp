#include "framework/debug_log.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "interface/plugin_interface.h"

namespace Pellix {

namespace {
std::atomic<TraceSinkFunc> traceSink{nullptr};
}  // namespace

void connectTraceSink() {
    traceSink.store(reinterpret_cast<TraceSinkFunc>(::dlsym(RTLD_DEFAULT, kTraceSinkName)), std::memory_order_release);
}

void debugLog(int level, const char* format, ...) {
    if (level > debugLevel) return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    if (const TraceSinkFunc sink = traceSink.load(std::memory_order_acquire)) {
        sink(level, buffer);
        return;
    }
    size_t len = std::strlen(buffer);
    // A terminal needs line ends that a debugger output does not: end every message with one.
    if (len == sizeof buffer - 1) buffer[len - 1] = '\n';
    else if (len == 0 || buffer[len - 1] != '\n') buffer[len++] = '\n';
    // One write per message keeps lines from different threads whole.
    ssize_t ignored = ::write(STDERR_FILENO, buffer, len);
    (void)ignored;
}

}  // namespace Pellix
