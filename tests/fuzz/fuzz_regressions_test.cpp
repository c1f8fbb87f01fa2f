// Inputs that once made a fuzz target fail, replayed through the same checks: the files under
// tests/fuzz_regressions/<target>/, one input each, named after the fault they showed. A
// filter_call input means its call only through the present decoder of the check, so each of
// those faults is also written out below as the call it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/checks/checks.h"
#include "support/compare_levels.h"
#include "support/module_host.h"

namespace {

namespace fs = std::filesystem;

void replayDir(const fs::path& dir, const std::string& target, const std::function<void(const uint8_t*, size_t)>& check) {
    if (!fs::exists(dir)) return;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<uint8_t> input{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        try {
            check(input.data(), input.size());
        } catch (const PellixFuzz::Finding& f) {
            ADD_FAILURE() << target << "/" << entry.path().filename().string() << ": " << f.what();
        }
    }
}

void replay(const std::string& target, const std::function<void(const uint8_t*, size_t)>& check) {
    replayDir(fs::path(PELLIX_SOURCE_DIR) / "tests" / "fuzz_regressions" / target, target, check);
}

TEST(FuzzRegressions, ParsersReplayTheirInputs) {
    replay("polish", PellixFuzz::checkPolish);
    replay("number_list", PellixFuzz::checkNumberList);
    replay("infix", PellixFuzz::checkInfix);
    replay("coordinate_list", PellixFuzz::checkCoordinateList);
    replay("y4m", PellixFuzz::checkY4m);
    replay("expr", PellixFuzz::checkCompiledExpression);
    replay("video_source", PellixFuzz::checkVideoSource);
    // The YUV4MPEG2 target's seeds hold a stream of every kind of tag, deep ones included.
    replayDir(fs::path(PELLIX_SOURCE_DIR) / "fuzz" / "corpus" / "y4m", "corpus/y4m", PellixFuzz::checkY4m);
}

// The seeds of the VideoSource target are one small file of each kind (FFV1, MJPEG, MPEG-2 in a
// program and a transport stream, H.264, MPEG-4, VP9, YUV4MPEG2, PNG): each must read alike in
// order and backwards before the fuzzer mutates it.
TEST(FuzzRegressions, VideoSourceSeedsReadAlikeInAnyOrder) {
    replayDir(fs::path(PELLIX_SOURCE_DIR) / "fuzz" / "corpus" / "video_source", "corpus/video_source",
              PellixFuzz::checkVideoSource);
}

// Lines of exactly the longest allowed length: the file reader once refused them while the pipe
// reader took them, and called a long FRAME header a truncated frame.
TEST(FuzzRegressions, Y4mReadersAgreeOnLinesOfTheLongestLength) {
    for (const std::string& stream :
         {"YUV4MPEG2 W2 H2\nFRAME " + std::string(4090, 'x') + "\n123456",    // a FRAME line of 4096 bytes
          "YUV4MPEG2 W2 H2\nFRAME " + std::string(4091, 'x') + "\n123456",    // one byte too long
          "YUV4MPEG2 W2 H2 X" + std::string(65519, 'x') + "\nFRAME\n123456",  // a header of 65536 bytes
          "YUV4MPEG2 W2 H2 X" + std::string(65520, 'x') + "\nFRAME\n123456"}) {
        try {
            PellixFuzz::checkY4m(reinterpret_cast<const uint8_t*>(stream.data()), stream.size());
        } catch (const std::exception& e) {
            ADD_FAILURE() << "a stream of " << stream.size() << " bytes: " << e.what();
        }
    }
}

// A custom detector whose magnitudes exceed 255, with a low threshold of 255: the MMX kernel saw
// its magnitudes saturated to 255 and gave 0 where the plain kernel gives 255.
TEST(FuzzRegressions, EdgeCustomMagnitudesAboveALowThresholdOf255) {
    PellixTest::compareLevels("px_edge", {},
                              {{"mode", "-1 0 0 -1 0 0 0 1 1 0"}, {"thY1", 255}, {"thY2", 0}, {"thC1", 255},
                               {"thC2", 255}, {"U", 3}, {"V", 3}});
}

TEST(FuzzRegressions, FilterCallsReplayTheirInputs) {
    PellixTest::ModuleHost host;
    replay("filter_call", [&](const uint8_t* data, size_t size) { PellixFuzz::checkFilterCall(host.env, data, size); });
}

TEST(FuzzRegressions, ScriptsReplayTheirInputs) {
    PellixTest::ModuleHost host;
    replay("script", [&](const uint8_t* data, size_t size) { PellixFuzz::checkScript(host.env, data, size); });
}

}  // namespace
