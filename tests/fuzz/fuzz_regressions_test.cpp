// Inputs that once made a fuzz target fail, replayed through the same checks: the files under
// tests/fuzz_regressions/<target>/, one input each, named after the fault they showed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/checks/checks.h"
#include "support/module_host.h"

namespace {

namespace fs = std::filesystem;

void replay(const std::string& target, const std::function<void(const uint8_t*, size_t)>& check) {
    const fs::path dir = fs::path(PELLIX_SOURCE_DIR) / "tests" / "fuzz_regressions" / target;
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

TEST(FuzzRegressions, ParsersReplayTheirInputs) {
    replay("polish", PellixFuzz::checkPolish);
    replay("number_list", PellixFuzz::checkNumberList);
}

TEST(FuzzRegressions, FilterCallsReplayTheirInputs) {
    PellixTest::ModuleHost host;
    replay("filter_call", [&](const uint8_t* data, size_t size) { PellixFuzz::checkFilterCall(host.env, data, size); });
}

}  // namespace
