// The module's trace reaches the host through the sink the host offers: quiet by default, and
// with --trace each distinct message once per run, whatever the number of workers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/trace.h"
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

}  // namespace
}  // namespace PellixTest
