/*
 * Checks the kernels of a family against its plain kernel on random cases. Families gather in a
 * table through registerKernelFamily; checkKernelFamily draws sizes, layouts and contents from one
 * seeded generator, puts the planes in buffers that touch inaccessible pages, and runs entry 0 as
 * the reference. Each further entry whose flags and alignment terms fit the case runs on the same
 * inputs, and its return value, whole destination buffer and sources are compared. The running
 * case is written to a global buffer before each call, so that the signal handler can name it if a
 * kernel hits a guard page.
 */
#include "support/kernel_harness.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

#include "framework/cpu_levels.h"
#include "host/core/cpu_features.h"

namespace PellixTest {

using Pellix::CpuFlags;
using Pellix::KernelTerms;

namespace {

// The table lives inside the function so that it exists as soon as a registration needs it, even
// one made by a static initialiser of another translation unit.
std::vector<KernelFamily>& familyTable() {
    static std::vector<KernelFamily> table;
    return table;
}

// The widest vector of any level: widths go up to three of them plus one.
constexpr int kWidestVector = 64;

// --- guarded buffers ----------------------------------------------------------------------------

// `size` bytes between two inaccessible pages, flush against the page after them (or, with
// `atStart`, against the page before them), so that a read one byte past either end faults.
class GuardedBuffer {
public:
    // atStart picks the end that touches its guard page; the other end has slack up to the page
    // boundary. With 4096-byte pages and size 5000, inner is 8192, mapped_ is 16384, and data_ is
    // base_ + 7288, or base_ + 4096 with atStart.
    GuardedBuffer(size_t size, bool atStart) : size_(size) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t inner = (size + page - 1) / page * page;
        mapped_ = inner + 2 * page;
        void* m = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) throw std::bad_alloc();
        base_ = static_cast<uint8_t*>(m);
        mprotect(base_, page, PROT_NONE);
        mprotect(base_ + page + inner, page, PROT_NONE);
        data_ = atStart ? base_ + page : base_ + page + inner - size;
    }
    ~GuardedBuffer() { munmap(base_, mapped_); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    std::vector<uint8_t> bytes() const { return {data_, data_ + size_}; }
    // Copies size_ bytes whatever the length of b, so b must hold at least that many; a snapshot
    // from bytes() does.
    void assign(const std::vector<uint8_t>& b) const { std::memcpy(data_, b.data(), size_); }

private:
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t size_ = 0, mapped_ = 0;
};

// Where a rectangle sits in its buffer: offX in samples of sampleBytes bytes, the pitch in bytes.
struct PlaneLayout {
    int32_t offX = 0, offY = 0, pitch = 0;
    int rowsBelow = 0;
    bool atStart = false;
    int sampleBytes = 1;

    // The plane starts at the buffer's first byte, and the pitch must cover offX + width samples.
    // With offX 3, offY 1, 10x4 one-byte samples and pitch 20 the size is 4 * 20 + 13 = 93; with
    // one row below it is 5 * 20 + 20 = 120.
    size_t bytes(int32_t width, int32_t height) const {
        const size_t rows = static_cast<size_t>(offY + height + rowsBelow);
        // The buffer ends right after the rectangle's last sample unless rows follow it.
        const size_t last = rowsBelow > 0 ? static_cast<size_t>(pitch)
                                          : static_cast<size_t>(offX + width) * static_cast<size_t>(sampleBytes);
        return (rows - 1) * static_cast<size_t>(pitch) + last;
    }
};

// --- random cases -------------------------------------------------------------------------------

int pick(std::mt19937& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
// True for draws 0 to percent - 1. How a draw maps to a range is left to the standard library, so
// a seed may give other cases under another one.
bool chance(std::mt19937& rng, int percent) { return pick(rng, 0, 99) < percent; }

// Half the widths lie within one of a vector multiple, from 7 to 193. The rest are mostly uniform
// over 1 to 193, with about one case in thirteen from 194 to 700 for long rows.
int32_t pickWidth(std::mt19937& rng) {
    if (chance(rng, 50)) {
        // Around a multiple of a vector width, where the tails change.
        static const int kSteps[] = {8, 16, 32, 64};
        const int w = kSteps[pick(rng, 0, 3)] * pick(rng, 1, 3) + pick(rng, -1, 1);
        return std::max(1, w);
    }
    if (chance(rng, 85)) return pick(rng, 1, 3 * kWidestVector + 1);
    return pick(rng, 3 * kWidestVector + 2, 700);
}

int32_t pickHeight(std::mt19937& rng) { return chance(rng, 80) ? pick(rng, 1, 9) : pick(rng, 10, 40); }

// Offsets and gaps are drawn in samples and scaled afterwards, which keeps the pitch a multiple of
// sampleBytes. An offX of up to 7 yields unaligned start pointers, and a gap of 0 lets a row end
// where the next begins.
PlaneLayout pickLayout(std::mt19937& rng, int32_t width, int sampleBytes) {
    PlaneLayout l;
    l.sampleBytes = sampleBytes;
    if (chance(rng, 25)) {
        l.pitch = width * sampleBytes;  // the rectangle is the whole plane, rows back to back
    } else {
        l.offX = pick(rng, 0, 7);
        l.offY = pick(rng, 0, 2);
        l.pitch = (l.offX + width + (chance(rng, 30) ? 0 : pick(rng, 1, 70))) * sampleBytes;
        l.rowsBelow = chance(rng, 70) ? 0 : pick(rng, 1, 2);
    }
    l.atStart = chance(rng, 20);
    return l;
}

// One kind is chosen for the whole buffer: 50% random, 15% extremes, 15% masks, 10% constant, 10%
// within 3 of a base. The last kind wraps: base 1 minus 3 gives 254. A value is drawn per byte in
// every kind, so the kind does not shift later draws.
void fillBytes(uint8_t* p, size_t n, std::mt19937& rng) {
    static const uint8_t kExtremes[] = {0, 1, 127, 128, 129, 254, 255};
    const int mode = pick(rng, 0, 99);
    const uint8_t base = static_cast<uint8_t>(rng());
    for (size_t i = 0; i < n; ++i) {
        const uint32_t r = rng();
        if (mode < 50) p[i] = static_cast<uint8_t>(r);
        else if (mode < 65) p[i] = kExtremes[r % 7];
        else if (mode < 80) p[i] = (r & 1) ? 255 : 0;
        else if (mode < 90) p[i] = base;
        else p[i] = static_cast<uint8_t>(base + static_cast<int>(r % 7) - 3);
    }
}

// 16-bit samples of 0 .. 2^bits - 1 in the same kinds: random, the extremes (max among them),
// masks of 0 and max, nearly constant.
void fillSamples(uint8_t* p, size_t n, std::mt19937& rng, int bits) {
    if (bits <= 8) return fillBytes(p, n, rng);
    const uint32_t max = (1u << bits) - 1;
    const uint32_t extremes[] = {0, 1, max / 2, max / 2 + 1, max - 1, max, 255, 256};
    const int mode = pick(rng, 0, 99);
    const uint32_t base = rng() & max;
    // n counts bytes, two per sample. Near-constant values clamp where fillBytes wraps, to stay
    // within the depth: at 10 bits, base 1 minus 3 gives 0 and base 1022 plus 3 gives 1023.
    for (size_t i = 0; i + 1 < n; i += 2) {
        const uint32_t r = rng();
        uint32_t v;
        if (mode < 50) v = r & max;
        else if (mode < 65) v = extremes[r % 8] & max;
        else if (mode < 80) v = (r & 1) ? max : 0;
        else if (mode < 90) v = base;
        else v = std::min<uint32_t>(max, static_cast<uint32_t>(std::max<int64_t>(0, int64_t(base) + int64_t(r % 7) - 3)));
        const auto sample = static_cast<uint16_t>(v);
        std::memcpy(p + i, &sample, 2);
    }
}

// --- names and faults ---------------------------------------------------------------------------

std::string flagNames(CpuFlags flags) {
    std::string names;
    for (size_t i = 0; i < Pellix::kCpuLevelCount; ++i)
        if (flags & Pellix::kCpuLevels[i].flag) names += (names.empty() ? "" : "+") + std::string(Pellix::kCpuLevels[i].name);
    return names.empty() ? "nothing" : names;
}

// What the harness is running, for the report of a fault inside a kernel.
char gRunning[512] = "";

// Runs inside a signal handler, so it keeps to plain writes of text prepared beforehand;
// formatting or allocating here could deadlock or fault again.
extern "C" void reportFault(int sig) {
    const char prefix[] = "\nkernel harness: a kernel faulted (a read or write outside its plane): ";
    ssize_t ignored = write(STDERR_FILENO, prefix, sizeof prefix - 1);
    ignored = write(STDERR_FILENO, gRunning, strnlen(gRunning, sizeof gRunning));
    ignored = write(STDERR_FILENO, "\n", 1);
    (void)ignored;
    // With the default action restored, the raised signal ends the process as an unhandled fault
    // would, so the test run still sees a crash.
    signal(sig, SIG_DFL);
    raise(sig);
}

// The static makes this happen once per process. SA_NODEFER keeps the signal unblocked in the
// handler, so its raise acts at once. SIGBUS is handled too, as some platforms report a protected
// page that way.
void installFaultReport() {
    static const bool installed = [] {
        struct sigaction sa = {};
        sa.sa_handler = reportFault;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigaction(SIGSEGV, &sa, nullptr);
        sigaction(SIGBUS, &sa, nullptr);
        return true;
    }();
    (void)installed;
}

// layouts[0] is the destination and layouts[i + 1] source i, so the array of four limits a family
// to three sources.
std::string describeCase(const KernelCase& c, const PlaneLayout layouts[4], int sources) {
    std::ostringstream s;
    s << c.width << "x" << c.height;
    if (c.bits != 8) s << " at " << c.bits << " bits";
    s << ", dst at (" << layouts[0].offX << "," << layouts[0].offY << ") pitch "
      << layouts[0].pitch;
    for (int i = 0; i < sources; ++i)
        s << ", src" << i + 1 << " at (" << layouts[i + 1].offX << "," << layouts[i + 1].offY << ") pitch "
          << layouts[i + 1].pitch;
    s << ", seed " << c.seed;
    return s.str();
}

// Where byte i of a buffer lies relative to its rectangle.
std::string describeByte(size_t i, const PlaneLayout& l, const KernelCase& c) {
    // Works in signed values so that bytes above or left of the rectangle come out negative. With
    // pitch 20, offX 3, offY 1 and one-byte samples, byte 45 is row 2 - 1 = 1, column 5 - 3 = 2.
    const long row = static_cast<long>(i / static_cast<size_t>(l.pitch)) - l.offY;
    const long col = static_cast<long>(i % static_cast<size_t>(l.pitch)) / l.sampleBytes - l.offX;
    const bool inside = row >= 0 && row < c.height && col >= 0 && col < c.width;
    std::ostringstream s;
    s << "row " << row << ", column " << col << (inside ? " (inside the rectangle)" : " (outside the rectangle)");
    return s.str();
}

// Only the destination's pointer and pitch enter the query, so an entry may run with sources less
// aligned than its destination.
bool usable(const KernelTerms& e, const KernelCase& c) {
    const Pellix::KernelQuery q = Pellix::makeQuery(e.requiredFlags, c.width, c.height, c.dst.ptr, c.dst.pitch);
    return e.widthAlign <= q.width && e.heightAlign <= q.height && e.pointerAlign <= q.pointer;
}

}  // namespace

// Returns a value so that the call can initialise a variable. A later registration may move the
// table's elements, so don't keep references to them while families are still being added.
bool registerKernelFamily(KernelFamily family) {
    familyTable().push_back(std::move(family));
    return true;
}

const std::vector<KernelFamily>& kernelFamilies() { return familyTable(); }

CpuFlags harnessCpuFlags() {
    // Starts from what the machine can run; a build with PELLIX_EMULATE_AVX512 adds the two AVX512
    // flags whatever was detected.
    CpuFlags flags = Pellix::cpuFlagsForHost(Pellix::runnableHostFlags(PellixHost::detectCpuFlags()));
#if defined(PELLIX_EMULATE_AVX512)
    flags |= Pellix::CpuAVX512 | Pellix::CpuAVX512VBMI;
#endif
    return flags;
}

// Depends on its arguments alone, so separate pieces of code given the same seed, index and depth
// get the same setting without sharing a generator. About a third of the draws are range ends: at
// 8 bits 0, 1, 254 or 255.
int32_t sampleSetting(uint32_t seed, int which, int bits) {
    std::mt19937 rng(seed + 0x9E3779B9u * static_cast<uint32_t>(which + 1));
    const int32_t max = (1 << bits) - 1;
    const int32_t ends[] = {0, 1, max - 1, max};
    return chance(rng, 33) ? ends[pick(rng, 0, 3)] : pick(rng, 0, max);
}

int32_t byteSetting(uint32_t seed, int which) { return sampleSetting(seed, which, 8); }

// checkKernelFamily also uses this text as the key that joins an entry's results across cases, so
// it must not hold anything that changes from case to case.
std::string describeEntry(const KernelTerms& entry, size_t index) {
    std::ostringstream s;
    s << "entry " << index << " (level " << entry.level << ", needs " << flagNames(entry.requiredFlags);
    if (entry.widthAlign) s << ", width class " << entry.widthAlign;
    s << ")";
    return s.str();
}

// Stops at the first mismatch, since later ones would mostly repeat it. Entries that ran in no
// case end up in the report's skipped list and are not failures by themselves.
HarnessReport checkKernelFamily(const KernelFamily& family, CpuFlags available, uint32_t seed) {
    installFaultReport();
    HarnessReport report;
    std::mt19937 rng(seed);
    // Per entry key ("entry i (...)"): whether it ran, and whether its flags were missing.
    std::vector<std::pair<std::string, int>> seen;  // 0 never fitted, 1 ran, 2 flags missing
    // A run overrides the earlier state of a key; otherwise the first state stays. An entry that
    // misfits ten cases and fits the eleventh thus counts as run.
    auto note = [&](const std::string& key, int state) {
        for (auto& [k, s] : seen)
            if (k == key) {
                if (state == 1) s = 1;
                return;
            }
        seen.emplace_back(key, state);
    };

    for (int n = 0; n < family.cases; ++n) {
        KernelCase c;
        c.width = pickWidth(rng);
        c.height = pickHeight(rng);
        c.seed = rng();
        if (!family.depths.empty())
            c.bits = family.depths[static_cast<size_t>(pick(rng, 0, static_cast<int>(family.depths.size()) - 1))];
        const int sampleBytes = c.bits > 8 ? 2 : 1;
        // Entries are built anew for each case from the case's own seed, so settings bound into
        // the calls can vary with it.
        const std::vector<HarnessEntry> entries = family.build(c.seed);
        if (entries.empty()) continue;
        report.entries = std::max(report.entries, static_cast<int>(entries.size()));
        // The results of entry 0 are the reference and it runs without a flag check, so it must
        // need no flags.
        if (entries[0].terms.level != 0 || entries[0].terms.requiredFlags != 0) {
            ADD_FAILURE() << family.name << ": entry 0 is not the plain kernel";
            return report;
        }

        PlaneLayout layouts[4];
        std::vector<std::unique_ptr<GuardedBuffer>> buffers;
        for (int p = 0; p <= family.sources; ++p) {
            layouts[p] = pickLayout(rng, c.width, sampleBytes);
            buffers.push_back(std::make_unique<GuardedBuffer>(layouts[p].bytes(c.width, c.height), layouts[p].atStart));
            fillSamples(buffers[p]->data(), buffers[p]->size(), rng, c.bits);
            HarnessPlane& plane = p == 0 ? c.dst : c.src[p - 1];
            // The offsets lead from the buffer's start to the rectangle: offY 1, pitch 40, offX 3
            // and two-byte samples give byte 40 + 6 = 46.
            plane.ptr = buffers[p]->data() + static_cast<size_t>(layouts[p].offY) * layouts[p].pitch +
                        static_cast<size_t>(layouts[p].offX) * sampleBytes;
            plane.pitch = layouts[p].pitch;
        }
        // Runs before the snapshots below, so whatever it writes into the planes counts as input
        // and not as a change made by a kernel.
        if (family.prepare) family.prepare(c, rng);

        std::vector<std::vector<uint8_t>> before;
        for (const auto& b : buffers) before.push_back(b->bytes());
        const std::string where = describeCase(c, layouts, family.sources);

        auto run = [&](size_t i) {
            std::snprintf(gRunning, sizeof gRunning, "%s %s on %s", family.name.c_str(),
                          describeEntry(entries[i].terms, i).c_str(), where.c_str());
            // Each kernel starts from the same destination bytes. Without this, a kernel that left
            // samples unwritten would pass on the results of the one before it.
            buffers[0]->assign(before[0]);
            const uint64_t value = entries[i].call(c);
            gRunning[0] = '\0';
            return value;
        };
        const uint64_t plainValue = run(0);
        // Copied now because the next run resets the destination buffer.
        const std::vector<uint8_t> plainBytes = buffers[0]->bytes();
        auto sourcesIntact = [&](const std::string& who) {
            for (int p = 1; p <= family.sources; ++p)
                if (buffers[p]->bytes() != before[p]) {
                    ADD_FAILURE() << who << ": changed source plane " << p;
                    return false;
                }
            return true;
        };
        // The plain kernel is checked as well, since a changed source would give the other entries
        // different input.
        if (!sourcesIntact(family.name + " entry 0 (the plain kernel) on " + where)) return report;

        for (size_t i = 1; i < entries.size(); ++i) {
            const KernelTerms& e = entries[i].terms;
            const std::string key = describeEntry(e, i);
            // All required bits must be present; calling the kernel without them could execute
            // instructions the machine lacks.
            if ((e.requiredFlags & available) != e.requiredFlags) {
                note(key, 2);
                continue;
            }
            if (!usable(e, c)) {
                note(key, 0);
                continue;
            }
            note(key, 1);
            ++report.comparisons;
            const uint64_t value = run(i);
            const std::string failed = family.name + " " + key + " on " + where;
            if (value != plainValue) {
                ADD_FAILURE() << failed << ": returned " << value << ", the plain kernel " << plainValue;
                return report;
            }
            const std::vector<uint8_t> got = buffers[0]->bytes();
            // Compares the whole buffer, so a write into padding or a neighbouring row fails even
            // when the rectangle itself is right.
            if (got != plainBytes) {
                // The loop needs no bound: both copies have the buffer's size and are known to
                // differ.
                size_t b = 0;
                while (got[b] == plainBytes[b]) ++b;
                // The whole sample the byte belongs to.
                auto sampleAt = [&](const std::vector<uint8_t>& bytes) {
                    if (sampleBytes == 1) return int(bytes[b]);
                    // Steps back to the sample's first byte: with pitch 40, byte 47 is byte 7 of
                    // its row, so the sample starts at 46. The low byte is taken as the first.
                    const size_t first = b - (b % static_cast<size_t>(layouts[0].pitch)) % 2;
                    return int(bytes[first]) | (first + 1 < bytes.size() ? int(bytes[first + 1]) << 8 : 0);
                };
                ADD_FAILURE() << failed << ": destination differs from the plain kernel at "
                              << describeByte(b, layouts[0], c) << ": plain " << sampleAt(plainBytes) << ", got "
                              << sampleAt(got);
                return report;
            }
            if (!sourcesIntact(failed)) return report;
        }
    }
    for (const auto& [key, state] : seen)
        if (state != 1) report.skipped.push_back(key + (state == 2 ? ": flags missing" : ": no case fitted it"));
    return report;
}

}  // namespace PellixTest
