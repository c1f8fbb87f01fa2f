#include "host/core/cpu_features.h"

#include <sstream>

#include "host/core/host_error.h"
#include "interface/plugin_interface.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace PellixHost {

namespace {

struct CpuidView {
    const CpuidRegisters& r;

    bool ecx1(int bit) const { return r.leaf1c & (1u << bit); }
    bool edx1(int bit) const { return r.leaf1d & (1u << bit); }
    bool ebx7(int bit) const { return r.leaf7b & (1u << bit); }
    bool ecx7(int bit) const { return r.leaf7c & (1u << bit); }
    bool edxExt(int bit) const { return r.extd & (1u << bit); }
    // XMM and YMM state saved (XCR0 bits 1 and 2).
    bool osSavesYmm() const { return (r.xcr0 & 0x6) == 0x6; }
    // ... and the opmask and ZMM state (bits 5, 6, 7).
    bool osSavesZmm() const { return (r.xcr0 & 0xE6) == 0xE6; }
    // AVX-512 F (16), BW (30) and VL (31).
    bool avx512() const { return ebx7(16) && ebx7(30) && ebx7(31) && osSavesZmm(); }
};

CpuidRegisters readCpuid() {
    CpuidRegisters v;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a, b, c, d;
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        v.leaf1c = c;
        v.leaf1d = d;
    }
    if (__get_cpuid_max(0, nullptr) >= 7) {
        __cpuid_count(7, 0, a, b, c, d);
        v.leaf7b = b;
        v.leaf7c = c;
    }
    if (__get_cpuid(0x80000001u, &a, &b, &c, &d)) v.extd = d;
    // XGETBV exists only where the operating system has enabled it (OSXSAVE).
    if (v.leaf1c & (1u << 27)) {
        unsigned lo, hi;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        v.xcr0 = (static_cast<unsigned long long>(hi) << 32) | lo;
    }
#endif
    return v;
}

// The host's table of features: the name --cpu takes, the bit reported to the module, and
// whether a processor (and its operating system) has it. In the order of the help text.
struct Feature {
    const char* name;
    long bit;
    bool (*present)(const CpuidView&);
};
const Feature kFeatures[] = {
    {"mmx", CPUF_MMX, [](const CpuidView& v) { return v.edx1(23); }},
    // SSE brings the integer extensions; AMD's MMX extensions are the same instructions.
    {"isse", CPUF_INTEGER_SSE, [](const CpuidView& v) { return v.edx1(25) || v.edxExt(22); }},
    {"sse2", CPUF_SSE2, [](const CpuidView& v) { return v.edx1(26); }},
    {"3dnow", CPUF_3DNOW, [](const CpuidView& v) { return v.edxExt(31); }},
    {"3dnowext", CPUF_3DNOW_EXT, [](const CpuidView& v) { return v.edxExt(30); }},
    {"ssse3", CPUF_SSSE3, [](const CpuidView& v) { return v.ecx1(9); }},
    {"sse4.1", CPUF_SSE4_1, [](const CpuidView& v) { return v.ecx1(19); }},
    // AVX (leaf 1 ECX 28) with AVX2 (leaf 7 EBX 5), and the YMM state saved.
    {"avx2", CPUF_AVX2, [](const CpuidView& v) { return v.ecx1(28) && v.ebx7(5) && v.osSavesYmm(); }},
    {"avx512", CPUF_AVX512, [](const CpuidView& v) { return v.avx512(); }},
    {"avx512vbmi", CPUF_AVX512_VBMI, [](const CpuidView& v) { return v.avx512() && v.ecx7(1); }},
};

std::string join(long flags) {
    std::string names;
    for (const Feature& f : kFeatures)
        if (flags & f.bit) names += (names.empty() ? "" : ",") + std::string(f.name);
    return names;
}

}  // namespace

long cpuFlagsFrom(const CpuidRegisters& registers) {
    const CpuidView v{registers};
    long flags = 0;
    for (const Feature& f : kFeatures)
        if (f.present(v)) flags |= f.bit;
    return flags;
}

long detectCpuFlags() { return cpuFlagsFrom(readCpuid()); }

const std::vector<CpuFeature>& cpuFeatures() {
    static const std::vector<CpuFeature> features = [] {
        std::vector<CpuFeature> list;
        for (const Feature& f : kFeatures) list.push_back({f.name, f.bit});
        return list;
    }();
    return features;
}

std::string cpuFeatureNames() { return join(~0L); }

std::string describeCpuFlags(long flags) {
    const std::string names = join(flags);
    return names.empty() ? "none" : names;
}

long parseCpuList(const std::string& list, long available) {
    if (list == "native") return available;
    if (list == "none") return 0;
    long flags = 0;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        const Feature* found = nullptr;
        for (const Feature& f : kFeatures)
            if (item == f.name) found = &f;
        if (!found)
            throw HostError("unknown processor feature '" + item + "' (use native, none, or a comma list of " +
                            cpuFeatureNames() + ")");
        if (!(available & found->bit))
            throw HostError("processor feature '" + item + "' is not available on this processor (it has " +
                            describeCpuFlags(available) + ")");
        flags |= found->bit;
    }
    return flags;
}

long parseCpuList(const std::string& list) { return parseCpuList(list, detectCpuFlags()); }

}  // namespace PellixHost
