// The frames of every clip are made once, whatever reads them: chains of temporal filters cost
// their length, not two to the power of it; several workers share what the others made; and a
// filter working in place takes over a frame nobody else holds instead of copying it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "host/run/frame_pipeline.h"
#include "host/run/session.h"

namespace PellixTest {
namespace {

using namespace PellixHost;

constexpr int kFrames = 10;

// A source that counts how often each of its frames is made.
struct Counts {
    std::atomic<int> made[kFrames] = {};
};

class CountingClip : public IClip {
public:
    explicit CountingClip(Counts& counts) : counts_(counts) {
        vi_.width = 64;
        vi_.height = 48;
        vi_.numFrames = kFrames;
    }
    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
        counts_.made[n].fetch_add(1);
        PVideoFrame f = env->NewVideoFrame(vi_, 16);
        for (int y = 0; y < vi_.height; ++y)
            for (int x = 0; x < vi_.width; ++x) f->GetWritePtr(PLANAR_Y)[y * f->GetPitch(PLANAR_Y) + x] = (x * 7 + y * n * 13) & 0xFF;
        return f;
    }
    bool GetParity(int) override { return false; }
    void GetAudio(void*, int64_t, int64_t, IScriptEnvironment*) override {}
    void SetCacheHints(int, int) override {}
    const VideoInfo& GetVideoInfo() override { return vi_; }

private:
    Counts& counts_;
    VideoInfo vi_;
};

AVSValue countingClip(AVSValue, void* counts, IScriptEnvironment*) {
    return AVSValue(static_cast<IClip*>(new CountingClip(*static_cast<Counts*>(counts))));
}

struct RunResult {
    std::vector<std::string> frames;
    long copies = 0;
};

// Runs `script` (which may call CountingClip()) on `threads` workers, in-process.
RunResult runScript(const std::string& script, int threads, Counts& counts) {
    SessionSettings settings;
    settings.modulePath = PELLIX_MODULE_PATH;
    settings.threads = threads;
    Session session(settings);
    session.env().AddFunction("CountingClip", "", &countingClip, &counts);
    session.setScript(script, "test");
    const PClip clip = session.evaluateClip();
    PipelineSettings pipeline;
    pipeline.threads = threads;
    RunResult run;
    const VideoInfo vi = clip->GetVideoInfo();
    runPipeline(clip, [&] { return session.evaluateClip(); }, session.registry(), session.env(), pipeline,
                [&](int, const VideoFrame& f) {
                    std::string bytes;
                    for (int y = 0; y < vi.height; ++y)
                        bytes.append(reinterpret_cast<const char*>(f.GetReadPtr(PLANAR_Y)) + y * f.GetPitch(PLANAR_Y), vi.width);
                    run.frames.push_back(bytes);
                });
    run.copies = session.env().framesCopied();
    return run;
}

TEST(RunnerCache, ThirtyChainedMotionFiltersAskTheSourceForEachFrameOnce) {
    std::string script = "CountingClip()\n";
    for (int i = 0; i < 30; ++i) script += "px_motion(thT=1)\n";
    std::vector<std::string> first;
    for (int threads : {1, 4}) {
        Counts counts;
        const RunResult run = runScript(script, threads, counts);
        ASSERT_EQ(run.frames.size(), static_cast<size_t>(kFrames));
        for (int n = 0; n < kFrames; ++n) EXPECT_EQ(counts.made[n].load(), 1) << "frame " << n << ", " << threads << " threads";
        if (first.empty()) first = run.frames;
        EXPECT_TRUE(run.frames == first) << threads << " threads";
    }
}

// px_invert works in place; a frame that only it reads is taken over, not copied. A frame read
// twice is copied for the first reader that writes, and the last reader takes it over (but for
// the first and last frames, which stay in the store until it is full).
TEST(RunnerCache, InPlaceFiltersTakeOverFramesNobodyElseHolds) {
    struct Case {
        const char* script;
        long copiesPerFrame;
    };
    const Case cases[] = {
        {"CountingClip().px_invert().px_invert().px_invert()", 0},
        {"a = CountingClip().px_invert()\npx_logic(a.px_invert(), a.px_binarize(), mode=\"and\")", 1},
        {"CountingClip().px_motion()", 1},
    };
    for (const Case& c : cases) {
        for (int threads : {1, 3}) {
            Counts counts;
            const RunResult run = runScript(c.script, threads, counts);
            EXPECT_EQ(run.frames.size(), static_cast<size_t>(kFrames));
            EXPECT_LE(run.copies, c.copiesPerFrame * kFrames + 2) << c.script << ", " << threads << " threads";
            for (int n = 0; n < kFrames; ++n) EXPECT_EQ(counts.made[n].load(), 1) << c.script << ", frame " << n;
        }
    }
}

}  // namespace
}  // namespace PellixTest
