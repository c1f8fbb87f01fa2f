// Parameter-type strings: what a registered function takes.
#pragma once

#include <string>
#include <vector>

namespace PellixHost {

// One declared parameter of a parameter-type string: "c", "[name]i", "c+" (one or more).
struct ParamDecl {
    std::string name;  // empty for a positional parameter
    char type = 'c';   // c i f s b
    bool variadic = false;
};

// Parses a parameter-type string; throws HostError on a malformed one.
std::vector<ParamDecl> parseParamTypes(const std::string& params);

}  // namespace PellixHost
