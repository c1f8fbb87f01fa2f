/*
 * Formats a message into a fixed buffer, cutting it after 2047 characters, and throws it.
 */
#include "fuzz/checks/finding.h"

#include <cstdarg>
#include <cstdio>

namespace PellixFuzz {

void finding(const char* format, ...) {
    char buffer[2048];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    throw Finding(buffer);
}

}  // namespace PellixFuzz
