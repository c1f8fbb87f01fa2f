// Loading the module: the entry point's description, the registered names and strings.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "support/module_host.h"

namespace PellixTest {
namespace {


TEST(Registration, EntryPointDescribesTheModule) {
    ModuleHost host;
    EXPECT_EQ(host.description, "Pellix: a set of tools to work with masks");
}

TEST(Registration, FiltersCarryTheCommonSuffixAndStringFunctionsTakeNoClip) {
    ModuleHost host;
    ASSERT_FALSE(host.env.functions().empty());
    for (const auto& f : host.env.functions()) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.name.rfind("px_", 0), 0u);
        const bool filter = !f.params.empty() && f.params[0] == 'c';
        if (filter) {
            ASSERT_GE(f.params.size(), kCommonSuffix.size());
            EXPECT_EQ(f.params.substr(f.params.size() - kCommonSuffix.size()), kCommonSuffix);
        } else {
            EXPECT_EQ(f.params.find('c'), std::string::npos);
        }
    }
}

TEST(Registration, PointFiltersHaveTheirExactStrings) {
    ModuleHost host;
    const std::pair<const char*, std::string> expected[] = {
        {"px_binarize", "c[threshold]i[upper]b" + kCommonSuffix},
        {"px_invert", "c" + kCommonSuffix},
    };
    for (const auto& [name, params] : expected) {
        const auto* f = host.env.find(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f->params, params) << name;
    }
}

TEST(Registration, OnlyTheEntryPointIsExported) {
    void* handle = dlopen(PELLIX_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(dlsym(handle, "AvisynthPluginInit2"), nullptr);
    // Framework symbols stay hidden inside the module.
    EXPECT_EQ(dlsym(handle, "_ZN6Pellix15renderSignatureERKSt6vectorINS_9ParamSpecESaIS1_EE"), nullptr);
    dlclose(handle);
}

TEST(Registration, LoaderReportsMissingFilesAndSymbols) {
    PellixHost::Environment env;
    try {
        PellixHost::loadModule("/nonexistent/pellix.so", env);
        FAIL();
    } catch (const HostError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot load the module '/nonexistent/pellix.so'"), std::string::npos);
    }
    try {
        PellixHost::loadModule("libm.so.6", env);
        FAIL();
    } catch (const HostError& e) {
        EXPECT_NE(std::string(e.what()).find("no entry point AvisynthPluginInit2"), std::string::npos);
    }
}

}  // namespace
}  // namespace PellixTest
