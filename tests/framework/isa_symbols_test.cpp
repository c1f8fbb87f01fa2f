// The instruction-set files (merge_avx2.cpp and the like) are compiled with -mavx2 and friends. An
// inline function with external linkage that such a file emits out of line (a weak symbol: a
// std::vector destructor, a shared helper from a header) may be the copy the linker keeps for
// every caller, so baseline code would run AVX instructions on a processor without them. These
// tests read the symbols of those objects and allow only the file's own entry points: names that
// end in the file's instruction set (lut_avx2, kEdgeAvx2, binarize_avx2<true>).
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace PellixTest {
namespace {

// The entity a demangled name denotes, without its scopes, template arguments, parameters and
// return type: "void Pellix::logic_avx2<Pellix::LogicOr>(unsigned char*, int)" gives "logic_avx2".
std::string entityName(std::string name) {
    const std::string anonymous = "(anonymous namespace)";
    for (size_t at; (at = name.find(anonymous)) != std::string::npos;) name.replace(at, anonymous.size(), "{anon}");
    // Innermost template argument lists first, until none is left.
    for (bool removed = true; removed;) {
        removed = false;
        for (size_t open = name.find('<'); open != std::string::npos; open = name.find('<', open + 1)) {
            const size_t close = name.find_first_of("<>", open + 1);
            if (close != std::string::npos && name[close] == '>') {
                name.erase(open, close - open + 1);
                removed = true;
                break;
            }
        }
    }
    name = name.substr(0, name.find('('));
    const size_t space = name.rfind(' ');
    if (space != std::string::npos) name = name.substr(space + 1);
    const size_t scope = name.rfind("::");
    if (scope != std::string::npos) name = name.substr(scope + 2);
    return name;
}

bool isEntryPoint(const std::string& demangled, const std::string& isa) {
    // AddressSanitizer's indicator of a global's definition, named after the global's mangled name.
    for (const char* prefix : {"__odr_asan.", "__odr_asan_gen_"}) {
        const size_t length = std::strlen(prefix);
        if (demangled.compare(0, length, prefix) != 0) continue;
        int status = 0;
        char* global = abi::__cxa_demangle(demangled.c_str() + length, nullptr, nullptr, &status);
        const bool entry = status == 0 && isEntryPoint(global, isa);
        std::free(global);
        return entry;
    }
    std::string entity = entityName(demangled);
    std::transform(entity.begin(), entity.end(), entity.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return entity.size() > isa.size() && entity.compare(entity.size() - isa.size(), isa.size(), isa) == 0;
}

// The word through which the unwinder finds the personality routine of the file's exception
// tables: data the compiler emits wherever code has cleanups, holding an address and no code.
bool isPersonalityReference(const std::string& name) { return name.compare(0, 7, "DW.ref.") == 0; }

// nm's symbol types that other objects can bind to: the upper-case ones (global, weak "W"/"V")
// and GNU's unique globals ("u", static locals of inline functions).
bool isShared(const std::string& type) {
    return type.size() == 1 && (std::isupper(static_cast<unsigned char>(type[0])) || type == "u");
}

// "filters/point/merge_avx2.cpp" from ".../CMakeFiles/pellix_objects.dir/filters/point/merge_avx2.cpp.o".
std::string sourceOf(const std::string& object) {
    const std::string marker = "pellix_objects.dir/";
    const size_t at = object.find(marker);
    std::string source = at == std::string::npos ? object : object.substr(at + marker.size());
    if (source.compare(0, 2, "./") == 0) source.erase(0, 2);
    if (source.size() > 2 && source.compare(source.size() - 2, 2, ".o") == 0) source.resize(source.size() - 2);
    return source;
}

// The instruction set a file is compiled for: what follows the last '_' of its name.
std::string isaOf(const std::string& source) {
    const size_t dot = source.rfind('.');
    const size_t underscore = source.rfind('_', dot);
    return underscore == std::string::npos ? std::string() : source.substr(underscore + 1, dot - underscore - 1);
}

TEST(IsaSymbols, NamesCarryingTheInstructionSetAreEntryPoints) {
    const struct {
        const char* demangled;
        const char* isa;
        bool entry;
    } cases[] = {
        {"Pellix::lut_avx2(unsigned char*, int, int, int, unsigned char const*)", "avx2", true},
        {"void Pellix::binarize_avx512<true>(unsigned char*, int, int, int, int)", "avx512", true},
        {"void Pellix::logic_avx2<Pellix::LogicAndNot>(unsigned char*, int, unsigned char const*, int, int, int)",
         "avx2", true},
        {"Pellix::kMorphologySsse3", "ssse3", true},
        {"Pellix::lut_sse41(unsigned char*, int, int, int, unsigned char const*)", "sse41", true},
        // A shared inline function, even one whose arguments mention the instruction set.
        {"std::_Vector_base<unsigned char, std::allocator<unsigned char> >::~_Vector_base()", "avx2", false},
        {"void std::fill<Pellix::avx2Thing*, int>(Pellix::avx2Thing*, Pellix::avx2Thing*, int const&)", "avx2",
         false},
        {"Pellix::twoThresholds(int, int, int)", "avx2", false},
        {"__odr_asan._ZN6Pellix15kMorphologyAvx2E", "avx2", true},
        {"__odr_asan_gen__ZN6Pellix15kMorphologyAvx2E", "avx2", true},
        {"__odr_asan._ZN6Pellix11kEdgeAvx512E", "avx2", false},
        // The instruction set must end the name: a wider file's entry point is not this file's.
        {"Pellix::lut_avx512vbmi(unsigned char*, int, int, int, unsigned char const*)", "avx512", false},
        {"Pellix::avx2", "avx2", false},
        {"Pellix::(anonymous namespace)::Helper<Pellix::(anonymous namespace)::Avx2>::run(int) const", "avx2",
         false},
    };
    for (const auto& c : cases) EXPECT_EQ(isEntryPoint(c.demangled, c.isa), c.entry) << c.demangled;
}

TEST(IsaSymbols, InstructionSetFilesShareNoCode) {
#if !(defined(__x86_64__) || defined(_M_X64))
    GTEST_SKIP() << "instruction-set files are compiled with their own flags on x86-64 only";
#else
    std::ifstream list(PELLIX_ISA_OBJECTS);
    ASSERT_TRUE(list) << "no list of instruction-set objects at " << PELLIX_ISA_OBJECTS;
    std::vector<std::string> objects;
    for (std::string line; std::getline(list, line);)
        if (!line.empty()) objects.push_back(line);
    ASSERT_FALSE(objects.empty()) << "the build lists no instruction-set objects";

    for (const std::string& object : objects) {
        const std::string source = sourceOf(object);
        const std::string isa = isaOf(source);
        const std::string command = std::string("'") + PELLIX_NM + "' -C --defined-only '" + object + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr) << command;
        std::string problems;
        bool entryFound = false;
        char buffer[8192];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            std::string line(buffer);
            if (!line.empty() && line.back() == '\n') line.pop_back();
            // "address type name", the address left out for some types.
            std::istringstream fields(line);
            std::string first, second;
            fields >> first >> second;
            const bool hasAddress = first.size() > 1;
            const std::string type = hasAddress ? second : first;
            const size_t nameAt = (hasAddress ? first.size() + 1 : 0) + type.size() + 1;
            if (type.empty() || nameAt > line.size()) {
                problems += "  nm: " + line + "\n";
                continue;
            }
            const std::string name = line.substr(nameAt);
            if (!isShared(type) || isPersonalityReference(name)) continue;
            if (isEntryPoint(name, isa)) {
                entryFound = true;
                continue;
            }
            problems += "  " + type + " " + name + "\n";
        }
        const int status = pclose(pipe);
        EXPECT_EQ(status, 0) << command;
        EXPECT_TRUE(problems.empty()) << source << " (compiled for " << isa
                                      << ") defines symbols other objects can bind to that are not its own "
                                         "entry points; give them internal linkage or move them to a baseline "
                                         "file:\n"
                                      << problems;
        EXPECT_TRUE(entryFound) << source << " defines no entry point whose name ends in " << isa;
    }
#endif
}

}  // namespace
}  // namespace PellixTest
