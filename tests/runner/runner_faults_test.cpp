// The runner under faults: failed writes, outputs that are inputs, errors before the first frame,
// signals, threads that cannot start, long chains, and scripts from odd places.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "runner/runner_process.h"

namespace PellixTest {
namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

TEST(RunnerFaults, EveryCommandReportsAFailedWriteToStandardOutput) {
    for (const char* command : {"functions", "eval -e '\"hi\"'", "--help", "run --help", "eval -e 'TestClip()'"}) {
        const RunnerResult r = runShell(std::string("$PELLIX ") + command + " >/dev/full; echo \"status $?\" >&2");
        EXPECT_NE(r.err.find("pellix: cannot write to standard output: No space left on device"), std::string::npos)
            << command << ": " << r.err;
        EXPECT_NE(r.err.find("status 1"), std::string::npos) << command << ": " << r.err;
    }
}

// However the output is spelled, an input of the run is refused before anything is written.
TEST(RunnerFaults, AnOutputThatIsAnInputIsRefusedAndLeftAlone) {
    const std::string dir = scratchDir();
    const std::string video = makeY4M(16, 8, 3);
    writeFile(dir + "/a.y4m", video);
    ::symlink((dir + "/a.y4m").c_str(), (dir + "/link.y4m").c_str());
    ::link((dir + "/a.y4m").c_str(), (dir + "/hard.y4m").c_str());
    const std::string script = dir + "/s.pxs", pictureScript = dir + "/s.png";
    writeFile(script, "Y4MSource(\"" + dir + "/a.y4m\").px_invert()\n");
    writeFile(pictureScript, readFile(script));
    const std::string source = "Y4MSource(\"" + dir + "/a.y4m\").px_invert()";
    struct Case {
        std::vector<std::string> args;
        std::string victim;
    };
    const Case cases[] = {
        {{"run", "-e", source, "-o", dir + "/a.y4m"}, "the input of Y4MSource(\"" + dir + "/a.y4m\")"},
        {{"run", "-e", source, "-o", dir + "/../" + dir.substr(dir.rfind('/') + 1) + "/a.y4m"}, "the input of Y4MSource"},
        {{"run", "-e", source, "-o", dir + "/link.y4m"}, "the input of Y4MSource"},
        {{"run", "-e", source, "-o", dir + "/hard.y4m"}, "the input of Y4MSource"},
        {{"run", script, "-o", script}, "the script '" + script + "'"},
        {{"snapshot", pictureScript, "--frame", "0", "-o", pictureScript}, "the script '" + pictureScript + "'"},
    };
    for (const Case& c : cases) {
        const RunnerResult r = runPellix(c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("is the same file as " + c.victim), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("writing it would destroy an input of this run"), std::string::npos) << r.err;
    }
    EXPECT_EQ(readFile(dir + "/a.y4m"), video);
    EXPECT_EQ(readFile(script).substr(0, 9), "Y4MSource");
}

// Files and pipes give the same answer at the end of the input, and an error before the first
// frame leaves no output behind (nor empties one that was there).
TEST(RunnerFaults, FilesAndPipesAgreeAndNothingIsLeftBehind) {
    const std::string dir = scratchDir();
    const std::string five = makeY4M(16, 8, 5), none = makeY4M(16, 8, 0);
    writeFile(dir + "/five.y4m", five);
    writeFile(dir + "/none.y4m", none);
    struct Case {
        const char* what;
        std::string source;  // a file, or "-" with `input` on standard input
        std::string input;
        std::vector<std::string> extra;
        std::string message;
    };
    const Case cases[] = {
        {"no frames, file", dir + "/none.y4m", "", {}, "the stream has no frames"},
        {"no frames, pipe", "-", none, {}, "Y4MSource: standard input: the stream has no frames"},
        {"start past the end, file", dir + "/five.y4m", "", {"--start", "9"}, "--start 9 is past the last frame of the clip (4)"},
        {"start past the end, pipe", "-", five, {"--start", "9"}, "--start 9 is past the last frame of the stream (4)"},
        {"bad first frame, pipe", "-", five.substr(0, 60), {}, "frame 0 is truncated"},
    };
    int k = 0;
    for (const Case& c : cases) {
        for (bool existing : {false, true}) {
            const std::string out = dir + "/out" + std::to_string(k++) + ".y4m";
            if (existing) writeFile(out, "keep me");
            std::vector<std::string> args{"run", "-e", "Y4MSource(\"" + c.source + "\")", "-o", out};
            args.insert(args.end(), c.extra.begin(), c.extra.end());
            const RunnerResult r = runPellix(args, c.input);
            EXPECT_EQ(r.status, 1) << c.what;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
            if (existing) EXPECT_EQ(readFile(out), "keep me") << c.what;
            else EXPECT_FALSE(exists(out)) << c.what << ": a file was left behind";
        }
    }
}

// SIGINT and SIGTERM end the output after the last whole frame, with a message and 128 + the
// signal as the exit status, whether the output is a file or a pipe; the progress line ends
// before the message.
TEST(RunnerFaults, ASignalEndsTheOutputAfterAWholeFrame) {
    const std::string dir = scratchDir();
    // Milliseconds per frame, so that the signal comes while the run goes on however slowly the
    // test reacts, yet a bounded output if the signal were lost.
    std::string script = "TestClip(width=640, height=480, length=200)\n";
    for (int i = 0; i < 100; ++i) script += "px_inflate()\n";
    const size_t frameBytes = 640 * 480 * 3 / 2;
    for (int signal : {SIGINT, SIGTERM}) {
        for (bool toFile : {false, true}) {
            const std::string out = dir + "/sig" + std::to_string(signal) + (toFile ? "f" : "p") + ".y4m";
            std::vector<std::string> args{"run", "-e", script, "--threads", "2", "--progress"};
            if (toFile) args.insert(args.end(), {"-o", out});
            // A file takes its name only when it is closed: its progress is on standard error.
            const RunnerResult r = runPellixSignalled(args, signal, [&](const RunnerResult& sofar) {
                return toFile ? framesInProgress(sofar.err) > 3 : sofar.out.size() > 3 * frameBytes;
            });
            ASSERT_EQ(r.status, 128 + signal) << r.err;
            EXPECT_NE(r.err.find(" fps"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(signal == SIGINT ? "\npellix: stopped by SIGINT after " : "\npellix: stopped by SIGTERM after "),
                      std::string::npos)
                << r.err;
            const std::string bytes = toFile ? readFile(out) : r.out;
            const ParsedY4M parsed = parseY4M(bytes);
            ASSERT_GE(parsed.frames.size(), 3u);
            EXPECT_EQ(bytes.size(), parsed.header.size() + 1 + parsed.frames.size() * (6 + frameBytes))
                << "the last frame is whole";
            EXPECT_NE(r.err.find("after " + std::to_string(parsed.frames.size()) + " whole frames"), std::string::npos)
                << r.err;
        }
    }
}

// Every output is written under a name of its own and takes the target's name only when it is
// complete. A full disk, a file-size limit (whose signal the runner ignores, so that the write
// fails) or SIGKILL leaves the earlier file of that name as it was and nothing else in its folder.
TEST(RunnerFaults, AFailedOutputLeavesTheEarlierFileAndNothingElse) {
    std::vector<std::string> outputs = {"out.y4m", "out.png"};
#ifdef PELLIX_HAVE_FFMPEG
    outputs.insert(outputs.end(), {"out.mkv", "out.mp4"});
#endif
    // A small file system of its own needs root (and a mount namespace, so that nothing outlives
    // the test); without them the file-size limit and SIGKILL show the same.
    const bool mountable = ::geteuid() == 0 && runShell("unshare -m true").status == 0;
    if (!mountable) std::fprintf(stderr, "note: the full-disk cases need root and unshare -m; skipped\n");
    for (const std::string& output : outputs) {
        const bool picture = output == "out.png";
        const std::string command =
            picture ? "$PELLIX snapshot -e 'TestClip(width=640, height=480)' --frame 0 -o " + output
                    : "$PELLIX run -e 'TestClip(width=320, height=240, length=20)' --quiet -o " + output;
        for (const char* fault : {"a file-size limit", "a full disk"}) {
            const bool disk = std::string(fault) == "a full disk";
            if (disk && !mountable) continue;
            SCOPED_TRACE(output + ", " + fault);
            const std::string dir = scratchDir();
            const std::string body = "cd " + dir + " && printf earlier > " + output + " && " +
                                     (disk ? "" : "ulimit -f 40 && ") + command + "; echo status=$?; ls -A; cat " + output;
            const RunnerResult r =
                disk ? runShell("PELLIX=\"$PELLIX\" unshare -m bash -c 'mount -t tmpfs -o size=64k tmpfs " + dir + " && " +
                                std::regex_replace(body, std::regex("'"), "'\\''") + "'")
                     : runShell(body);
            EXPECT_EQ(r.out, "status=1\n" + output + "\nearlier") << r.err;
            EXPECT_NE(r.err.find(disk ? "No space left on device" : "File too large"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("; '" + output + "' is left as it was before the run"), std::string::npos) << r.err;
        }
        if (picture) continue;
        SCOPED_TRACE(output + ", SIGKILL");
        const std::string dir = scratchDir();
        writeFile(dir + "/" + output, "earlier");
        const RunnerResult killed = runPellixSignalled(
            {"run", "-e", "TestClip(width=320, height=240, length=100000)", "--progress", "-o", dir + "/" + output},
            SIGKILL, [](const RunnerResult& sofar) { return framesInProgress(sofar.err) > 5; });
        EXPECT_EQ(killed.status, 128 + SIGKILL);
        EXPECT_EQ(runShell("ls -A " + dir).out, output + "\n");
        EXPECT_EQ(readFile(dir + "/" + output), "earlier");
    }
}

// Standard output redirected to a file cannot be replaced, but a write that fails part-way is cut
// off again: the stream ends after the last whole frame.
TEST(RunnerFaults, StandardOutputEndsAfterTheLastWholeFrame) {
    const std::string file = scratchDir() + "/out.y4m";
    const RunnerResult r =
        runShell("ulimit -f 100; $PELLIX run -e 'TestClip(width=64, height=48, length=100)' --quiet > " + file);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write to standard output: File too large"), std::string::npos) << r.err;
    const std::string bytes = readFile(file);
    const ParsedY4M parsed = parseY4M(bytes);
    ASSERT_GT(parsed.frames.size(), 10u);
    EXPECT_EQ(bytes.size(), parsed.header.size() + 1 + parsed.frames.size() * (6 + 64 * 48 * 3 / 2));
}

// Ctrl-C reaches every process of a pipeline: a reader that dies of it closes the pipe while the
// runner is writing, and that is the interruption (130), not a failed write.
TEST(RunnerFaults, AReaderThatClosesThePipeOnCtrlCIsTheInterruption) {
    const RunnerResult r = runShell(
        "set -m\n"
        "( $PELLIX run -e 'TestClip(width=320, height=240, length=100000)' --quiet; echo \"status $?\" >&2 ) | sleep 60 &\n"
        "sleep 0.3\n"
        "kill -INT -- -$(jobs -p)\n"
        "wait\n");
    EXPECT_NE(r.err.find("pellix: stopped by SIGINT after "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("status 130"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("cannot write"), std::string::npos) << r.err;
}

TEST(RunnerFaults, WorkersThatCannotStartAreAClearError) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory does not fit under a memory limit";
    const RunnerResult r = runShell(
        "ulimit -v 4000000; $PELLIX run -e 'TestClip(width=64, height=48, length=50)' --threads 2000 -o /dev/null; "
        "echo \"status $?\" >&2");
    EXPECT_NE(r.err.find("pellix: cannot start worker "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" of 2000: Resource temporarily unavailable"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("status 1"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("terminate"), std::string::npos) << r.err;
}

// The longest chain a script may make runs on workers and for a snapshot, whatever the stack
// limit of the shell (the sanitizer build included, in its own CI run); with a temporal filter
// at every other step, it costs its length, not two to the power of half of it.
TEST(RunnerFaults, TheLongestChainRunsWithASmallSystemStack) {
    const std::string dir = scratchDir();
    std::string script = "BlankClip(width=16, height=8, length=3, y=7)\n";
    // A still picture shows no motion: every px_motion gives 0, and the last px_invert 255.
    for (int i = 0; i < 9999; ++i) script += i % 2 ? "px_motion()\n" : "px_invert()\n";
    writeFile(dir + "/chain.pxs", script);
    const RunnerResult run = runShell("ulimit -s 4096; $PELLIX run " + dir + "/chain.pxs --threads 2");
    ASSERT_EQ(run.status, 0) << run.err;
    const ParsedY4M frames = parseY4M(run.out);
    ASSERT_EQ(frames.frames.size(), 3u);
    EXPECT_EQ(frames.frames[2].substr(0, 16), std::string(16, '\xff'));
    const RunnerResult snap =
        runShell("ulimit -s 4096; $PELLIX snapshot " + dir + "/chain.pxs --frame 1 -o " + dir + "/chain.png");
    EXPECT_EQ(snap.status, 0) << snap.err;
    writeFile(dir + "/long.pxs", script + "px_invert()\n");
    const RunnerResult tooLong = runPellix({"eval", dir + "/long.pxs"});
    EXPECT_NE(tooLong.err.find("the script makes more than 10000 calls"), std::string::npos) << tooLong.err;
}

// A script has no loops, but a line may double a string: strings stop at their limit with a
// message, and so do all of them together, long before the memory runs out.
TEST(RunnerFaults, StringsStopAtTheirLimit) {
    std::string doubling = "s = \"0123456789abcdef\"\n";
    for (int i = 0; i < 40; ++i) doubling += "s = s + s\n";
    const RunnerResult doubled = runPellix({"eval", "-e", doubling + "s"});
    EXPECT_EQ(doubled.status, 1);
    EXPECT_NE(doubled.err.find("-e:24:7: joining strings of 67108864 and 67108864 bytes would make one too long: a "
                               "script's string may hold 64 MiB"),
              std::string::npos)
        << doubled.err;
    std::string growing = "t = \"0123456789abcdef\"\n";
    for (int i = 0; i < 14; ++i) growing += "t = t + t\n";
    for (int i = 0; i < 100; ++i) growing += "s" + std::to_string(i + 1) + " = " + (i ? "s" + std::to_string(i) : "t") + " + t\n";
    const RunnerResult grown = runPellix({"eval", "-e", growing + "t"});
    EXPECT_EQ(grown.status, 1);
    EXPECT_NE(grown.err.find("the script's strings would take more than 512 MiB in all"), std::string::npos) << grown.err;
}

TEST(RunnerFaults, ScriptsFromStandardInputAndWithAByteOrderMark) {
    const std::string dir = scratchDir();
    writeFile(dir + "/bom.pxs", "\xEF\xBB\xBFpx_polish(\"x*2\")\n");
    EXPECT_EQ(runPellix({"eval", dir + "/bom.pxs"}).out, "x 2 * \n");
    const RunnerResult piped = runPellix({"eval", "-"}, "\xEF\xBB\xBF" "a = 3\na * 4\n");
    EXPECT_EQ(piped.out, "12\n") << piped.err;
    const RunnerResult both = runPellix({"run", "-"}, "Y4MSource(\"-\")\n");
    EXPECT_EQ(both.status, 1);
    EXPECT_NE(both.err.find("standard input:1:1: Y4MSource: standard input: the script comes from there, so the video cannot"),
              std::string::npos)
        << both.err;
}

}  // namespace
}  // namespace PellixTest
