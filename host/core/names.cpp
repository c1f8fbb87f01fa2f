/*
 * Compares lengths first, then bytes through tolower, which needs the unsigned char cast because
 * negative values other than EOF are undefined.
 */
#include "host/core/names.h"

#include <cctype>

namespace PellixHost {

bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace PellixHost
