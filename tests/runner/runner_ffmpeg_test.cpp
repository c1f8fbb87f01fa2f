// A real client on both sides of the pipe: ffmpeg encodes YUV4MPEG2, pellix filters it, and
// ffmpeg decodes the result.
#include <gtest/gtest.h>

#include "runner/runner_process.h"

namespace PellixTest {
namespace {

TEST(RunnerFfmpeg, DecodesEveryFramePellixWrites) {
    if (!haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    const RunnerResult r = runShell(
        "ffmpeg -v error -f lavfi -i testsrc=size=352x288:rate=25 -frames:v 48 -pix_fmt yuv420p -f yuv4mpegpipe - | "
        "$PELLIX run -e 'Y4MSource(\"-\").px_binarize(threshold=100).px_invert()' --threads 4 | "
        "ffmpeg -v error -f yuv4mpegpipe -i - -f framecrc -");
    ASSERT_EQ(r.status, 0) << r.err;
    int frames = 0;
    size_t pos = 0;
    while ((pos = r.out.find("\n0, ", pos)) != std::string::npos) ++frames, ++pos;
    EXPECT_EQ(frames, 48) << r.out;
    EXPECT_NE(r.out.find("352x288"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace PellixTest
