// Frame memory: buffers reused from the pool come back blank with their guards whole, a stream
// takes memory for a frame only as its bytes arrive and holds a huge frame once, and the workers
// stay within the memory budget.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "host/core/environment.h"
#include "host/core/host_error.h"
#include "host/io/y4m.h"
#include "runner/runner_process.h"

namespace PellixTest {
namespace {

using namespace PellixHost;

TEST(RunnerMemory, PooledBuffersComeBackBlankWithWholeGuards) {
    Environment env;
    VideoInfo vi;
    vi.width = 40;
    vi.height = 6;
    const uint8_t* reused[3];
    {
        PVideoFrame f = env.NewVideoFrame(vi, 16);
        auto* hf = static_cast<HostFrame*>(f.get());
        for (int p = 0; p < 3; ++p) {
            reused[p] = f->GetReadPtr(p);
            // Samples, padding and both guard zones scribbled over.
            std::memset(hf->data(p) - 16, 0x5C, hf->planeBytes(p) + 32);
        }
    }
    const PVideoFrame again = env.NewVideoFrame(vi, 16);
    auto* hf = static_cast<HostFrame*>(again.get());
    EXPECT_TRUE(hf->guardsIntact());
    for (int p = 0; p < 3; ++p) {
        const uint8_t* plane = again->GetReadPtr(p);
        EXPECT_TRUE(plane == reused[0] || plane == reused[1] || plane == reused[2]) << "plane " << p << " is not from the pool";
        for (size_t i = 0; i < hf->planeBytes(p); ++i) ASSERT_EQ(hf->data(p)[i], p == 0 ? 0 : 128) << p << " " << i;
    }
}

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmRSS:") == 0) return std::stol(line.substr(6));
    return -1;
}

// A 16384x16384 frame is 402 MB; a stream that declares one and then gives a few bytes must not
// cost that much before it is found short.
TEST(RunnerMemory, AStreamTakesMemoryOnlyAsFrameBytesArrive) {
    for (size_t body : {size_t(0), size_t(100000)}) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        const std::string data = "YUV4MPEG2 W16384 H16384 F25:1\nFRAME\n" + std::string(body, '\x40');
        ::fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
        ASSERT_EQ(::write(ends[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
        ::close(ends[1]);
        Environment env;
        Y4MOpenResult opened = openY4M("/proc/self/fd/" + std::to_string(ends[0]));
        const long before = residentKilobytes();
        std::string error;
        try {
            opened.stream->ensure(0, &env);
        } catch (const HostError& e) {
            error = e.what();
        }
        EXPECT_NE(error.find("frame 0 is truncated: the input ends after " + std::to_string(body) + " of its 402653184 bytes"),
                  std::string::npos)
            << error;
        // The sanitizers' shadow of the untouched frame is counted too: well under a quarter of it.
        EXPECT_LT(residentKilobytes() - before, 64 * 1024) << body << " bytes of body";
        opened = Y4MOpenResult();
        ::close(ends[0]);
    }
}

// A stream's frames are held as far back as its readers look (not four frames whatever they
// are), and a frame no one needs goes before the next takes its memory. Frames in flight share a
// budget of 512 MiB, so 16384x12288 4:2:0 frames of 288 MiB are made one at a time, each held
// once, as a file's would be (frames of 256 MiB or less may have two in flight). The sanitizers
// keep a freed frame a while.
TEST(RunnerMemory, AHugeStreamFrameIsHeldOnce) {
    const long frameKb = 16384L * 12288 * 3 / 2 / 1024;
    const RunnerResult r = runShell(
        "{ printf 'YUV4MPEG2 W16384 H12288 F25:1 C420\\n'; for i in 1 2 3 4; do printf 'FRAME\\n'; head -c " +
        std::to_string(frameKb * 1024) + " /dev/zero; done; } | $PELLIX run -e 'Y4MSource(\"-\")' --quiet -o /dev/null");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_LT(r.peakKilobytes, (kSanitized ? 2 : 1) * frameKb + 128 * 1024);
}

// 64 workers at 8K would hold some 12 GiB of frames: the first frame says what one takes, and no
// more workers make frames than the budget holds, which the runner says once.
TEST(RunnerMemory, WorkersFitTheMemoryBudget) {
    const RunnerResult r = runPellix({"run", "-e", "TestClip(width=7680, height=4320, length=12).px_inflate()",
                                      "--threads", "64", "--memory", "1G", "--quiet", "-o", "/dev/null"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("pellix: frames of 7680x4320 take about "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("64 workers would need "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(", more than the memory budget of 1.0 GiB (--memory): "), std::string::npos) << r.err;
    // Half the budget again for what is not a frame: the program, the sanitizers' bookkeeping.
    EXPECT_LT(r.peakKilobytes, 1024 * 1024 * 3 / 2) << r.err;
    const RunnerResult typo = runPellix({"run", "-e", "TestClip()", "--memory", "lots"});
    EXPECT_EQ(typo.status, 2);
    EXPECT_NE(typo.err.find("--memory needs a size such as 2G, 512M or 1.5GiB, not 'lots'"), std::string::npos)
        << typo.err;
}

}  // namespace
}  // namespace PellixTest
