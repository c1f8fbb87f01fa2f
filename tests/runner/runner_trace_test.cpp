// The module's trace and warnings reach the host through the sinks the host offers: the trace
// quiet by default, and with --trace each distinct message once per run, whatever the number of
// workers; warnings always shown, once, with the place of the call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/core/trace.h"
#include "runner/runner_process.h"
#include "support/module_host.h"

namespace PellixTest {
namespace {

TEST(RunnerTrace, TheModuleTracesThroughTheHostsSink) {
    std::vector<std::string> seen;
    PellixHost::observeTrace([&](int, const std::string& text) { seen.push_back(text); });
    ModuleHost host;
    const PClip source = host.clip(Image(8, 8));
    host.call("px_edge", {source});
    host.call("px_edge", {source}, {{"mode", AVSValue("laplace")}});
    PellixHost::observeTrace({});
    EXPECT_EQ(seen, (std::vector<std::string>{"Edge : using sobel detector", "Edge : using laplace detector"}));
}

TEST(RunnerTrace, QuietUnlessAskedAndThenEachMessageOnce) {
    const std::vector<std::string> run{"run", "-e", "TestClip(width=32, height=16, length=6).px_edge()\npx_edge()",
                                       "--threads", "4", "-o", "/dev/null"};
    const RunnerResult quiet = runPellix(run);
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    std::vector<std::string> traced = run;
    traced.push_back("--trace");
    const RunnerResult shown = runPellix(traced);
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.err, "Edge : using sobel detector\n");
}

// A word of an expression that is no number keeps its value (0, or its leading digits), so the
// pictures do not change, but it is named: once per call, however many workers build the graph.
TEST(RunnerTrace, UnknownWordsOfAnExpressionAreWarnedOfOnce) {
    const std::string script = "c = BlankClip(width=16, height=8, length=4, y=9)\n"
                               "c.px_lut(\"x 2 **\")\n"
                               "px_lutxy(c, c, yExpr=\"x y + 2x foo\", U=1, V=1)";
    const RunnerResult r = runPellix({"run", "-e", script, "--threads", "4", "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "pellix: -e:2:3: warning: px_lut : expr \"x 2 **\": the word \"**\" is not a number, an operator or "
              "a variable, and counts as 0\n"
              "pellix: -e:3:1: warning: px_lutxy : yExpr \"x y + 2x foo\": the words \"2x\" and \"foo\" are not "
              "numbers, operators or variables, and count as 2 and 0\n");
    // "x y + 2x foo" is foo, 0; "x 2 **" is 0 as well.
    const ParsedY4M frames = parseY4M(r.out);
    ASSERT_EQ(frames.frames.size(), 4u);
    EXPECT_EQ(frames.frames[3].substr(0, 16 * 8), std::string(16 * 8, '\0'));
    // Words the language knows are not warned of, nor numbers in any of their forms.
    const RunnerResult clean =
        runPellix({"eval", "-e", "BlankClip().px_lut(\"x 1.5e1 * -2 + pi sin abs 3 ? .5 +\")"});
    EXPECT_EQ(clean.err, "");
}

}  // namespace
}  // namespace PellixTest
