/*
 * Settles how many bytes a run's frames may take, either from the system or from a size given as
 * text, and words byte counts for messages. The default starts from physical memory, lowers it to
 * any smaller control group limit and halves the result. A given size is split into a number and a
 * binary unit, and bad text or a size out of range is refused with a HostError.
 */
#include "host/run/memory_budget.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "host/core/host_error.h"

namespace PellixHost {

namespace {

// A number of bytes in the first line of a file (cgroup limits); 0 when absent or "max".
size_t numberInFile(const char* path) {
    std::ifstream in(path);
    std::string word;
    // The digit test also turns away a negative number, which strtoull would wrap into a huge one.
    if (!(in >> word) || word.empty() || !std::isdigit(static_cast<unsigned char>(word[0]))) return 0;
    return static_cast<size_t>(std::strtoull(word.c_str(), nullptr, 10));
}

}  // namespace

size_t defaultMemoryBudget() {
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf gives -1 when it cannot tell; 0 then stands for unknown, and any limit found below
    // replaces it.
    size_t usable = pages > 0 && pageSize > 0 ? static_cast<size_t>(pages) * static_cast<size_t>(pageSize) : 0;
    for (const char* limit : {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
        const size_t bytes = numberInFile(limit);
        if (bytes > 0 && (usable == 0 || bytes < usable)) usable = bytes;
    }
    // A 16 GiB machine with a 6 GiB limit gives 3 GiB; when nothing is known, the budget is 4 GiB.
    return usable ? usable / 2 : size_t(4) << 30;
}

size_t parseMemorySize(const std::string& text) {
    const std::string usage = "--memory needs a size such as 2G, 512M or 1.5GiB, not '" + text + "'";
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod also accepts "inf" and "nan", hence the isfinite test.
    if (text.empty() || end == text.c_str() || !std::isfinite(value) || value <= 0) throw HostError(usage);
    std::string unit(end);
    for (char& c : unit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Peels "GIB" to "GI" and then to "G". A lone "B" stays and is refused below.
    if (unit.size() > 1 && unit.back() == 'B') unit.pop_back();
    if (unit.size() > 1 && unit.back() == 'I') unit.pop_back();
    static const std::string kUnits = "KMGT";
    double bytes = value;
    if (!unit.empty()) {
        const size_t power = kUnits.find(unit);
        // The length test matters because find would also match a run of letters such as "KM".
        if (unit.size() != 1 || power == std::string::npos) throw HostError(usage);
        // For "1.5G" the power is 2, so 1.5 is scaled by 2^30 to 1610612736.
        bytes = std::ldexp(value, 10 * static_cast<int>(power + 1));
    }
    // Checked while still a double, since converting a value that size_t cannot hold is undefined.
    if (bytes < (1 << 20) || bytes > 1e18)
        throw HostError("--memory needs at least 1M and less than an exabyte, not '" + text + "'");
    return static_cast<size_t>(bytes);
}

std::string describeBytes(size_t bytes) {
    char text[32];
    if (bytes >= (size_t(1) << 30)) std::snprintf(text, sizeof text, "%.1f GiB", std::ldexp(double(bytes), -30));
    else std::snprintf(text, sizeof text, "%.0f MiB", std::ldexp(double(bytes), -20));
    return text;
}

}  // namespace PellixHost
