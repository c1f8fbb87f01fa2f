#include "host/cpu_features.h"

#include <sstream>

#include "host/host_error.h"
#include "host/plugin_interface.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace PellixHost {

namespace {

// What CPUID and XGETBV say, read once per detection.
struct CpuidView {
    unsigned leaf1c = 0, leaf1d = 0;  // CPUID 1: ECX, EDX
    unsigned leaf7b = 0, leaf7c = 0;  // CPUID 7.0: EBX, ECX
    unsigned extd = 0;                // CPUID 0x80000001: EDX
    unsigned long long xcr0 = 0;      // the register state the operating system saves

    bool ecx1(int bit) const { return leaf1c & (1u << bit); }
    bool edx1(int bit) const { return leaf1d & (1u << bit); }
    bool ebx7(int bit) const { return leaf7b & (1u << bit); }
    bool ecx7(int bit) const { return leaf7c & (1u << bit); }
    bool edxExt(int bit) const { return extd & (1u << bit); }
    // XMM and YMM state saved (XCR0 bits 1 and 2).
    bool osSavesYmm() const { return (xcr0 & 0x6) == 0x6; }
    // ... and the opmask and ZMM state (bits 5, 6, 7).
    bool osSavesZmm() const { return (xcr0 & 0xE6) == 0xE6; }
};

CpuidView readCpuid() {
    CpuidView v;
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
    if (v.ecx1(27)) {
        unsigned lo, hi;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        v.xcr0 = (static_cast<unsigned long long>(hi) << 32) | lo;
    }
#endif
    return v;
}

// The host's table of features: the name --cpu takes, the bit reported to the module, and
// whether this processor (and its operating system) has it. In the order of the help text.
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
    // F (16), BW (30) and VL (31), and the ZMM state saved.
    {"avx512", CPUF_AVX512,
     [](const CpuidView& v) { return v.ebx7(16) && v.ebx7(30) && v.ebx7(31) && v.osSavesZmm(); }},
    {"avx512vbmi", CPUF_AVX512_VBMI,
     [](const CpuidView& v) { return v.ebx7(16) && v.ebx7(30) && v.ebx7(31) && v.ecx7(1) && v.osSavesZmm(); }},
};

std::string featureNames() {
    std::string names;
    for (const Feature& f : kFeatures) names += (names.empty() ? "" : ",") + std::string(f.name);
    return names;
}

}  // namespace

long detectCpuFlags() {
    const CpuidView v = readCpuid();
    long flags = 0;
    for (const Feature& f : kFeatures)
        if (f.present(v)) flags |= f.bit;
    return flags;
}

std::string cpuFeatureNames() { return featureNames(); }

std::string describeCpuFlags(long flags) {
    std::string names;
    for (const Feature& f : kFeatures)
        if (flags & f.bit) names += (names.empty() ? "" : ",") + std::string(f.name);
    return names.empty() ? "none" : names;
}

long parseCpuList(const std::string& list) {
    if (list == "native") return detectCpuFlags();
    if (list == "none") return 0;
    long flags = 0;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        bool known = false;
        for (const Feature& f : kFeatures)
            if (item == f.name) {
                flags |= f.bit;
                known = true;
            }
        if (!known)
            throw HostError("unknown processor feature '" + item + "' (use native, none, or a comma list of " +
                            featureNames() + ")");
    }
    return flags;
}

}  // namespace PellixHost
