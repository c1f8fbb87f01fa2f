// The help table against what is registered, and the reference files generated from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "host/cli/function_help.h"
#include "host/cli/help_markup.h"
#include "host/cli/help_pages.h"
#include "host/core/cpu_features.h"
#include "host/functions/host_functions.h"
#include "host/run/session.h"
#include "support/module_host.h"

namespace PellixTest {
namespace {

using namespace PellixHost;

std::string readSource(const std::string& relative) {
    std::ifstream in(std::string(PELLIX_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeSource(const std::string& relative, const std::string& text) {
    std::ofstream out(std::string(PELLIX_SOURCE_DIR) + "/" + relative, std::ios::binary);
    out << text;
}

// UTF-8 continuation bytes take no column.
int columns(const std::string& s) {
    int n = 0;
    for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// PELLIX_WRITE_DOCS=1 makes the tests write the generated files instead of comparing them.
bool writingDocs() {
    const char* v = std::getenv("PELLIX_WRITE_DOCS");
    return v && std::string(v) == "1";
}

TEST(FunctionHelp, DescribesEveryRegisteredFunctionParameterByParameter) {
    ModuleHost host;
    const size_t moduleFunctions = host.env.functions().size();
    SourceRegistry registry(1);
    registerHostFunctions(host.env, registry);
    std::set<std::string> registered;
    for (size_t i = 0; i < host.env.functions().size(); ++i) {
        const FunctionEntry& f = host.env.functions()[i];
        SCOPED_TRACE(f.name);
        registered.insert(f.name);
        const FunctionHelp* help = findFunctionHelp(f.name);
        ASSERT_NE(help, nullptr) << "the help table has no entry for " << f.name;
        EXPECT_EQ(help->name, f.name);
        EXPECT_EQ(paramTypes(*help), f.params);
        EXPECT_EQ(help->origin, i < moduleFunctions ? HelpOrigin::Module : HelpOrigin::Host);
    }
    for (const FunctionHelp& f : functionHelp()) {
        SCOPED_TRACE(f.name);
        // Only what a build may lack may be missing.
        if (!registered.count(f.name)) {
            EXPECT_NE(f.needs, nullptr) << f.name << " is not registered";
        }
        // One line of `pellix help` each, beside the longest name.
        EXPECT_FALSE(std::string(f.summary).empty());
        EXPECT_LE(columns(f.summary), 58) << f.summary;
        EXPECT_FALSE(std::string(f.example).empty());
        for (const ParamHelp& p : f.params) EXPECT_FALSE(std::string(p.meaning).empty()) << p.name;
        EXPECT_NE(std::find_if(helpGroups().begin(), helpGroups().end(),
                               [&](const HelpGroupInfo& g) { return g.group == f.group; }),
                  helpGroups().end());
    }
}

// Every example runs, but those that read a file: the help shows nothing that fails.
TEST(FunctionHelp, EveryExampleRuns) {
    SessionSettings settings;
    settings.modulePath = PELLIX_MODULE_PATH;
    settings.cpuFlags = detectCpuFlags();
    Session session(settings);
    for (const FunctionHelp& f : functionHelp()) {
        if (std::string(f.example).find("Source(\"") != std::string::npos) continue;
        if (f.needs && !session.env().find(f.name)) continue;
        SCOPED_TRACE(f.example);
        try {
            session.setScript(f.example, f.name);
            const Evaluation e = session.evaluate();
            if (e.value.IsClip()) EXPECT_TRUE(e.value.AsClip()->GetFrame(0, &session.env()));
            else EXPECT_TRUE(e.value.IsString()) << f.name;
        } catch (const HostError& e) {
            ADD_FAILURE() << f.name << ": " << e.what();
        }
    }
}

TEST(FunctionHelp, TheReferenceFilesAreGeneratedFromTheTable) {
    const std::string markdown = functionsMarkdown();
    std::string man = readSource("docs/pellix.1");
    const size_t begin = man.find(kManSectionBegin), end = man.find(kManSectionEnd);
    ASSERT_NE(begin, std::string::npos) << "docs/pellix.1 has no line " << kManSectionBegin;
    ASSERT_NE(end, std::string::npos) << "docs/pellix.1 has no line " << kManSectionEnd;
    const size_t from = begin + std::string(kManSectionBegin).size() + 1;
    if (writingDocs()) {
        writeSource("docs/functions.md", markdown);
        writeSource("docs/pellix.1", man.replace(from, end - from, functionsManSection()));
        return;
    }
    const char* hint = "; regenerate with PELLIX_WRITE_DOCS=1 pellix_tests --gtest_filter=FunctionHelp.*";
    EXPECT_EQ(readSource("docs/functions.md"), markdown) << "docs/functions.md differs from the table" << hint;
    EXPECT_EQ(man.substr(from, end - from), functionsManSection()) << "the man page differs from the table" << hint;
}

TEST(HelpMarkup, RendersEachFormatSafely) {
    struct Case {
        const char* text;
        HelpFormat format;
        int width;
        const char* rendered;
    };
    const Case cases[] = {
        // A Markdown line never starts with what would make it a list, a heading or a table row.
        {"aaaa bbbb - cccc", HelpFormat::Markdown, 10, "aaaa\nbbbb -\ncccc\n"},
        {"aaaa bbbb 12. cc", HelpFormat::Markdown, 10, "aaaa\nbbbb 12.\ncc\n"},
        // The terminal drops the code marks and lays a table out as terms and their text.
        {"the `x` **word**", HelpFormat::Terminal, 78, "  the x word\n"},
        {"| a | b |\n|---|---|\n| `x` | one \\| two |\n| yy | three |", HelpFormat::Terminal, 78,
         "  x   one | two\n  yy  three\n"},
        // roff: minus signs and backslashes escaped, code in bold, no line taken for a request.
        {"a `-x` b\\c", HelpFormat::Man, 78, ".PP\na \\fB\\-x\\fR b\\ec\n"},
        {". y", HelpFormat::Man, 78, ".PP\n\\&. y\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(renderMarkup(c.text, c.format, c.width), c.rendered) << c.text;
}

}  // namespace
}  // namespace PellixTest
