// A finding of a check: a result that is wrong although nothing crashed. The fuzz targets turn it
// into an abort that libFuzzer records with its input; the regression tests into a test failure.
#pragma once

#include <stdexcept>
#include <string>

namespace PellixFuzz {

class Finding : public std::runtime_error {
public:
    explicit Finding(const std::string& what) : std::runtime_error(what) {}
};

// Throws a Finding with the printf-formatted message.
[[noreturn]] void finding(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace PellixFuzz
