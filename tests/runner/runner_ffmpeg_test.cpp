// A real client on both sides of the pipe: ffmpeg encodes YUV4MPEG2, pellix filters it, and
// ffmpeg decodes the result.
#include <gtest/gtest.h>

#include "runner/runner_process.h"

namespace PellixTest {
namespace {

// The frames of stream 0 that ffmpeg's framecrc output lists.
int framecrcFrames(const std::string& listing) {
    int frames = 0;
    for (size_t pos = 0; (pos = listing.find("\n0, ", pos)) != std::string::npos; ++pos) ++frames;
    return frames;
}

TEST(RunnerFfmpeg, DecodesEveryFramePellixWrites) {
    if (!haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    const RunnerResult r = runShell(
        "ffmpeg -v error -f lavfi -i testsrc=size=352x288:rate=25 -frames:v 48 -pix_fmt yuv420p -f yuv4mpegpipe - | "
        "$PELLIX run -e 'Y4MSource(\"-\").px_binarize(threshold=100).px_invert()' --threads 4 | "
        "ffmpeg -v error -f yuv4mpegpipe -i - -f framecrc -");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(framecrcFrames(r.out), 48) << r.out;
    EXPECT_NE(r.out.find("352x288"), std::string::npos) << r.out;
}

// Every format through ffmpeg both ways: ffmpeg's frames go in, Pellix writes them back out
// through the identity (invert twice, chroma too), and ffmpeg decodes exactly the bytes it
// would decode from its own stream. A filter run on several threads gives every frame.
TEST(RunnerFfmpeg, ReadsBackEveryFormatPellixWrites) {
    if (!haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    const std::string dir = scratchDir();
    struct Format { const char* pixFmt; const char* tag; };
    const Format formats[] = {{"yuv420p", "C420"}, {"yuv444p", "C444"}, {"yuv422p", "C422"}, {"yuv411p", "C411"},
                              {"gray", "Cmono"}};
    for (const Format& f : formats) {
        SCOPED_TRACE(f.pixFmt);
        const std::string pix = f.pixFmt;
        const std::string in = dir + "/" + pix + ".y4m", out = dir + "/" + pix + "-out.y4m";
        RunnerResult r = runShell("ffmpeg -v error -f lavfi -i testsrc=size=100x36:rate=25 -frames:v 6 -pix_fmt " + pix +
                                  " -f yuv4mpegpipe -y " + in);
        ASSERT_EQ(r.status, 0) << r.err;
        r = runPellix({"run", "-e", "Y4MSource(\"" + in + "\").px_invert(U=3, V=3).px_invert(U=3, V=3)", "-o", out});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(parseY4M(readFile(out)).header.find(std::string(" ") + f.tag), std::string::npos);
        const RunnerResult theirs = runShell("ffmpeg -v error -i " + in + " -f rawvideo -pix_fmt " + pix + " -");
        const RunnerResult ours = runShell("ffmpeg -v error -i " + out + " -f rawvideo -pix_fmt " + pix + " -");
        ASSERT_EQ(ours.status, 0) << ours.err;
        EXPECT_FALSE(theirs.out.empty());
        EXPECT_TRUE(ours.out == theirs.out) << ours.out.size() << " bytes decoded, " << theirs.out.size() << " expected";

        r = runShell("$PELLIX run -e 'Y4MSource(\"" + in + "\").px_edge(U=3, V=3)' --threads 3 | "
                     "ffmpeg -v error -f yuv4mpegpipe -i - -f framecrc -");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(framecrcFrames(r.out), 6) << r.out;
    }
}

}  // namespace
}  // namespace PellixTest
