#include "host/cpu_features.h"

#include <sstream>
#include <utility>

#include "host/host_error.h"
#include "host/plugin_interface.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace PellixHost {

long detectCpuFlags() {
    long flags = 0;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a, b, c, d;
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        if (d & (1u << 23)) flags |= CPUF_MMX;
        if (d & (1u << 25)) flags |= CPUF_INTEGER_SSE;  // SSE brings the integer extensions
        if (d & (1u << 26)) flags |= CPUF_SSE2;
    }
    if (__get_cpuid(0x80000001u, &a, &b, &c, &d)) {
        if (d & (1u << 22)) flags |= CPUF_INTEGER_SSE;  // AMD's MMX extensions
        if (d & (1u << 31)) flags |= CPUF_3DNOW;
        if (d & (1u << 30)) flags |= CPUF_3DNOW_EXT;
    }
#endif
    return flags;
}

long parseCpuList(const std::string& list) {
    if (list == "native") return detectCpuFlags();
    if (list == "none") return 0;
    static const std::pair<const char*, long> kNames[] = {
        {"mmx", CPUF_MMX}, {"isse", CPUF_INTEGER_SSE}, {"sse2", CPUF_SSE2},
        {"3dnow", CPUF_3DNOW}, {"3dnowext", CPUF_3DNOW_EXT},
    };
    long flags = 0;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        bool known = false;
        for (const auto& [name, bit] : kNames)
            if (item == name) { flags |= bit; known = true; }
        if (!known)
            throw HostError("unknown processor feature '" + item +
                            "' (use native, none, or a comma list of mmx,isse,sse2,3dnow,3dnowext)");
    }
    return flags;
}

}  // namespace PellixHost
