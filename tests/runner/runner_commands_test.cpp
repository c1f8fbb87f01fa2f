// The runner's commands through the real executable.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "runner/runner_process.h"
#include "support/module_host.h"

namespace PellixTest {
namespace {

// Runs the pellix program as a user would and checks what comes back: exit status, standard
// output, standard error and the files left behind. Tests hand arguments, and sometimes standard
// input, to runPellix and compare the returned text whole, by prefix or by fragment. Video output
// goes through parseY4M and pictures through readPng, so that frames and pixels are compared
// rather than containers. Files live under scratchDir, and a test that uses a path again depends
// on the order of its runs. Several tests compare two runs with each other, such as one thread
// with eight.
TEST(RunnerFunctions, ListsTheModuleTableInRegistrationOrderThenTheHostsOwn) {
    // The expected table is built from the functions registered in this process, so a function
    // added to the module needs no change here.
    ModuleHost host;
    std::string expected;
    for (const auto& f : host.env.functions()) expected += f.name + "\t" + f.params + "\n";
    const RunnerResult r = runPellix({"functions"});
    EXPECT_EQ(r.status, 0) << r.err;
    // An ASSERT, because the substr below throws when the output is shorter than the expected
    // table. Comparing one block of text checks order as well as content.
    ASSERT_EQ(r.out.substr(0, expected.size()), expected);
    // Then the runner's functions, each marked in a third field.
    const std::string rest = r.out.substr(expected.size());
    // rfind with position 0 can match only at the start, so this is a prefix test: Y4MSource has
    // to be the first function after the module's own.
    EXPECT_EQ(rest.rfind("Y4MSource\ts\thost\n", 0), 0u) << rest;
    EXPECT_NE(rest.find("\nStackVertical\tc+\thost\n"), std::string::npos) << rest;
    // `at` moves to the character after each newline, and the loop ends when that is the end of
    // the text. The five characters before each newline must be a tab and "host".
    for (size_t at = 0; at < rest.size(); at = rest.find('\n', at) + 1)
        EXPECT_EQ(rest.substr(rest.find('\n', at) - 5, 5), "\thost") << rest.substr(at, rest.find('\n', at) - at);
}

TEST(RunnerHelp, ListsEveryFunctionByGroupAndDescribesEachInFull) {
    const RunnerResult index = runPellix({"help"});
    ASSERT_EQ(index.status, 0) << index.err;
    // Each group's heading comes before its functions, one line each.
    const std::pair<const char*, const char*> placed[] = {
        {"\nMasks\n", "\n  px_edge "}, {"\nShapes and expressions\n", "\n  px_circle "},
        {"\nSources\n", "\n  TestClip "}, {"\nClip tools\n", "\n  StackVertical "}};
    // Starting from 0 with a strict comparison also requires some text before the first heading,
    // since a match at position 0 would not be greater.
    size_t previous = 0;
    for (const auto& [group, function] : placed) {
        // The newline in front ties the match to the start of a line, and the space after a
        // function's name keeps a longer name with the same beginning from matching.
        const size_t g = index.out.find(group), f = index.out.find(function);
        EXPECT_NE(g, std::string::npos) << group;
        EXPECT_GT(f, g) << function;
        EXPECT_GT(g, previous) << group;
        // Each heading becomes the lower bound for the next, so the four groups must appear in the
        // order of the table.
        previous = g;
    }
    // The name is given in capitals and the text must still say px_edge: the lookup ignores case,
    // as scripts do.
    const RunnerResult edge = runPellix({"help", "PX_EDGE"});
    ASSERT_EQ(edge.status, 0) << edge.err;
    for (const char* text : {"px_edge(clip, mode=\"sobel\", thY1=10", "\n  mode  string, default \"sobel\"",
                             "\"roberts\"", "\"laplace\"", "0 to max (clamped)", "\nExample\n  TestClip().px_edge("})
        EXPECT_NE(edge.out.find(text), std::string::npos) << text << "\n" << edge.out;
    // The word after help may also be a topic or a command. These two lines check one of each, by
    // the first words of the answer.
    EXPECT_EQ(runPellix({"help", "formats"}).out.rfind("Pixel formats\n", 0), 0u);
    EXPECT_EQ(runPellix({"help", "run"}).out.rfind("usage: pellix run", 0), 0u);
    const RunnerResult unknown = runPellix({"help", "px_egde"});
    EXPECT_EQ(unknown.status, 1);
    // The whole of standard error is compared, so an extra line, such as a usage text, would fail
    // here. The status is 1, not the 2 of a malformed command line.
    EXPECT_EQ(unknown.err, "pellix: there is no function, topic or command named 'px_egde'; 'pellix help' lists them\n");
    // An incomplete name is still an error, but the message offers the functions that it could
    // have meant.
    EXPECT_NE(runPellix({"help", "stack"}).err.find("(did you mean StackHorizontal, StackVertical?)"), std::string::npos);
}

TEST(RunnerEval, PrintsTheValueOfTheLastBareExpression) {
    struct Case {
        const char* script;
        const char* printed;
    };
    // Two ints divide as ints: -(7 - 10) / 2 is 3 / 2, which prints 1, while one float operand
    // makes 7 / 2.0 print 3.5. A float with no fraction keeps its ".0", so its type can be seen.
    // In the stacking case the widths add up to 32 + 8 = 40 and the heights to 16 + 4 = 20.
    const Case cases[] = {
        {"1 + 2 * 3", "7"},
        {"-(7 - 10) / 2", "1"},
        {"7 / 2.0", "3.5"},
        {"2.0", "2.0"},
        {"\"mask\" + \"s\"", "masks"},
        // Three quotes hold quotes and newlines; "" is empty, """""" too.
        {"\"\"\"say \"x\" \"\"\" + \"\" + \"\"\"\"\"\"", "say \"x\" "},
        {"\"\"\"two\nlines\"\"\"", "two\nlines"},
        {"true", "true"},
        {"a = 4\nb = a * a  # sixteen\nb - \\\n  1", "15"},
        {"x = 1\nx\ny = 5", "1"},  // an assignment after it does not change the value
        {"TestClip(width=320, height=240, length=7, fps=30000, fpsDen=1001)",
         "clip: 320x240 YUV 4:2:0 8-bit, 7 frames, 30000/1001 fps, progressive, pixel aspect 1:1"},
        // Names of functions, arguments and variables ignore case; `clip.f` needs no parentheses.
        {"Clip = testclip(WIDTH=64, Height=32, length=3)\nCLIP.Px_Invert", "clip: 64x32 YUV 4:2:0 8-bit, 3 frames"},
        // The implicit last.
        {"BlankClip(width=16, height=16, length=2)\npx_invert()\npx_binarize(threshold=3)",
         "clip: 16x16 YUV 4:2:0 8-bit, 2 frames"},
        {"StackVertical(StackHorizontal(BlankClip(32, 16), BlankClip(8, 16)), BlankClip(40, 4, 9))",
         "clip: 40x20 YUV 4:2:0 8-bit, 50 frames"},
    };
    for (const Case& c : cases) {
        const RunnerResult r = runPellix({"eval", "-e", c.script});
        EXPECT_EQ(r.status, 0) << c.script << "\n" << r.err;
        // Only the beginning is compared, which lets the clip cases stop early, for example after
        // the frame count, without repeating the rate and the aspect.
        EXPECT_EQ(r.out.substr(0, std::string(c.printed).size()), c.printed) << c.script;
        // This closes the gap left by the prefix comparison: whatever follows the expected text,
        // the output must end with a newline.
        EXPECT_EQ(r.out.back(), '\n');
    }
}

TEST(RunnerEval, ReadsAScriptFile) {
    const std::string path = scratchDir() + "/s.pxs";
    // The comment and the blank line come first to show that neither counts as a statement. The
    // height is worked out from a variable: 48 / 2 = 24.
    writeFile(path, "# a comment\n\nw = 48\nTestClip(width=w, height=w / 2)\n");
    const RunnerResult r = runPellix({"eval", path});
    EXPECT_EQ(r.status, 0) << r.err;
    // The 18 characters reach just past the size, "clip: 48x24 YUV 4:", and leave the rest of the
    // description open.
    EXPECT_EQ(r.out.substr(0, 18), "clip: 48x24 YUV 4:");
}

TEST(RunnerEval, JsonDescribesTheValueForPrograms) {
    const std::string dir = scratchDir();
    const std::string y4m = dir + "/in.y4m";
    // XCOLOR holds three fields separated by commas. The middle one is empty here, so the JSON
    // below has a matrix and a transfer but null for the primaries.
    writeFile(y4m, makeY4M(32, 16, 5, "F30000:1001 It A16:15 C422 XCOLORRANGE=FULL XCHROMALOC=CENTER XCOLOR=BT709,,SMPTE170M"));
    struct stat st {};
    // The device and inode numbers exist only once the file is written, so stat has to follow
    // writeFile and come before the expected text is put together.
    ASSERT_EQ(::stat(y4m.c_str(), &st), 0);
    // The tail of the first case's JSON, down to the closing brace and newline, so that case is
    // compared to its very end. The path stands inside quotes within a JSON string, hence the
    // doubled escaping.
    const std::string input = "\"inputs\": [{\"name\": \"the input of Y4MSource(\\\"" + y4m + "\\\")\", \"device\": " +
                              std::to_string(st.st_dev) + ", \"inode\": " + std::to_string(st.st_ino) + "}]}\n";
    struct Case {
        std::string script, input, printed;
    };
    // The grey stream is complete: 8 x 2 samples are the 16 bytes after FRAME. Its expected text
    // stops before the device number, because the test does not know which file stands behind
    // standard input. The float 0.1 is printed with 17 significant digits, enough to read back the
    // same double.
    const Case cases[] = {
        {"Y4MSource(\"" + y4m + "\").px_invert()", "",
         "{\"type\": \"clip\", \"width\": 32, \"height\": 16, \"format\": \"YV16\", \"sampling\": \"4:2:2\", "
         "\"bits\": 8, \"frames\": 5, \"fps\": [30000, 1001], \"aspect\": [16, 15], \"fieldOrder\": "
         "\"interlaced, top field first\", \"range\": \"full\", \"matrix\": \"bt709\", \"primaries\": null, "
         "\"transfer\": \"smpte170m\", \"chromaSiting\": \"center\", \"audio\": null, " + input},
        // A stream's length is not known before its end; an unknown rate or aspect is null. (The
        // test's standard input is a file, which is listed.)
        {"Y4MSource(\"-\")", "YUV4MPEG2 W8 H2 F0:0 Cmono\nFRAME\n0123456789abcdef",
         "{\"type\": \"clip\", \"width\": 8, \"height\": 2, \"format\": \"Y8\", \"sampling\": \"grey\", "
         "\"bits\": 8, \"frames\": null, \"fps\": null, \"aspect\": null, \"fieldOrder\": \"progressive\", "
         "\"range\": null, \"matrix\": null, \"primaries\": null, \"transfer\": null, \"chromaSiting\": null, "
         "\"audio\": null, \"inputs\": [{\"name\": \"the input of Y4MSource(\\\"-\\\")\""},
        // Escapes where JSON needs them, UTF-8 kept, bytes that are not UTF-8 replaced.
        {"\"tab\t back\\slash \xC3\xA9 \xFF\"", "",
         "{\"type\": \"string\", \"value\": \"tab\\t back\\\\slash \xC3\xA9 \\ufffd\", \"inputs\": []}\n"},
        {"6 * 7", "", "{\"type\": \"int\", \"value\": 42, \"inputs\": []}\n"},
        {"0.1", "", "{\"type\": \"float\", \"value\": 0.10000000000000001, \"inputs\": []}\n"},
    };
    for (const Case& c : cases) {
        const RunnerResult r = runPellix({"eval", "--json", "-e", c.script}, c.input);
        EXPECT_EQ(r.status, 0) << c.script << "\n" << r.err;
        // A prefix comparison, needed for the standard input case. The other cases carry their
        // closing brace and newline, so they are checked in full.
        EXPECT_EQ(r.out.substr(0, c.printed.size()), c.printed) << c.script;
    }
}

// The bytes of the frames of a run, as one string per frame.
std::vector<std::string> runFrames(const std::vector<std::string>& args, const std::string& input = "") {
    std::vector<std::string> all{"run"};
    all.insert(all.end(), args.begin(), args.end());
    const RunnerResult r = runPellix(all, input);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns one. Callers therefore check the number of frames before
    // they index.
    EXPECT_EQ(r.status, 0) << r.err;
    return parseY4M(r.out).frames;
}

TEST(RunnerRun, WritesEveryFrameAndHonoursStartAndCount) {
    const std::string script = "TestClip(width=64, height=48, length=12).px_invert()";
    const std::vector<std::string> all = runFrames({"-e", script, "--quiet"});
    ASSERT_EQ(all.size(), 12u);
    const std::vector<std::string> part = runFrames({"-e", script, "--start", "3", "--count", "4"});
    ASSERT_EQ(part.size(), 4u);
    // Frame numbers count from 0, so --start 3 --count 4 gives frames 3, 4, 5 and 6 of the full
    // run.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(part[i], all[3 + i]);
    // Without this, a clip of identical frames would pass the comparison above whatever --start
    // did.
    EXPECT_NE(all[0], all[1]);  // the picture moves
    // With no count the run goes on to the end of the clip: frames 10 and 11 of 12.
    EXPECT_EQ(runFrames({"-e", script, "--start", "10"}).size(), 2u);
}

TEST(RunnerRun, CopiesAFileThroughWithItsHeaderKept) {
    const std::string dir = scratchDir();
    const std::string input = makeY4M(36, 20, 5, "F30000:1001 It A16:15 C420mpeg2 XCOMMENT=kept");
    writeFile(dir + "/in.y4m", input);
    const RunnerResult r = runPellix({"run", "-e", "Y4MSource(\"" + dir + "/in.y4m\")", "-o", dir + "/out.y4m"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The input is parsed from memory and the output from disk with the same parser, so a
    // difference can only come from the program's reading and writing.
    const ParsedY4M in = parseY4M(input), out = parseY4M(readFile(dir + "/out.y4m"));
    // The complete header is compared, so the order of the tags, the exact C420mpeg2 spelling and
    // the comment tag all have to survive.
    EXPECT_EQ(out.header, "YUV4MPEG2 W36 H20 F30000:1001 It A16:15 C420mpeg2 XCOMMENT=kept");
    EXPECT_EQ(out.frames, in.frames);
}

// What a stream says beyond the picture reaches the output through filters, from a file or a
// pipe: the colour range (as VideoInfo's range), other X tags, an unknown rate, and the
// parameters of each FRAME line.
TEST(RunnerRun, StreamMetadataSurvivesFilters) {
    const std::string dir = scratchDir();
    const std::string input =
        withFrameParameters(makeY4M(16, 8, 3, "F0:0 Im A1:1 XCOLORRANGE=FULL XFOO=bar XCOMMENT=x=y"), {"Itpp", "", "Ibpp XA=1"});
    writeFile(dir + "/in.y4m", input);
    // Only the height differs from the input's header: StackVertical puts two pictures of 8 lines
    // on top of each other, giving H16.
    const std::string header = "YUV4MPEG2 W16 H16 F0:0 Im A1:1 XCOLORRANGE=FULL XFOO=bar XCOMMENT=x=y\n";
    for (const std::string& source : {dir + "/in.y4m", std::string("-")}) {
        // The clip is read twice, once through a filter, and the stack then passes through
        // px_motion, so the metadata has to travel through several kinds of step.
        const std::string script = "a = Y4MSource(\"" + source + "\")\nStackVertical(a.px_invert(), a).px_motion()";
        const RunnerResult r = runPellix({"run", "-e", script, "--threads", "2"}, source == "-" ? input : "");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string out = r.out;
        EXPECT_EQ(out.substr(0, header.size()), header) << source;
        // The middle frame had no parameters and must come out as a bare FRAME, which shows that
        // parameters stay with their own frame and do not spread to the next.
        EXPECT_EQ(frameLines(out), (std::vector<std::string>{"FRAME Itpp", "FRAME", "FRAME Ibpp XA=1"})) << source;
    }
    const RunnerResult summary = runPellix({"eval", "-e", "Y4MSource(\"" + dir + "/in.y4m\")"});
    // Im is reported as mixed interlacing and F0:0 as an unknown rate. The summary is compared
    // whole, so it also shows that the XFOO and XCOMMENT tags are not listed.
    EXPECT_EQ(summary.out, "clip: 16x8 YUV 4:2:0 8-bit, 3 frames, unknown rate, mixed interlacing, pixel aspect 1:1, full range\n");
}

TEST(RunnerRun, ReadsStandardInputOnceWhateverTheThreads) {
    // A0:0 stands for an unknown pixel aspect. It has to come back unchanged in the header, and
    // the summary further down leaves the aspect out.
    const std::string input = makeY4M(64, 32, 30, "F25:1 Ip A0:0");
    const ParsedY4M in = parseY4M(input);
    for (const char* threads : {"1", "8"}) {
        // Invert twice: the identity, through two filters and frames from a pipe.
        const RunnerResult r = runPellix(
            {"run", "-e", "Y4MSource(\"-\").px_invert().px_invert()", "--threads", threads, "--quiet"}, input);
        ASSERT_EQ(r.status, 0) << r.err;
        const ParsedY4M out = parseY4M(r.out);
        EXPECT_EQ(out.header, "YUV4MPEG2 W64 H32 F25:1 Ip A0:0");
        // A pipe cannot be rewound, so with eight workers the frames must still be read in
        // sequence, each going to the right place in the output.
        EXPECT_EQ(out.frames, in.frames) << threads << " threads";
    }
    const RunnerResult summary = runPellix({"eval", "-e", "Y4MSource(\"-\")"}, input);
    EXPECT_EQ(summary.out, "clip: 64x32 YUV 4:2:0 8-bit, frames until the stream ends, 25/1 fps, progressive\n");
    // Frames before --start are read and dropped; a count stops early.
    const std::vector<std::string> part = runFrames({"-e", "Y4MSource(\"-\")", "--start", "25", "--count", "3"}, input);
    // The stream has 30 frames, so frames 25, 26 and 27 are written and the last two are not
    // needed.
    ASSERT_EQ(part.size(), 3u);
    EXPECT_EQ(part[0], in.frames[25]);
}

TEST(RunnerRun, OutputIsTheSameForOneAndEightThreads) {
    const std::string script =
        "src = TestClip(width=320, height=180, length=40)\n"
        "mask = src.px_binarize(threshold=100).px_invert(U=3, V=3)\n"
        "StackHorizontal(src, mask, src.px_invert())\n";
    const std::vector<std::string> one = runFrames({"-e", script, "--threads", "1"});
    const std::vector<std::string> eight = runFrames({"-e", script, "--threads", "8"});
    // The count is checked first, because two runs that both wrote nothing would compare as equal.
    ASSERT_EQ(one.size(), 40u);
    // EXPECT_TRUE on the comparison keeps a failure short, where EXPECT_EQ would print the frames
    // themselves.
    EXPECT_TRUE(one == eight);
}

// A clip read by two filters is made once per frame and shared; the filter that works in place
// must still get a copy, leaving the other reader's picture alone.
TEST(RunnerRun, AClipReadTwiceIsNotChangedByItsReaders) {
    // Luma 10 inverted is 245, so `a` holds 0xf5. Its three readers then give 10 (0x0a), the
    // untouched 0xf5, and 255 because 245 lies above the threshold of 100.
    const std::string script =
        "a = BlankClip(width=8, height=4, length=3, y=10).px_invert()\n"
        "StackHorizontal(a.px_invert(), a, a.px_binarize(threshold=100))\n";
    for (const char* threads : {"1", "3"}) {
        const std::vector<std::string> frames = runFrames({"-e", script, "--threads", threads});
        ASSERT_EQ(frames.size(), 3u);
        // The first 24 bytes are the top luma row, 8 from each panel. If px_invert wrote into the
        // shared frame, the middle panel could show 0x0a instead of 0xf5.
        for (const std::string& f : frames) EXPECT_EQ(f.substr(0, 24), std::string(8, '\x0a') + std::string(8, '\xf5') + std::string(8, '\xff'));
    }
}

TEST(RunnerRun, ProgressLineOnlyWhenAsked) {
    // The video goes to /dev/null, and both runs share these arguments, so --progress is the only
    // difference between them.
    const std::vector<std::string> base{"run", "-e", "TestClip(width=32, height=32, length=5)", "-o", "/dev/null"};
    std::vector<std::string> args = base;
    args.push_back("--progress");
    const RunnerResult shown = runPellix(args);
    EXPECT_EQ(shown.status, 0);
    EXPECT_NE(shown.err.find("5/5 frames"), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find("fps"), std::string::npos);
    const RunnerResult silent = runPellix(base);  // standard error is a pipe here, not a terminal
    EXPECT_EQ(silent.err, "");
}

TEST(RunnerSnapshot, WritesPlanesInGreyAndFramesInColour) {
    const std::string dir = scratchDir();
    struct Case {
        std::vector<std::string> view;
        unsigned width, height, channels;
        std::vector<uint8_t> firstPixel;
    };
    // Luma 81, U 90, V 240: a saturated red in BT.601.
    const std::string script = "BlankClip(width=40, height=20, length=3, y=81, u=90, v=240)";
    // At 4:2:0 the chroma planes are half the size each way, 20x10. The "all" view puts both of
    // them side by side under the luma: 20 + 10 = 30 rows, still 40 wide.
    const Case cases[] = {
        {{}, 40, 20, 1, {81}},
        {{"--plane", "u"}, 20, 10, 1, {90}},
        {{"--plane", "v"}, 20, 10, 1, {240}},
        {{"--plane", "all"}, 40, 30, 1, {81}},
        {{"--rgb"}, 40, 20, 3, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        // Each case writes to the same file, so a snapshot has to replace the one before it.
        const std::string path = dir + "/shot.png";
        std::vector<std::string> args{"snapshot", "-e", script, "--frame", "2", "-o", path};
        args.insert(args.end(), c.view.begin(), c.view.end());
        const RunnerResult r = runPellix(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const Png png = readPng(path);
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
        // An ASSERT, because the loop below reads one byte for each expected channel.
        ASSERT_EQ(png.channels, c.channels);
        // The tolerance covers rounding in the colour conversion. With the BT.601 factors, red is
        // about 1.164 * 65 + 1.596 * 112 = 254.4, while green and blue come out slightly below 0
        // and are clamped.
        for (size_t i = 0; i < c.firstPixel.size(); ++i) EXPECT_NEAR(png.pixels[i], c.firstPixel[i], 1);
    }
    // The "all" view: V sits right of U below the luma.
    runPellix({"snapshot", "-e", script, "--frame", "0", "-o", dir + "/all.png", "--plane", "all"});
    const Png planes = readPng(dir + "/all.png");
    ASSERT_EQ(planes.pixels.size(), 40u * 30u);
    // Row 20 is the first below the 20 luma rows. U fills its columns 0 to 19, and V starts at
    // column 20.
    EXPECT_EQ(planes.pixels[20 * 40 + 0], 90);
    EXPECT_EQ(planes.pixels[20 * 40 + 20], 240);
}

TEST(RunnerDemo, WritesItsFilesAndSaysSo) {
    // The demo directory is not created here, so the command has to make it.
    const std::string dir = scratchDir() + "/demo";
    const RunnerResult r = runPellix({"demo", dir});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* file : {"demo.pxs", "demo.y4m", "mosaic-12.png", "mosaic-30.png", "edges-12.png", "motion-13.png"}) {
        EXPECT_TRUE(std::filesystem::exists(dir + "/" + file)) << file;
        EXPECT_NE(r.out.find(dir + "/" + file), std::string::npos) << r.out;
    }
    const ParsedY4M video = parseY4M(readFile(dir + "/demo.y4m"));
    // The 20 characters end with the space after H360, so a height such as 3600 would not match.
    EXPECT_EQ(video.header.substr(0, 20), "YUV4MPEG2 W640 H360 ");
    EXPECT_EQ(video.frames.size(), 40u);
    EXPECT_EQ(readPng(dir + "/mosaic-12.png").width, 640u);
    // The script it leaves behind runs, and gives the same video on any number of threads.
    const RunnerResult one = runPellix({"run", dir + "/demo.pxs", "--threads", "1"});
    const RunnerResult eight = runPellix({"run", dir + "/demo.pxs", "--threads", "8"});
    EXPECT_EQ(one.status, 0) << one.err;
    // The file and the new run are compared byte for byte, headers included, so demo.y4m must be
    // exactly what demo.pxs produces.
    EXPECT_TRUE(one.out == readFile(dir + "/demo.y4m"));
    EXPECT_TRUE(one.out == eight.out);
}

TEST(RunnerHelp, EveryCommandDescribesItself) {
    for (const char* command : {"functions", "help", "eval", "run", "snapshot", "join", "demo"}) {
        const RunnerResult r = runPellix({command, "--help"});
        EXPECT_EQ(r.status, 0) << command;
        EXPECT_EQ(r.out.rfind(std::string("usage: pellix ") + command, 0), 0u) << r.out;
        // Each command's help has to mention --plugin, including commands that have little else in
        // common.
        EXPECT_NE(r.out.find("--plugin"), std::string::npos);
    }
    const RunnerResult general = runPellix({"--help"});
    EXPECT_EQ(general.status, 0);
    EXPECT_NE(general.out.find("pellix snapshot"), std::string::npos);
}

TEST(RunnerOutput, NoOverwriteKeepsAnExistingFileAndWritesNothing) {
    const std::string dir = scratchDir();
    const std::string clip = "BlankClip(16, 16, length=2)";
    struct Case {
        std::vector<std::string> args;
        std::string existing;  // the file that is there before
    };
    // The demo case blocks only one of the several files it would write. That is enough to refuse
    // the whole command, so every target has to be checked before the first is written.
    const Case cases[] = {
        {{"run", "-e", clip, "-n", "-o", dir + "/out.y4m"}, dir + "/out.y4m"},
        {{"run", "-e", clip, "--no-overwrite", "-o", dir + "/out.mkv"}, dir + "/out.mkv"},
        {{"snapshot", "-e", clip, "--frame", "0", "-n", "-o", dir + "/out.png"}, dir + "/out.png"},
        {{"demo", dir + "/demo", "-n"}, dir + "/demo/edges-12.png"},
    };
    // The directory must exist beforehand, because the demo case places its blocking file inside
    // it.
    std::filesystem::create_directories(dir + "/demo");
    for (const Case& c : cases) {
        writeFile(c.existing, "keep me");
        const RunnerResult r = runPellix(c.args);
        EXPECT_EQ(r.status, 1) << c.existing;
        EXPECT_EQ(r.err, "pellix: '" + c.existing + "' exists, and --no-overwrite keeps it: name another " +
                             (c.args[0] == "demo" ? "DIR" : "output") + "\n");
        EXPECT_EQ(readFile(c.existing), "keep me");
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/demo/demo.pxs"));  // the demo wrote nothing at all
    // A new name, a device, and (without -n) the existing file are written.
    EXPECT_EQ(runPellix({"run", "-e", clip, "-n", "-o", dir + "/new.y4m"}).status, 0);
    EXPECT_EQ(parseY4M(readFile(dir + "/new.y4m")).frames.size(), 2u);
    // /dev/null exists, yet -n does not refuse it: the option protects files, not devices.
    EXPECT_EQ(runPellix({"run", "-e", clip, "-n", "-o", "/dev/null"}).status, 0);
    // out.y4m still holds "keep me" from the loop above, so this run shows that replacing a file
    // is the default.
    EXPECT_EQ(runPellix({"run", "-e", clip, "-o", dir + "/out.y4m"}).status, 0);
    EXPECT_EQ(parseY4M(readFile(dir + "/out.y4m")).frames.size(), 2u);
    EXPECT_EQ(runPellix({"eval", "-e", clip, "-n"}).status, 2);  // eval writes no file
}

TEST(RunnerCpu, EveryProcessorLevelGivesTheSameVideo) {
    const std::string script = "TestClip(width=64, height=32, length=3).px_binarize(threshold=90).px_invert()";
    // The reference run has no --cpu option. The runs below restrict the processor features and
    // must match it in every byte, header included.
    const RunnerResult native = runPellix({"run", "-e", script});
    for (const char* cpu : {"none", "mmx", "mmx,isse"}) {
        const RunnerResult r = runPellix({"run", "-e", script, "--cpu", cpu});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out == native.out) << cpu;
    }
}

}  // namespace
}  // namespace PellixTest
