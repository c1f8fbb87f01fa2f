// The reference of every script function, the module's and the host's, in one table: the source
// of `pellix help`, of docs/functions.md and of the man page's function section. The tests hold
// it to the functions actually registered, parameter by parameter.
#pragma once

#include <string>
#include <vector>

namespace PellixHost {

enum class HelpGroup { Masks, ShapesAndExpressions, Sources, ClipTools };

// Who registers a function: the module, or the runner itself.
enum class HelpOrigin { Module, Host };

// The common parameters a module filter ends with (`pellix help common`).
enum class CommonParams { None, Standard, Merge, AllPlanes };

struct ParamHelp {
    const char* name;          // the registered name, or the name shown for a positional parameter
    char type;                 // c i f s b, as in the parameter-type string
    bool named;                // registered as "[name]": optional and given by name
    bool variadic;             // "+": one or more of it
    const char* defaultValue;  // as a script would write it; "" for none
    const char* values;        // the range or the modes taken; "" when the type says it all
    const char* meaning;
};

struct FunctionHelp {
    const char* name;
    HelpGroup group;
    HelpOrigin origin;
    const char* summary;  // one line
    std::vector<ParamHelp> params;
    CommonParams common;
    const char* text;     // what it does, in the help markup (host/cli/help_markup.h)
    const char* example;  // script lines
    const char* needs;    // what a build needs for it ("FFmpeg's libraries"); null: nothing
};

// A subject of its own (`pellix help common`): what several functions share.
struct HelpTopic {
    const char* name;
    const char* title;
    const char* summary;
    const char* text;
};

struct HelpGroupInfo {
    HelpGroup group;
    const char* title;
    const char* text;  // an introduction; may be empty
};

const std::vector<FunctionHelp>& functionHelp();
const std::vector<HelpTopic>& helpTopics();
const std::vector<HelpGroupInfo>& helpGroups();

// Case-insensitive; null when there is none.
const FunctionHelp* findFunctionHelp(const std::string& name);
const HelpTopic* findHelpTopic(const std::string& name);

// The thirteen common parameters with the defaults of `kind`.
std::vector<ParamHelp> commonParams(CommonParams kind);
// Every parameter of `f`, its common ones included.
std::vector<ParamHelp> allParams(const FunctionHelp& f);
// The parameter-type string the function registers, as the table describes it.
std::string paramTypes(const FunctionHelp& f);
// "clip", "int", ... for a type letter.
const char* helpTypeName(char type);
// The call as the reference writes it: px_edge(clip, mode="sobel", thY1=10, ...).
std::string signatureOf(const FunctionHelp& f);

}  // namespace PellixHost
