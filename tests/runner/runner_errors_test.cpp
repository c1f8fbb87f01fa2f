// Bad input of every kind gets a clear message and a failing status, never a crash.
#include <gtest/gtest.h>

#include "runner/runner_process.h"

namespace PellixTest {
namespace {

// Gives the program broken scripts, streams, options and outputs, and checks that each ends with
// the right status and a message that says what is wrong. Most cases are rows of one table of
// BadInput, run by a single loop that applies the same checks to each. Two further tests cover
// failures in the middle of a run, where some output has already been written: a stream that ends
// inside a frame, and a reader that closes the pipe.
struct BadInput {
    // Names the row in failure messages and has no part in the checks, so it should tell similar
    // cases apart.
    const char* what;
    std::vector<std::string> args;
    // Left empty by rows that do not read standard input. For the "empty input" row the empty text
    // is the point of the test.
    std::string input;  // standard input
    // 2 when the command line itself is wrong, such as an unknown option or a value out of range.
    // 1 when the command is well formed but its script, input, module or output fails, including a
    // frame number that turns out to be past the end of the clip.
    int status;
    // A fragment that may appear anywhere in standard error. Rows leave out parts that other rows
    // already check, such as a position in the script or the full list of formats.
    std::string message;  // expected in standard error
};

// Adds one FRAME line and 24 bytes, exactly one 4x4 picture at 4:2:0 (16 luma bytes and 4 for each
// chroma plane). With W4 H4 the tag under test is then the only thing wrong. Cmono16 needs 4 * 4 *
// 2 = 32 bytes, so the same 24 bytes make its frame truncated.
std::string header(const std::string& tags) { return "YUV4MPEG2 " + tags + "\nFRAME\n" + std::string(24, 'x'); }

// To add a case, add a row: the arguments, the standard input, the status and a piece of the
// message. The rows are grouped as script, stream, command line and output.
TEST(RunnerErrors, EveryBadInputGetsItsMessage) {
    const std::string run = "run";
    // Reading the stream from standard input lets a row hold its broken bytes directly, with no
    // file to write first. Messages about such streams call the source "standard input" instead of
    // giving a path.
    const std::string stdinSource = "Y4MSource(\"-\")";
    // Positions read -e:line:column and count from 1. In the first row the second line, "b = (a +
    // 2", has 10 characters, so the missing parenthesis is reported at column 11. Several rows sit
    // just past a limit: the 501st of 600 parentheses, and a rate one above 2147483647. The
    // largest --start and the largest --count add up to 1073741823 + 1073741824 = 2147483647,
    // which still fits a signed 32-bit int.
    const BadInput cases[] = {
        // The script.
        {"syntax", {"eval", "-e", "a = 1\nb = (a + 2"}, "", 1, "-e:2:11: expected ')' to close the parenthesis, found the end of the line"},
        {"missing argument value", {"eval", "-e", "TestClip(width=)"}, "", 1, "-e:1:16: expected a value for the argument 'width' of TestClip, found ')'"},
        {"separator", {"eval", "-e", "TestClip(width=8 height=8)"}, "", 1, "-e:1:18: expected ',' or ')' in the arguments of TestClip, found 'height'"},
        {"trailing tokens", {"eval", "-e", "1 2"}, "", 1, "-e:1:3: expected the end of the line after the statement, found the number 2"},
        {"bad character", {"eval", "-e", "x = 1 @ 2"}, "", 1, "-e:1:7: unexpected character '@'"},
        {"unterminated string", {"eval", "-e", "px_polish(\"x*2)"}, "", 1, "-e:1:11: unterminated string"},
        {"unterminated triple-quoted string", {"eval", "-e", "a = \"\"\"x\n\"y\"\n"}, "", 1,
         "-e:1:5: unterminated string: expected '\"\"\"' before the end of the script"},
        // Lines and columns count on past a string of several lines.
        {"after a triple-quoted string", {"eval", "-e", "a = \"\"\"x\ny\"\"\" + 1"}, "", 1,
         "-e:2:6: '+' cannot combine a string and an int"},
        {"huge integer", {"eval", "-e", "3000000000"}, "", 1, "-e:1:1: the integer 3000000000 does not fit in 32 bits"},
        {"unknown function", {"eval", "-e", "\n  px_blur(3)"}, "", 1, "-e:2:3: there is no function named 'px_blur'"},
        {"unknown name", {"eval", "-e", "clip2"}, "", 1, "-e:1:1: there is no variable or function named 'clip2'"},
        {"unknown argument", {"eval", "-e", "TestClip(size=3)"}, "", 1, "-e:1:1: TestClip: there is no argument named 'size'"},
        {"duplicated argument", {"eval", "-e", "TestClip(width=64, WIDTH=32)"}, "", 1, "-e:1:20: TestClip: argument 'WIDTH' is given twice"},
        {"positional given by name too", {"eval", "-e", "BlankClip(32, width=32)"}, "", 1, "BlankClip: argument 'width' is given twice"},
        {"wrong type", {"eval", "-e", "TestClip().px_binarize(threshold=\"high\")"}, "", 1, "-e:1:12: px_binarize: argument 'threshold' must be an int, not a string"},
        {"clip missing", {"eval", "-e", "px_invert()"}, "", 1, "-e:1:1: px_invert: argument 1 (a clip) is missing"},
        {"too many arguments", {"eval", "-e", "TestClip(1, 2, 3, 4, 5, 6, \"420\", 8, 9)"}, "", 1, "TestClip: too many arguments (it takes at most 8)"},
        {"arithmetic types", {"eval", "-e", "1 + \"a\""}, "", 1, "-e:1:3: '+' cannot combine an int and a string"},
        {"division by zero", {"eval", "-e", "4 / (2 - 2)"}, "", 1, "-e:1:3: division by zero"},
        {"nesting", {"eval", "-e", std::string(600, '(') + "1" + std::string(600, ')')}, "", 1, "-e:1:501: the expression is nested too deeply (more than 500 levels)"},
        {"no value", {"eval", "-e", "a = 1"}, "", 1, "the script has no value"},
        {"value not a clip", {run, "-e", "x = TestClip()\n\"text\""}, "", 1, "-e:2:1: the script's value is a string, not a clip"},
        {"filter refuses", {"eval", "-e", "StackHorizontal(TestClip(), BlankClip(64, 64))"}, "", 1, "StackHorizontal: clip 2 is 64x64 but clip 1 is 640x360 (the heights must match)"},
        {"mixed formats", {"eval", "-e", "StackVertical(TestClip(), TestClip(format=\"444\"))"}, "", 1, "StackVertical: clip 2 is YUV 4:4:4 8-bit but clip 1 is YUV 4:2:0 8-bit (the clips must have one format)"},
        {"mixed depths", {"eval", "-e", "StackHorizontal(TestClip(bits=10), TestClip())"}, "", 1, "StackHorizontal: clip 2 is YUV 4:2:0 8-bit but clip 1 is YUV 4:2:0 10-bit (the clips must have one format)"},
        {"too deep", {"eval", "-e", "TestClip(bits=32)"}, "", 1, "TestClip: bits must be 8 to 16, not 32 (Pellix takes integer samples of 8 to 16 bits in 4:2:0, 4:2:2, 4:4:4, 4:1:1 and grey; no floating point)"},
        {"depth in the format", {"eval", "-e", "BlankClip(format=\"420p10\")"}, "", 1, "BlankClip: unknown format \"420p10\" (use \"420\", \"422\", \"444\", \"411\", \"grey\"; the depth goes in bits=, 8 to 16)"},
        {"sample beyond the depth", {"eval", "-e", "BlankClip(bits=10, u=1024)"}, "", 1, "BlankClip: u must be 0 to 1023 at 10 bits, not 1024"},
        {"unknown format", {"eval", "-e", "TestClip(format=\"yuv\")"}, "", 1, "TestClip: unknown format \"yuv\" (use \"420\", \"422\", \"444\", \"411\", \"grey\")"},
        {"format size", {"eval", "-e", "BlankClip(6, 4, format=\"411\")"}, "", 1, "BlankClip: 4:1:1 needs a width that is a multiple of 4, not 6x4"},
        {"missing script file", {"eval", "/nonexistent/s.pxs"}, "", 1, "cannot read the script '/nonexistent/s.pxs'"},
        // YUV4MPEG2 input.
        {"missing file", {"eval", "-e", "Y4MSource(\"/nonexistent.y4m\")"}, "", 1, "Y4MSource: '/nonexistent.y4m': cannot open: No such file or directory"},
        {"bad signature", {run, "-e", stdinSource}, "RIFF....AVI LIST", 1, "Y4MSource: standard input: not a YUV4MPEG2 stream"},
        {"empty input", {run, "-e", stdinSource}, "", 1, "Y4MSource: standard input: the input is empty"},
        {"no width", {run, "-e", stdinSource}, header("H4 F25:1"), 1, "the stream header gives no width (W)"},
        {"no height", {run, "-e", stdinSource}, header("W4 F25:1"), 1, "the stream header gives no height (H)"},
        {"malformed width", {run, "-e", stdinSource}, header("W4x H4"), 1, "malformed width 'W4x' in the stream header"},
        {"zero size", {run, "-e", stdinSource}, header("W0 H4"), 1, "the width 'W0' is out of range (1 to 16384)"},
        {"huge size", {run, "-e", stdinSource}, header("W4 H16386"), 1, "the height 'H16386' is out of range (1 to 16384)"},
        {"absurd size", {run, "-e", stdinSource}, header("W99999999999 H4"), 1, "the width 'W99999999999' is out of range (1 to 16384)"},
        {"absurd rate", {run, "-e", stdinSource}, header("W4 H4 F2147483648:1"), 1,
         "the frame rate 'F2147483648:1' is out of range (1 to 2147483647 for each of its two numbers, or F0:0 for an unknown rate)"},
        {"absurd aspect", {run, "-e", stdinSource}, header("W4 H4 A1:99999999999999999999"), 1,
         "the pixel aspect 'A1:99999999999999999999' is out of range (0 to 2147483647 for each of its two numbers)"},
        {"odd size", {run, "-e", stdinSource}, header("W5 H4"), 1, "4:2:0 needs an even width and height, not 5x4"},
        {"odd 4:2:2 width", {run, "-e", stdinSource}, header("W5 H4 C422"), 1, "4:2:2 needs an even width, not 5x4"},
        {"unknown colour space", {run, "-e", stdinSource}, header("W4 H4 C444alpha"), 1, "unsupported colour space 'C444alpha'; supported: C420jpeg, C420paldv, C420mpeg2, C420, C422, C444, C411, Cmono, or no C tag for 4:2:0, at 8 bits; C420p, C422p, C444p, C411p, or Cmono with a depth of 9 to 16 bits (C420p10, C444p16, Cmono12)"},
        {"32-bit", {run, "-e", stdinSource}, header("W4 H4 C444p32"), 1, "unsupported colour space 'C444p32' (samples deeper than 16 bits); supported: C420jpeg"},
        {"8-bit as deep", {run, "-e", stdinSource}, header("W4 H4 C420p8"), 1, "unsupported colour space 'C420p8'; supported"},
        {"unknown subsampling", {run, "-e", stdinSource}, header("W4 H4 XYSCSS=444ALPHA"), 1, "unsupported colour space 'XYSCSS=444ALPHA'; supported"},
        {"tags disagree", {run, "-e", stdinSource}, header("W4 H4 C420p10 XYSCSS=444P16"), 1, "the stream header's C420p10 and XYSCSS=444P16 name different formats"},
        {"deep frame truncated", {run, "-e", stdinSource}, header("W4 H4 Cmono16"), 1, "frame 0 is truncated: the input ends after 24 of its 32 bytes"},
        {"bad rate", {run, "-e", stdinSource}, header("W4 H4 F25:0"), 1, "the frame rate 'F25:0' is out of range (1 to 2147483647"},
        {"malformed rate", {run, "-e", stdinSource}, header("W4 H4 F25"), 1, "malformed frame rate 'F25' (expected F<num>:<den>"},
        {"bad interlacing", {run, "-e", stdinSource}, header("W4 H4 Ix"), 1, "malformed interlacing 'Ix'"},
        {"no newline", {run, "-e", stdinSource}, "YUV4MPEG2 W4 H4", 1, "the stream header does not end"},
        {"frame header", {run, "-e", stdinSource}, "YUV4MPEG2 W4 H4\nFRAMX\n", 1, "frame 0 does not start with a FRAME header (found 'FRAMX')"},
        // The command line.
        {"no command", {}, "", 2, "usage: pellix COMMAND"},
        {"unknown command", {"play"}, "", 2, "unknown command 'play'"},
        {"unknown option", {"run", "-e", "TestClip()", "--fast"}, "", 2, "unknown option '--fast'"},
        {"both scripts", {"eval", "-e", "1", "s.pxs"}, "", 2, "eval takes -e TEXT or a SCRIPT file, not both"},
        {"no script", {"run"}, "", 2, "run needs -e TEXT or a SCRIPT file"},
        {"zero threads", {"run", "-e", "TestClip()", "--threads", "0"}, "", 2, "--threads needs a whole number from 1 to 4096, not '0'"},
        {"start beyond a stream", {"run", "-e", "TestClip()", "--start", "2147483646"}, "", 2, "--start needs a whole number from 0 to 1073741823, not '2147483646'"},
        {"count of zero", {"run", "-e", "TestClip()", "--count=0"}, "", 2, "--count needs a whole number from 1 to 1073741824, not '0'"},
        {"option of another command", {"eval", "-e", "1", "--frame", "2"}, "", 2, "eval does not take --frame"},
        {"script twice", {"run", "-e", "TestClip()", "-e", "BlankClip()"}, "", 2, "-e is given twice"},
        {"output twice", {"run", "-e", "TestClip()", "-o", "a.y4m", "--output=b.y4m"}, "", 2, "-o (--output) is given twice"},
        {"threads twice", {"run", "-e", "TestClip()", "--threads", "2", "--threads=3"}, "", 2, "--threads is given twice"},
        {"flag with a value", {"run", "-e", "TestClip()", "--quiet=yes"}, "", 2, "--quiet takes no value"},
        {"missing value", {"run", "-e", "TestClip()", "--start"}, "", 2, "--start needs a value"},
        {"snapshot to a JPEG", {"snapshot", "-e", "TestClip()", "--frame", "1", "-o", "x.jpg"}, "", 2,
         "snapshot writes a PNG picture: name the output FILE.png (or - for standard output), not 'x.jpg'"},
        {"snapshot without extension", {"snapshot", "-e", "TestClip()", "--frame", "1", "-o", "picture"}, "", 2,
         "name the output FILE.png (or - for standard output), not 'picture'"},
        {"snapshot without frame", {"snapshot", "-e", "TestClip()", "-o", "x.png"}, "", 2, "snapshot needs --frame N"},
        {"bad plane", {"snapshot", "-e", "TestClip()", "--frame", "1", "-o", "/dev/null", "--plane", "w"}, "", 2, "unknown plane 'w' (use y, u, v or all)"},
        {"plane with colour", {"snapshot", "-e", "TestClip()", "--frame", "1", "-o", "/dev/null", "--rgb", "--plane", "u"}, "", 2, "it does not take --plane"},
        {"chroma of grey", {"snapshot", "-e", "TestClip(format=\"grey\")", "--frame", "1", "-o", "/dev/null", "--plane", "v"}, "", 1, "the clip is grey: it has no V plane (use --plane y or all)"},
        {"frame past the end", {"snapshot", "-e", "TestClip(length=5)", "--frame", "5", "-o", "/dev/null"}, "", 1, "--frame 5 is past the last frame of the clip (4)"},
        {"start past the end", {run, "-e", "TestClip(length=5)", "--start", "5", "-o", "/dev/null"}, "", 1, "--start 5 is past the last frame of the clip (4)"},
        {"count past the end", {run, "-e", "TestClip(length=5)", "--start", "2", "--count", "4", "-o", "/dev/null"}, "", 1, "--count 4 from frame 2 goes past the last frame of the clip (4)"},
        {"bad cpu list", {"eval", "-e", "1", "--cpu", "bogus"}, "", 2, "unknown processor feature 'bogus'"},
        {"bad module", {"functions", "--plugin", "/nonexistent.so"}, "", 1, "cannot load the module '/nonexistent.so'"},
        // Output.
        {"disk full", {run, "-e", "TestClip(length=3)", "-o", "/dev/full"}, "", 1, "cannot write to '/dev/full': No space left on device"},
        {"unwritable output", {run, "-e", "TestClip(length=3)", "-o", "/nonexistent/out.y4m"}, "", 1, "cannot create '/nonexistent/out.y4m'"},
        {"png disk full", {"snapshot", "-e", "TestClip()", "--frame", "0", "-o", "/dev/full"}, "", 1, "cannot write to '/dev/full': No space left on device"},
    };
    // The checks in this loop are EXPECTs, so one failing row does not hide the rows after it.
    for (const BadInput& c : cases) {
        const RunnerResult r = runPellix(c.args, c.input);
        // The program's own message is added to the failure text, since a wrong status alone would
        // not show which error was met instead.
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        // find returns npos when the fragment is missing. The test looks only at standard error,
        // so a message sent to standard output would fail.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        // Position 0 makes this a prefix test: nothing, not even a warning or a progress line, may
        // come before the program's name.
        EXPECT_EQ(r.err.rfind("pellix: ", 0), 0u) << c.what;
        // A mistake on the command line shows how the command is used.
        if (c.status == 2) {
            // The newline in front requires the usage text to start a line of its own after the
            // message, so the user reads the mistake first.
            EXPECT_NE(r.err.find("\nusage: pellix"), std::string::npos) << c.what << ": " << r.err;
        }
    }
}

TEST(RunnerErrors, TruncatedFrameIsNamedAndTheFramesBeforeItAreWritten) {
    // A 16x8 picture at 4:2:0 takes 16 * 8 + 2 * (8 * 4) = 192 bytes, and there are five of them.
    const std::string whole = makeY4M(16, 8, 5);
    // The reference frames come from the whole stream. The first four are the ones that the cut
    // stream still holds complete.
    const ParsedY4M frames = parseY4M(whole);
    // The cut is smaller than a frame, so frame 4 keeps its FRAME line and its first 192 - 50 =
    // 142 bytes, the number the message must give.
    const std::string cut = whole.substr(0, whole.size() - 50);  // frame 4 loses 50 of its 192 bytes
    const std::string dir = scratchDir();
    // The same cut bytes are tried from a file and from standard input, because a file's length
    // can be known in advance and a pipe's cannot.
    writeFile(dir + "/cut.y4m", cut);
    // Each source carries its own quotes, ready to be placed between the parentheses of Y4MSource.
    for (const std::string& source : {std::string("\"-\""), "\"" + dir + "/cut.y4m\""}) {
        // With four workers, later frames may be asked for while earlier ones are still being
        // made. The error must not overtake the good frames before it.
        for (const char* threads : {"1", "4"}) {
            const RunnerResult r =
                runPellix({"run", "-e", "Y4MSource(" + source + ").px_invert().px_invert()", "--threads", threads}, cut);
            EXPECT_EQ(r.status, 1) << source;
            // Frames count from 0, so the fifth frame is called 4. The same text is expected from
            // both sources and at both thread counts.
            EXPECT_NE(r.err.find("frame 4 is truncated: the input ends after 142 of its 192 bytes"), std::string::npos)
                << source << ": " << r.err;
            const ParsedY4M out = parseY4M(r.out);
            // An ASSERT, because the loop below reads four frames. It also fails if the broken
            // fifth frame is written out.
            ASSERT_EQ(out.frames.size(), 4u) << source;
            // Two inversions cancel out, so the frames can be compared directly with those of the
            // input.
            for (int i = 0; i < 4; ++i) EXPECT_EQ(out.frames[i], frames.frames[i]);
            // The output must be shorter than the whole stream by exactly one frame: the 6 bytes
            // of "FRAME" with its newline, and 192 bytes of picture. A partly written fifth frame
            // would make it longer, which the frame count alone might not show.
            EXPECT_EQ(r.out.size(), whole.size() - 6 - 192) << "frames written completely";
        }
    }
}

TEST(RunnerErrors, ClosedPipeIsAFailureWithAMessage) {
    // head stops after 1000 bytes, while 200 frames of 640x360 at 4:2:0 are about 69 million
    // bytes, far more than a pipe holds, so a later write has to fail. The pipeline's own status
    // would be head's, so bash's PIPESTATUS gives the status of pellix, and echo sends it to
    // standard error where the test can read it.
    const RunnerResult r =
        runShell("$PELLIX run -e 'TestClip(length=200)' --threads 4 | head -c 1000 >/dev/null; echo \"status ${PIPESTATUS[0]}\" >&2");
    // The message can appear only if the program outlives the failed write. A process killed by
    // SIGPIPE, which is the default action, would end without printing anything.
    EXPECT_NE(r.err.find("cannot write to standard output: the reader closed the pipe"), std::string::npos) << r.err;
    // The status is looked for as text, because the status runShell returns belongs to the shell,
    // whose last command is the echo.
    EXPECT_NE(r.err.find("status 1"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace PellixTest
