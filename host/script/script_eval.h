// Evaluates a parsed script against an environment's function table.
#pragma once

#include <map>
#include <string>

#include "host/core/environment.h"
#include "host/io/source_registry.h"
#include "host/script/script_parser.h"

namespace PellixHost {

struct Evaluation {
    AVSValue value;         // the last bare expression; undefined when there is none
    SourcePos valuePos;     // where that expression starts (or the end of the script)
    std::map<std::string, AVSValue> variables;  // by lower-case name, `last` included
};

// What the evaluations of one script share, when each worker evaluates it into a graph of its
// own. The script has no loops, so a call of it stands for the same thing in every graph.
struct SharedEvaluation {
    // Gives every clip of a graph the frame store of its call (see frame_store.h); without it
    // clips are used as the calls return them.
    SourceRegistry* registry = nullptr;
    // The results of calls that take no clip (the module's string functions), from the first
    // evaluation: later ones use them instead of calling again.
    std::map<const Expr*, AVSValue>* values = nullptr;
};

// The most calls a script may make. Frames are made by recursion through the graph, one level
// per filter, so this also bounds the depth of frame production (see worker_thread.h).
inline constexpr int kMaxScriptCalls = 10000;

// Runs the statements in order. Errors (unknown names, bad arguments, failed calls, arithmetic
// on the wrong types) are ScriptErrors carrying the position of the expression at fault.
Evaluation evaluateScript(const Script& script, Environment& env, const SharedEvaluation& shared = {});


// The one-line text `pellix eval` prints for a value.
std::string formatValue(const AVSValue& v);

}  // namespace PellixHost
