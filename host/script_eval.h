// Evaluates a parsed script against an environment's function table.
#pragma once

#include <map>
#include <string>

#include "host/environment.h"
#include "host/script_parser.h"

namespace PellixHost {

struct Evaluation {
    AVSValue value;         // the last bare expression; undefined when there is none
    SourcePos valuePos;     // where that expression starts (or the end of the script)
    std::map<std::string, AVSValue> variables;  // by lower-case name, `last` included
};

// Runs the statements in order. Errors (unknown names, bad arguments, failed calls, arithmetic
// on the wrong types) are ScriptErrors carrying the position of the expression at fault.
Evaluation evaluateScript(const Script& script, Environment& env);

// "a clip", "an int", ... for messages.
const char* valueKindName(const AVSValue& v);

// The one-line text `pellix eval` prints for a value.
std::string formatValue(const AVSValue& v);

}  // namespace PellixHost
