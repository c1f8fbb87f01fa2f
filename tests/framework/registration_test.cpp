// Loading the module: the entry point's description, the registered names and strings.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/module_host.h"

namespace PellixTest {
namespace {


// Checks what the loaded module shows its host: the description, the form, order and exact
// parameter strings of its functions, and the symbols its shared object exports. The first three
// tests read this from a ModuleHost of their own. The last two do without it: one inspects the
// file with nm and dlopen, the other calls loadModule on a bare environment and reads the errors
// it throws.
TEST(Registration, EntryPointDescribesTheModule) {
    ModuleHost host;
    EXPECT_EQ(host.description, "Pellix: a set of tools to work with masks");
}

TEST(Registration, FiltersCarryTheCommonSuffixAndStringFunctionsTakeNoClip) {
    ModuleHost host;
    // With no functions the loop below would have no rounds and the test would pass without
    // checking anything.
    ASSERT_FALSE(host.env.functions().empty());
    for (const auto& f : host.env.functions()) {
        SCOPED_TRACE(f.name);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(f.name.rfind("px_", 0), 0u);
        const bool filter = !f.params.empty() && f.params[0] == 'c';
        if (filter) {
            // A shorter string would make the unsigned subtraction below wrap round, and substr
            // would throw instead of the test reporting a failure.
            ASSERT_GE(f.params.size(), kCommonSuffix.size());
            EXPECT_EQ(f.params.substr(f.params.size() - kCommonSuffix.size()), kCommonSuffix);
        } else {
            // The search covers the names in brackets too: a parameter such as [sc_value]i would
            // fail here although it is no clip.
            EXPECT_EQ(f.params.find('c'), std::string::npos);
        }
    }
}

TEST(Registration, TheFunctionsInOrderWithTheirExactStrings) {
    ModuleHost host;
    const std::pair<const char*, std::string> expected[] = {
        {"px_binarize", "c[threshold]i[upper]b" + kCommonSuffix},
        {"px_invert", "c" + kCommonSuffix},
        {"px_logic", "cc[mode]s" + kCommonSuffix},
        {"px_merge", "ccc" + kCommonSuffix},
        {"px_convolution", "c[horizontal]s[vertical]s" + kCommonSuffix},
        {"px_lut", "c[expr]s[yExpr]s[uExpr]s[vExpr]s" + kCommonSuffix},
        {"px_lutxy", "cc[expr]s[yExpr]s[uExpr]s[vExpr]s" + kCommonSuffix},
        {"px_expr", "c+[expr]s[yExpr]s[uExpr]s[vExpr]s" + kCommonSuffix},
        {"px_edge", "c[mode]s[thY1]i[thY2]i[thC1]i[thC2]i" + kCommonSuffix},
        {"px_motion", "c[thY1]i[thY2]i[thC1]i[thC2]i[thT]i[sc_value]i" + kCommonSuffix},
        {"px_hysteresis", "cc" + kCommonSuffix},
        {"px_expand", "c[thY]i[thC]i[mode]s" + kCommonSuffix},
        {"px_inpand", "c[thY]i[thC]i[mode]s" + kCommonSuffix},
        {"px_inflate", "c[thY]i[thC]i" + kCommonSuffix},
        {"px_deflate", "c[thY]i[thC]i" + kCommonSuffix},
        {"px_mappedblur", "cc[kernel]s[mode]s" + kCommonSuffix},
        {"px_losange", "[hor_radius]i[ver_radius]i"},
        {"px_rectangle", "[hor_radius]i[ver_radius]i"},
        {"px_ellipse", "[hor_radius]i[ver_radius]i"},
        {"px_square", "[radius]i"},
        {"px_circle", "[radius]i"},
        {"px_diamond", "[radius]i"},
        {"px_polish", "[infix]s"},
    };
    const auto& functions = host.env.functions();
    // The loop indexes expected by the size of functions, so differing counts must stop the test
    // before it reads past the table.
    ASSERT_EQ(functions.size(), std::size(expected));
    for (size_t i = 0; i < functions.size(); ++i) {
        EXPECT_EQ(functions[i].name, expected[i].first) << i;
        EXPECT_EQ(functions[i].params, expected[i].second) << expected[i].first;
    }
}

// The names of the symbols a shared object defines in its dynamic table, as nm lists them.
std::vector<std::string> exportedSymbols(const std::string& path) {
    std::vector<std::string> names;
    // The quotes keep a path with spaces in one piece, and 2>&1 brings nm's errors into the list
    // instead of losing them.
    FILE* pipe = popen(("nm -D --defined-only '" + path + "' 2>&1").c_str(), "r");
    // The empty list differs from the one expected name, so a failed popen still fails the test.
    if (!pipe) return names;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name) names.push_back(name);
        else names.push_back(line);  // an error of nm, shown in the failure
    }
    pclose(pipe);
    return names;
}

TEST(Registration, OnlyTheEntryPointIsExported) {
    // Hidden visibility leaves weak template instantiations and type information exported; the
    // linker's version script keeps the entry point alone.
    EXPECT_EQ(exportedSymbols(PELLIX_MODULE_PATH), std::vector<std::string>{"AvisynthPluginInit2"});
    // RTLD_NOW resolves every undefined function at once, so an unresolved one shows here as a
    // null handle.
    void* handle = dlopen(PELLIX_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(dlsym(handle, "AvisynthPluginInit2"), nullptr);
    dlclose(handle);
}

TEST(Registration, LoaderReportsMissingFilesAndSymbols) {
    PellixHost::Environment env;
    try {
        PellixHost::loadModule("/nonexistent/pellix.so", env);
        // Reached only if loadModule returned without throwing.
        FAIL();
    } catch (const HostError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot load the module '/nonexistent/pellix.so'"), std::string::npos);
    }
    try {
        // A real library that opens by its bare name, so loading gets as far as the search for the
        // entry point.
        PellixHost::loadModule("libm.so.6", env);
        FAIL();
    } catch (const HostError& e) {
        EXPECT_NE(std::string(e.what()).find("no entry point AvisynthPluginInit2"), std::string::npos);
    }
}

}  // namespace
}  // namespace PellixTest
