// Evaluates a parsed script against an environment's function table.
#pragma once

#include <map>
#include <set>
#include <string>

#include "host/environment.h"
#include "host/script_parser.h"

namespace PellixHost {

struct Evaluation {
    AVSValue value;         // the last bare expression; undefined when there is none
    SourcePos valuePos;     // where that expression starts (or the end of the script)
    std::map<std::string, AVSValue> variables;  // by lower-case name, `last` included
    // The calls whose clip is read by more than one consumer (the script's value counts as one).
    // The script has no loops, so this is the same at every evaluation.
    std::set<const Expr*> sharedCalls;
};

// Runs the statements in order. Errors (unknown names, bad arguments, failed calls, arithmetic
// on the wrong types) are ScriptErrors carrying the position of the expression at fault.
// The clips of the calls in `memoCalls` are wrapped in a frame memo (see frame_memo.h), so
// that a clip read twice is made once per frame.
Evaluation evaluateScript(const Script& script, Environment& env, const std::set<const Expr*>& memoCalls = {});


// The one-line text `pellix eval` prints for a value.
std::string formatValue(const AVSValue& v);

}  // namespace PellixHost
