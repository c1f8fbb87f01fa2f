/*
 * Runs one filter call under growing sets of processor flags and reports the first byte where a
 * level's output departs from the output without flags. compareLevels builds the input clips for a
 * format, size and pitch, then hands a lambda to expectSameAcrossLevels, which calls it per entry
 * of processorLevels, the entry without flags first. The lambda sets the flags on the host, makes
 * the call and flattens the output frames through bytesOf. The runs share one host environment, so
 * the frame layout is set before the clips are built and the flags before the call.
 */
#include "support/compare_levels.h"

#include <gtest/gtest.h>

#include <sstream>
#include <tuple>

#include "framework/cpu_levels.h"
#include "host/core/cpu_features.h"
#include "host/core/frame.h"

namespace PellixTest {

// Built on the first call and shared afterwards, so detection runs once per process.
// expectSameAcrossLevels takes index 0 as the plain level, so the entry without flags must stay
// first.
const std::vector<ProcessorLevel>& processorLevels() {
    static const std::vector<ProcessorLevel> levels = [] {
        std::vector<ProcessorLevel> list = {{"none", 0}};
        const long runnable = Pellix::runnableHostFlags(PellixHost::detectCpuFlags());
        long flags = 0;
        for (size_t i = 0; i < Pellix::kCpuLevelCount; ++i) {
            const Pellix::CpuLevelInfo& row = Pellix::kCpuLevels[i];
            // A row without a host bit would only repeat the flags of the entry before it.
            if (row.hostBit == 0 || !(runnable & row.hostBit)) continue;
            // Flags add up: with runnable rows of bits 1 and 4 and an unrunnable row of bit 2
            // between them, the list holds flags 0, 1 and 5.
            flags |= row.hostBit;
            list.push_back({row.name, flags});
        }
        return list;
    }();
    return levels;
}

// The returns and ASSERT_EQ leave only this function, so a caller that loops over cases has to ask
// HasFailure itself. Where the list holds the plain level alone, only its guards are checked.
void expectSameAcrossLevels(const std::function<FrameBytes(long flags)>& produce, const std::string& context) {
    const auto& levels = processorLevels();
    const FrameBytes plain = produce(levels[0].flags);
    EXPECT_TRUE(plain.guardsIntact) << context << ": the plain level wrote outside a plane";
    for (size_t l = 1; l < levels.size(); ++l) {
        const FrameBytes got = produce(levels[l].flags);
        if (!got.guardsIntact) {
            ADD_FAILURE() << context << ": level " << levels[l].name << " wrote outside a plane";
            return;
        }
        // The loop below indexes got.planes by the plain count, so a different count has to stop
        // here.
        ASSERT_EQ(got.planes.size(), plain.planes.size()) << context;
        for (size_t p = 0; p < plain.planes.size(); ++p) {
            const auto& a = plain.planes[p];
            const auto& b = got.planes[p];
            if (a == b) continue;
            // If one buffer is a prefix of the other, i stops at the shorter length and the side
            // that ended is printed as -1.
            size_t i = 0;
            while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
            ADD_FAILURE() << context << ": level " << levels[l].name << " differs from plain in plane buffer " << p
                          << " at byte " << i << " (plain " << (i < a.size() ? int(a[i]) : -1) << ", got "
                          << (i < b.size() ? int(b[i]) : -1) << ")";
            return;
        }
    }
}

// A width or height of -1 runs to the edge of the frame. For 20x4 the list is (0,0,-1,-1),
// (2,1,16,-1), (3,0,1,-1), (1,1,18,2), (5,1,7,-1) and (10,2,20,4); narrow or low frames drop those
// that would not fit.
std::vector<Rect> rectanglesFor(int width, int height) {
    std::vector<Rect> rects = {{0, 0, -1, -1}};
    // The offset of 2 comes off before rounding, so the rectangle stays inside: width 20 gives 16,
    // ending at column 18, while width 8 gives 0 and adds nothing.
    const int inner8 = ((width - 2) / 8) * 8;
    if (inner8 > 0) rects.push_back({2, 1, inner8, -1});           // ends on the last row
    rects.push_back({width > 3 ? 3 : 0, 0, 1, -1});                  // one sample wide
    if (width > 2 && height > 2) rects.push_back({1, 1, width - 2, height - 2});
    if (width >= 12) rects.push_back({5, 1, 7, -1});                 // 4:1:1 chroma columns 1 and 2
    rects.push_back({width / 2, height / 2, width, height});          // reaches past both edges
    return rects;
}

// With both chroma shifts 1 the sizes are 2x2, 10x6 and 34x10, whose chroma planes are 1x1, 5x3
// and 17x5.
std::vector<std::pair<int, int>> formatSizes(ColorFormat format) {
    const PlanarLayout l = planarLayout(format);
    const int sx = 1 << l.chromaShiftX, sy = 1 << l.chromaShiftY;
    return {{sx, sy}, {5 * sx, 3 * sy}, {17 * sx, 5 * sy}};
}

namespace {

// Stops at the first parameter that is named or not a clip. An unknown function gives 0, which
// compareLevels turns into a failure.
int leadingClipCount(Environment& env, const std::string& function) {
    const PellixHost::FunctionEntry* f = env.find(function);
    if (!f) return 0;
    int n = 0;
    for (const auto& d : f->decls) {
        if (!d.name.empty() || d.type != 'c') break;
        ++n;
    }
    return n;
}

FrameBytes bytesOf(const PClip& clip, Environment& env) {
    FrameBytes out;
    const int frames = clip->GetVideoInfo().numFrames;
    for (int n = 0; n < frames; ++n) {
        PVideoFrame f = clip->GetFrame(n, &env);
        for (int p = 0; p < clip->GetVideoInfo().planeCount(); ++p) {
            const uint8_t* data = f->GetReadPtr(p);
            // Copies pitch times height bytes, so row padding takes part in the comparison.
            out.planes.emplace_back(data, data + static_cast<size_t>(f->GetPitch(p)) * f->GetHeight(p));
        }
        // A frame of another class has no guards to ask, so it counts as failed, not as passed
        // unseen. One such frame clears the flag for the whole result.
        const auto* hf = dynamic_cast<const PellixHost::HostFrame*>(f.get());
        if (!hf || !hf->guardsIntact()) out.guardsIntact = false;
    }
    return out;
}

// Every format with the shared sizes it can hold, then its own.
std::vector<std::tuple<ColorFormat, int, int>> framesFor(const CompareOptions& options) {
    std::vector<std::tuple<ColorFormat, int, int>> cases;
    for (int bits : options.depths)
    for (ColorFormat base : options.formats) {
        const ColorFormat format = withBits(base, bits);
        VideoInfo vi;
        vi.format = format;
        for (const auto& [width, height] : options.sizes) {
            vi.width = width;
            vi.height = height;
            if (vi.sizeFitsFormat()) cases.emplace_back(format, width, height);
        }
        // These sizes are multiples of the chroma step by construction, so they are added without
        // the size check.
        for (const auto& [width, height] : formatSizes(format)) cases.emplace_back(format, width, height);
    }
    return cases;
}

}  // namespace

void compareLevels(const std::string& function, const std::vector<AVSValue>& positional,
                   const std::vector<NamedArg>& named, const CompareOptions& options) {
    ModuleHost host;
    const int clipCount = options.clips > 0 ? options.clips : leadingClipCount(host.env, function);
    ASSERT_GT(clipCount, 0) << function << " is not registered or takes no clip";
    for (const auto& [format, width, height] : framesFor(options)) {
        for (int extraPitch : options.extraPitches) {
            PellixHost::FrameLayout layout;
            layout.extraPitch = extraPitch;
            host.env.setFrameLayout(layout);
            std::vector<PClip> inputs;
            for (int c = 0; c < clipCount; ++c) {
                std::vector<Image> frames;
                for (int n = 0; n < options.frames; ++n) {
                    // The seed leaves out pitch and format, so a size gets the same seeds at both
                    // default pitches, while clips and frames get different ones.
                    const uint32_t seed = static_cast<uint32_t>(width * 7919 + height * 104729 + c * 31 + n * 1000003);
                    // Deeper: a 0/max mask, five levels from 0 to max, then any sample.
                    static const int kDeepLevels[] = {2, 5, 0};
                    // Clips are one step apart in the cycle: frame 0 of clip 0 takes 2 levels and
                    // frame 0 of clip 1 takes 5. With fewer than three frames a clip does not see
                    // all three kinds.
                    const int levels = bitsPerSample(format) > 8 ? kDeepLevels[(n + c) % 3] : 0;
                    frames.push_back(options.source ? options.source(width, height, c, n, format)
                                                    : randomImage(width, height, seed, levels, format));
                }
                inputs.push_back(host.clip(frames));
            }
            const std::vector<Rect> rects =
                options.varyRectangles ? rectanglesFor(width, height) : std::vector<Rect>{{0, 0, -1, -1}};
            for (const Rect& r : rects) {
                std::vector<AVSValue> args;
                for (const PClip& c : inputs) args.emplace_back(c);
                args.insert(args.end(), positional.begin(), positional.end());
                std::vector<NamedArg> nargs = named;
                if (options.varyRectangles) {
                    nargs.push_back({"offX", r.offX});
                    nargs.push_back({"offY", r.offY});
                    nargs.push_back({"w", r.w});
                    nargs.push_back({"h", r.h});
                }
                std::ostringstream context;
                context << function << " on " << width << "x" << height << " " << pixelTypeName(format)
                        << " (pitch +" << extraPitch << "), rect "
                        << r.offX << "," << r.offY << "," << r.w << "," << r.h;
                expectSameAcrossLevels(
                    [&](long flags) {
                        // The frames are also read inside this lambda, so they are requested while
                        // this level's flags are still set.
                        host.env.setCpuFlags(flags);
                        PClip out = host.call(function, args, nargs).AsClip();
                        return bytesOf(out, host.env);
                    },
                    context.str());
                // HasFailure covers the whole running test, so a failure from before this call
                // also ends the loops after one rectangle.
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
}

}  // namespace PellixTest
