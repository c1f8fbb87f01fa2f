// Diagnostic trace. Messages at or below debugLevel are formatted into a 1024-byte buffer (longer
// ones are cut) and handed to the host's trace sink when it offers one (see kTraceSinkName), or
// else written to standard error, the nearest thing to a debugger output on Unix.
#pragma once

namespace Pellix {

inline constexpr int debugLevel = 3;

void debugLog(int level, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Looks for the host's trace sink in the running program; called once when the module loads.
void connectTraceSink();

}  // namespace Pellix
