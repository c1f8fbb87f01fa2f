// Diagnostic trace. Messages at or below debugLevel are formatted into a 1024-byte buffer (longer
// ones are cut) and written to standard error, the nearest thing to a debugger output on Unix.
#pragma once

namespace Pellix {

inline constexpr int debugLevel = 3;

void debugLog(int level, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

}  // namespace Pellix
