// Binding a call's arguments against the callee's parameter-type string, and the call itself.
#include <list>
#include <new>

#include "host/core/environment.h"
#include "host/core/host_error.h"
#include "host/core/names.h"

namespace PellixHost {

namespace {

// The wording of a parameter's type letter in error messages, phrased like valueKindName so that
// the two join into "must be a clip, not an int".
const char* typeName(char t) {
    switch (t) {
        case 'c': return "a clip";
        case 'i': return "an int";
        case 'f': return "a float";
        case 's': return "a string";
        case 'b': return "a bool";
        default: return "a value";
    }
}


// The one type test for positional, run and named values alike. A letter outside these five
// matches nothing, so no value can be bound to such a parameter.
bool matches(char type, const AVSValue& v) {
    switch (type) {
        case 'c': return v.IsClip();
        case 'i': return v.IsInt();
        case 'f': return v.IsFloat();  // an int is accepted where a float is asked
        case 's': return v.IsString();
        case 'b': return v.IsBool();
        default: return false;
    }
}

// The index counts from 0 and the message from 1: an unnamed parameter at index 0 is "argument 1".
std::string describe(const FunctionEntry& f, size_t index) {
    const ParamDecl& d = f.decls[index];
    if (!d.name.empty()) return "argument '" + d.name + "'";
    return "argument " + std::to_string(index + 1);
}

}  // namespace

const char* valueKindName(const AVSValue& v) {
    switch (v.kind()) {
        case AVSValue::Kind::Clip: return "a clip";
        case AVSValue::Kind::Int: return "an int";
        case AVSValue::Kind::Float: return "a float";
        case AVSValue::Kind::String: return "a string";
        case AVSValue::Kind::Bool: return "a bool";
        case AVSValue::Kind::Array: return "an array";
        case AVSValue::Kind::Undefined: break;
    }
    return "nothing";
}

// Binds in three passes: positional values in order, then named ones by name, then a check that no
// unnamed parameter was left out. A named parameter nobody gave stays undefined in the array the
// callee receives.
AVSValue Environment::invoke(const std::string& name, const std::vector<AVSValue>& positional,
                             const std::vector<NamedArg>& named) {
    const FunctionEntry* f = find(name);
    if (!f) throw HostError("there is no function named '" + name + "'");
    const std::string& fn = f->name;
    const auto& decls = f->decls;

    // One slot for each declared parameter. Whether a slot is Defined later tells both a value
    // given twice and one that is missing.
    std::vector<AVSValue> bound(decls.size());
    // A parameter of one or more values ("c+") takes the run of positional values of its type
    // that starts at it, and the callee receives them as one array in its place.
    std::list<std::vector<AVSValue>> runs;  // the arrays' elements, alive until the call returns
    // The parameter being filled. It moves apart from `a`, since a run uses up several values for
    // one parameter.
    size_t pi = 0;
    for (size_t a = 0; a < positional.size(); ++a) {
        const AVSValue& v = positional[a];
        if (pi >= decls.size()) {
            // After a final run, the value that ended it has the wrong type, so the message speaks
            // of type, not of count. With "c+" and clip, clip, int, the run takes two and the int
            // gives "argument 3 must be a clip, not an int".
            if (!decls.empty() && decls.back().variadic)
                throw HostError(fn + ": argument " + std::to_string(a + 1) + " must be " +
                                typeName(decls.back().type) + ", not " + valueKindName(v));
            throw HostError(fn + ": too many arguments (it takes at most " + std::to_string(decls.size()) + ")");
        }
        // Tested for a run's first value too, so a run holds at least one element.
        if (!matches(decls[pi].type, v))
            throw HostError(fn + ": " + describe(*f, pi) + " must be " + typeName(decls[pi].type) + ", not " +
                            valueKindName(v));
        if (!decls[pi].variadic) {
            bound[pi++] = v;
            continue;
        }
        std::vector<AVSValue>& run = runs.emplace_back();
        while (a < positional.size() && matches(decls[pi].type, positional[a])) run.push_back(positional[a++]);
        // The inner loop stops on the first value it did not take, and the outer loop is about to
        // step forward; without this step back that value would be skipped.
        --a;
        bound[pi++] = AVSValue(run.data(), static_cast<int>(run.size()));
    }
    for (const NamedArg& a : named) {
        // decls.size() stands for "not found". Unnamed parameters are passed over, so they can be
        // given by position only.
        size_t index = decls.size();
        for (size_t i = 0; i < decls.size(); ++i)
            if (!decls[i].name.empty() && sameName(decls[i].name, a.name)) { index = i; break; }
        if (index == decls.size()) throw HostError(fn + ": there is no argument named '" + a.name + "'");
        // Catches a name repeated in the call as well as one whose slot a positional value already
        // filled.
        if (bound[index].Defined())
            throw HostError(fn + ": argument '" + decls[index].name + "' is given twice");
        if (!matches(decls[index].type, a.value))
            throw HostError(fn + ": argument '" + decls[index].name + "' must be " + typeName(decls[index].type) +
                            ", not " + valueKindName(a.value));
        bound[index] = a.value;
    }
    // A parameter without a name is required; one with a name is optional.
    for (size_t i = 0; i < decls.size(); ++i)
        if (decls[i].name.empty() && !bound[i].Defined())
            throw HostError(fn + ": " + describe(*f, i) + " (" + typeName(decls[i].type) + ") is missing");

    const AVSValue args(bound.data(), static_cast<int>(bound.size()));
    // The order of the handlers matters: a HostError passes on unchanged, without the function's
    // name put before it, and bad_alloc derives from std::exception, so it has to be caught ahead
    // of it.
    try {
        AVSValue result = f->apply(args, f->userData, this);
        // A string result points into the callee's storage; keep a copy of our own.
        if (result.IsString()) return AVSValue(saveString(result.AsString("")));
        return result;
    } catch (const HostError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw HostError(fn + ": out of memory");
    } catch (const std::exception& e) {
        throw HostError(fn + ": " + e.what());
    } catch (...) {
        throw HostError(fn + ": failed with an unknown error");
    }
}

}  // namespace PellixHost
