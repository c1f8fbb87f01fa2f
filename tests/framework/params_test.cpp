// Signatures, argument parsing, kernel selection and the processing rectangle.
#include <gtest/gtest.h>

#include "framework/arguments.h"
#include "support/module_host.h"
#include "framework/copy_fill.h"
#include "framework/debug_log.h"
#include "framework/params.h"
#include "framework/plane_filter.h"

namespace Pellix {
namespace {

using PellixTest::kCommonSuffix;

// Follows script arguments on their way to a kernel call. A Signature is rendered for registration
// and then used by parseArguments to turn positional values into ParamValues, including plane
// modes and CPU flags; those flags, together with width and alignment, decide which KernelList
// entry is selected, and resolveArea settles the luma and chroma rectangles. Most tests walk a
// table of inputs with worked results. CountingEnv replaces the host where the number of processor
// queries matters.
TEST(Signature, RendersCommonSuffixModeAsIntAndDropsBadTypes) {
    Signature common;
    appendCommonParams(common);
    EXPECT_EQ(renderSignature(common), kCommonSuffix);

    Signature withClip{clipParam()};
    appendCommonParams(withClip, PlaneMode::CopyFirst);
    EXPECT_EQ(renderSignature(withClip), "c" + kCommonSuffix);

    EXPECT_EQ(renderParam({ParamValue::ofMode(PlaneMode::of(PlaneMode::Process)), "Y"}), "[Y]i");
    EXPECT_EQ(renderParam(floatParam("f", 1.0)), "[f]f");
    ParamSpec bad{ParamValue{}, "bad"};  // type None
    // The capture must begin before rendering, since the complaint is written during the call. The
    // bad parameter itself contributes an empty string.
    testing::internal::CaptureStderr();
    EXPECT_EQ(renderParam(bad), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "unvalid parameter type : 6\n");
}

// A newline is added only where the message lacks one: "zero 0" gains it, while "three x" keeps
// the single one it came with.
TEST(DebugLog, EmitsLevelsUpToThreeOnly) {
    testing::internal::CaptureStderr();
    debugLog(0, "zero %d", 0);
    debugLog(3, "three %s\n", "x");
    debugLog(4, "four");
    debugLog(9, "nine");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "zero 0\nthree x\n");
}

TEST(DebugLog, CutsOverlongMessagesInsideItsBuffer) {
    const std::string longText(5000, 'a');
    testing::internal::CaptureStderr();
    debugLog(0, "%s", longText.c_str());
    const std::string out = testing::internal::GetCapturedStderr();
    // The 5000 letters are cut to 1022 so that the closing newline still fits in the 1023
    // characters.
    EXPECT_EQ(out.size(), 1023u);
    EXPECT_EQ(out.back(), '\n');
}

TEST(PlaneModeConversion, ScriptValuesMapToModes) {
    struct Case { int32_t script; int32_t code; int fill; };
    // Values 1 to 4 select a mode and leave fill at 255. Anything else fills with the low byte of
    // the negated value: -16 gives 16, 7 gives 256 - 7 = 249, and INT32_MIN gives 0, an input
    // whose plain signed negation would overflow.
    const Case cases[] = {
        {1, PlaneMode::Leave, 255}, {2, PlaneMode::CopyFirst, 255}, {3, PlaneMode::Process, 255},
        {4, PlaneMode::CopySecond, 255}, {0, PlaneMode::Fill, 0}, {-16, PlaneMode::Fill, 16},
        {7, PlaneMode::Fill, 249}, {5, PlaneMode::Fill, 251}, {-255, PlaneMode::Fill, 255},
        {INT32_MIN, PlaneMode::Fill, 0},
    };
    for (const Case& c : cases) {
        const PlaneMode m = PlaneMode::fromScript(c.script);
        EXPECT_EQ(m.code, c.code) << c.script;
        EXPECT_EQ(m.fill, c.fill) << c.script;
    }
}

// A stand-in environment that counts processor queries.
class CountingEnv : public IScriptEnvironment {
public:
    // Left public so that a test can choose what the host reports before the flags are computed.
    long flags = CPUF_MMX | CPUF_INTEGER_SSE;
    int queries = 0;
    long GetCPUFlags() override { ++queries; return flags; }
    void AddFunction(const char*, const char*, ApplyFunc, void*) override {}
    // The function is declared noreturn, so it has to leave by an exception.
    [[noreturn]] void ThrowError(const char*, ...) override { throw std::runtime_error("error"); }
    PVideoFrame NewVideoFrame(const VideoInfo&, int) override { return {}; }
    bool MakeWritable(PVideoFrame*) override { return false; }
};

TEST(Arguments, DefaultsGivenFlagsLookupAndCpuFlags) {
    Signature sig{clipParam(), intParam("threshold", 128), stringParam("mode", "and")};
    appendCommonParams(sig);
    // Slots left undefined count as arguments not given. The signature's own three parameters take
    // slots 0 to 2, so the common ones begin at 3, which is why the indexes below are written as 3
    // plus an offset.
    std::vector<AVSValue> a(sig.size());
    a[1] = AVSValue(128);   // the default, passed explicitly
    a[3 + 1] = AVSValue(-16);  // U
    a[3 + 10] = AVSValue(true);  // sse3
    a[3 + 7] = AVSValue(false);  // mmx off
    CountingEnv env;
    const ParamValues pv = parseArguments(AVSValue(a.data(), static_cast<int>(a.size())), sig, &env);

    // The given mark records that an argument was passed, even when its value equals the default.
    EXPECT_TRUE(pv.get("threshold").given);
    EXPECT_EQ(pv.get("threshold").intValue, 128);
    EXPECT_FALSE(pv.get("mode").given);
    EXPECT_EQ(pv.get("mode").text, "and");
    // Lookup is case-sensitive, and an unknown name yields a value of type None instead of an
    // error.
    EXPECT_EQ(pv.get("Mode").type, ParamType::None);
    EXPECT_EQ(pv.get("Y").type, ParamType::None);  // common parameters are not found by name
    EXPECT_EQ(pv.Y.mode.code, PlaneMode::Process);
    EXPECT_EQ(pv.U.mode.code, PlaneMode::Fill);
    EXPECT_EQ(pv.U.mode.fill, 16);
    EXPECT_EQ(pv.V.mode.code, PlaneMode::Leave);
    EXPECT_EQ(pv.w.intValue, -1);
    // The first argument is no clip here: traced, sizes -1.
    EXPECT_EQ(pv.clipWidth, -1);
    // isse, sse2, d3now, d3now2 are asked; mmx is off and sse3 is not asked.
    EXPECT_EQ(env.queries, 4);
    // MMX is missing although the host reports it, because its switch is off. SSE3 is present on
    // the strength of its switch alone, and the remaining switches add nothing the host does not
    // report.
    EXPECT_EQ(pv.cpuFlags.intValue, CpuISSE | CpuSSE3);
}

TEST(Arguments, WiderLevelsNeedTheSse2SwitchAndTheHostsReport) {
    const long wide = CPUF_SSE2 | CPUF_SSSE3 | CPUF_SSE4_1 | CPUF_AVX2 | CPUF_AVX512 | CPUF_AVX512_VBMI;
    const CpuFlags wideFlags = CpuSSE2 | CpuSSSE3 | CpuSSE41 | CpuAVX2 | CpuAVX512 | CpuAVX512VBMI;
    struct Case {
        const char* what;
        long host;
        bool switches[kCpuSwitchCount];  // mmx, isse, sse2, sse3, d3now, d3now2
        CpuFlags flags;
        int queries;
    };
    // The query count is the number of switches that are on, leaving out sse3, which sets its flag
    // without asking. One query for the sse2 switch serves all the wider levels: the first case
    // gets six flags from it. The AVX2 case shows that the switch matters, not an SSE2 report from
    // the host.
    const Case cases[] = {
        {"all reported, sse2 alone on", wide | CPUF_MMX, {false, false, true, false, false, false}, wideFlags, 1},
        {"sse2 off", wide | CPUF_MMX, {true, false, false, false, false, false}, CpuMMX, 1},
        {"only AVX2 reported", CPUF_AVX2, {true, true, true, false, true, true}, CpuAVX2, 5},
        {"nothing reported", 0, {true, true, true, true, true, true}, CpuSSE3, 5},
        {"every switch off", wide, {false, false, false, false, false, false}, 0, 0},
    };
    for (const Case& c : cases) {
        CountingEnv env;
        env.flags = c.host;
        EXPECT_EQ(computeCpuFlags(c.switches, &env), c.flags) << c.what;
        EXPECT_EQ(env.queries, c.queries) << c.what;
    }
    // An instance with every switch on gets the levels the host reports, and sse3 as given.
    EXPECT_EQ(cpuFlagsForHost(CPUF_MMX | CPUF_AVX2), CpuMMX | CpuAVX2 | CpuSSE3);
}

TEST(KernelSelection, AlignClassAndTheSelectionRule) {
    // The class is the lowest set bit minus one, capped at 31. For 24 that bit is 8, giving 7; 720
    // is 16 * 45, giving 15; 64 would give 63 and is capped, and 0 counts as fully aligned.
    const std::pair<uint64_t, int> classes[] = {{0, 31}, {24, 7}, {6, 1}, {7, 0}, {720, 15}, {716, 3}, {64, 31}};
    for (auto [x, c] : classes) EXPECT_EQ(alignClass(x), c) << x;

    const auto fill = fillKernelsOf<uint8_t>();
    const auto copy = copyKernelsOf<uint8_t>();
    // The buffer is aligned to 32 and the pitch of 768 is a multiple of 32, so neither limits the
    // choice and only flags and width vary.
    alignas(32) static uint8_t buffer[32];
    auto levelOf = [&](const auto& list, CpuFlags f, int width) {
        return list.selectEntry(makeQuery(f, width, 16, buffer, 768))->level;
    };
#if PELLIX_X86
    EXPECT_EQ(levelOf(fill, CpuMMX | CpuISSE, 720), 2);
    // 716 is a multiple of 4 but not of 8, so the same flags that gave level 2 at width 720 fall
    // back to the plain version.
    EXPECT_EQ(levelOf(fill, CpuMMX | CpuISSE, 716), 0);
    EXPECT_EQ(levelOf(fill, CpuMMX | CpuISSE | Cpu3DNow, 720), 3);
    EXPECT_EQ(levelOf(copy, CpuMMX | CpuISSE | Cpu3DNow, 720), 3);
    EXPECT_EQ(levelOf(fill, CpuMMX | Cpu3DNow, 720), 3);  // 3DNow! without integer SSE
    // Unlike the fill, the level 3 copy also needs integer SSE, so without it the selection drops
    // to level 1.
    EXPECT_EQ(levelOf(copy, CpuMMX | Cpu3DNow, 720), 1);
#endif
    EXPECT_EQ(levelOf(fill, 0, 720), 0);
    // An empty list gives a null pointer, which a caller has to expect.
    EXPECT_EQ(KernelList<FillKernel<uint8_t>>().select(makeQuery(0, 8, 8, buffer, 8)), nullptr);
}

TEST(KernelSelection, TiesGoToTheFirstEntry) {
    const FillKernel<uint8_t> first = [](uint8_t*, int32_t, int32_t, int32_t, int32_t) {};
    const FillKernel<uint8_t> second = [](uint8_t*, int32_t, int32_t, int32_t, int32_t) {};
    KernelList<FillKernel<uint8_t>> list;
    list.add(&fillPlane_c, 0, 0);
    // Both level 1 entries are eligible and beat the level 0 one listed before them. The second
    // must not replace the first on an equal level, as a "greater or equal" comparison would make
    // it do.
    list.add(first, 1, 0);
    list.add(second, 1, 0);
    EXPECT_EQ(list.select(makeQuery(0, 8, 8, nullptr, 8)), first);
}

TEST(ProcessArea, ClampsCutsAndDerivesChroma) {
    struct Case { int offX, offY, w, h; ProcessArea expected; };
    // An offset below 0 or beyond the frame is reset to 0, but 720, exactly the width, is kept
    // with an empty rectangle. A negative size reaches to the frame's edge, a size of 0 stays
    // empty, and too large a size is cut: from row 570, a height of 100 becomes 576 - 570 = 6.
    const Case cases[] = {
        {0, 0, -1, -1, {0, 0, 720, 576, 0, 0, 360, 288}},
        {3, 0, 10, -1, {3, 0, 10, 576, 1, 0, 5, 288}},
        {-4, 0, -1, -1, {0, 0, 720, 576, 0, 0, 360, 288}},
        {721, 0, -1, -1, {0, 0, 720, 576, 0, 0, 360, 288}},
        {720, 0, 0, -1, {720, 0, 0, 576, 360, 0, 0, 288}},
        {0, 0, 725, -7, {0, 0, 720, 576, 0, 0, 360, 288}},
        {0, 8, 0, 16, {0, 8, 0, 16, 0, 4, 0, 8}},
        {16, 0, -1, -1, {16, 0, 704, 576, 8, 0, 352, 288}},  // cut at the right edge
        {0, 570, 8, 100, {0, 570, 8, 6, 0, 285, 4, 3}},       // cut at the bottom edge
    };
    for (const Case& c : cases) {
        const ProcessArea a = resolveArea(c.offX, c.offY, c.w, c.h, 720, 576, 1, 1);
        const ProcessArea& e = c.expected;
        // Comparing the fields as vectors makes a failure print all eight numbers together.
        EXPECT_EQ(std::vector<int>({a.offX, a.offY, a.w, a.h, a.offXc, a.offYc, a.wc, a.hc}),
                  std::vector<int>({e.offX, e.offY, e.w, e.h, e.offXc, e.offYc, e.wc, e.hc}))
            << c.offX << "," << c.offY << "," << c.w << "," << c.h;
    }
}

TEST(ProcessArea, ChromaFollowsTheSubsamplingOfEachFormat) {
    // A 40x24 clip; the rectangle starts and ends inside chroma samples where the format has them.
    struct Case { int shiftX, shiftY, offX, offY, w, h, offXc, offYc, wc, hc; };
    // The expected chroma extent is the difference of the two shifted ends, not the shifted size.
    // With shift 2, luma 3 to 13 becomes 0 to 3, width 3, while 5 to 7 becomes 1 to 1, width 0.
    // With shift 1, luma 39 to 40 becomes 19 to 20, width 1, where halving the size of 1 would
    // lose the sample.
    const Case cases[] = {
        {1, 0, 3, 1, 10, 5, 1, 1, 5, 5},      // 4:2:2: columns 1..5, rows as luma
        {0, 0, 3, 1, 10, 5, 3, 1, 10, 5},     // 4:4:4 and grey: chroma is the luma rectangle
        {2, 0, 3, 1, 10, 5, 0, 1, 3, 5},      // 4:1:1: luma 3..12 touches chroma columns 0..2
        {2, 0, 5, 0, 2, -1, 1, 0, 0, 24},     // 4:1:1: inside one chroma column, none is whole
        {2, 0, 36, 0, -1, -1, 9, 0, 1, 24},   // 4:1:1: the last column, one chroma sample wide
        {1, 1, 39, 23, 1, 1, 19, 11, 1, 1},   // 4:2:0 as before: the last sample is one chroma sample
    };
    for (const Case& c : cases) {
        const ProcessArea a = resolveArea(c.offX, c.offY, c.w, c.h, 40, 24, c.shiftX, c.shiftY);
        EXPECT_EQ(std::vector<int>({a.offXc, a.offYc, a.wc, a.hc}), std::vector<int>({c.offXc, c.offYc, c.wc, c.hc}))
            << c.shiftX << c.shiftY << ": " << c.offX << "," << c.offY << "," << c.w << "," << c.h;
    }
}

}  // namespace
}  // namespace Pellix
