/*
 * Computes the value of a parsed script by walking its statements in order and calling host
 * functions through the environment. A bare expression's value is stored as `last`, which a later
 * call may receive as its first clip, and assigned values go into the same variable map under
 * lower-case names. Clips that calls return are wrapped in views bound to frame stores from the
 * shared registry. Results of calls that took no clip can be reused by later evaluations, keyed by
 * the address of the expression node, so those evaluations must work on the same living Script.
 * Host errors are turned into script errors at the expression at fault.
 */
#include "host/script/script_eval.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "host/core/frame_store.h"
#include "host/core/notices.h"
#include "host/script/script_error.h"
#include "host/core/video_summary.h"

namespace PellixHost {

namespace {

// The cast matters: std::tolower is undefined for a negative char, which a byte above 0x7F can be.
// Variable keys and argument names are compared in this form.
std::string lowerCase(const std::string& s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The number of clips a function takes before anything else: these are what `last` can stand for.
size_t leadingClipParams(const FunctionEntry& f) {
    // Parameters c, c, i give 2. A named clip parameter stops the count, as does the first
    // parameter of another type.
    size_t k = 0;
    while (k < f.decls.size() && f.decls[k].name.empty() && f.decls[k].type == 'c') ++k;
    return k;
}

// One instance serves one run: variables, views and the call count build up from statement to
// statement and are not reset. It keeps only references to the script, environment and shared
// data, so these must outlive it.
class Evaluator {
public:
    Evaluator(const Script& script, Environment& env, const SharedEvaluation& shared)
        : script_(script), env_(env), shared_(shared) {}

    Evaluation run() {
        Evaluation result;
        result.valuePos = {1, 1};
        for (const Statement& s : script_.statements) {
            AVSValue v = eval(*s.value);
            // An assignment leaves `last` and the result as they were. Writing `last = x` sets the
            // variable but still not the script's result.
            if (s.assignTo.empty()) {
                vars_["last"] = v;
                result.value = v;
                result.valuePos = s.pos;
            } else {
                vars_[lowerCase(s.assignTo)] = v;
            }
        }
        // With assignments only, or a bare expression that gave no value, the position reported is
        // that of the last statement.
        if (!script_.statements.empty() && !result.value.Defined()) result.valuePos = script_.statements.back().pos;
        result.variables = vars_;
        return result;
    }

private:
    [[noreturn]] void fail(SourcePos pos, const std::string& message) const {
        throw ScriptError(script_.sourceName, pos, message);
    }

    // Recurses into operands and arguments. The depth limit set by the parser is what keeps this
    // from running out of stack.
    AVSValue eval(const Expr& e) {
        switch (e.kind) {
            case Expr::Kind::Int: return AVSValue(e.intValue);
            case Expr::Kind::Real: return AVSValue(e.realValue);
            case Expr::Kind::Bool: return AVSValue(e.boolValue);
            case Expr::Kind::String: return stringLiteral(e);
            case Expr::Kind::Name: return name(e);
            case Expr::Kind::Call: return call(e);
            case Expr::Kind::Negate: return negate(e);
            case Expr::Kind::Binary: return binary(e);
        }
        fail(e.pos, "unknown expression");
    }

    AVSValue stringLiteral(const Expr& e) {
        try {
            return AVSValue(env_.saveString(e.text));
        } catch (const HostError& err) {
            fail(e.pos, err.what());
        }
    }

    // A variable wins over a function of the same name. Otherwise the bare name is a call without
    // arguments, which can still pick up the implicit `last`.
    AVSValue name(const Expr& e) {
        const std::string key = lowerCase(e.text);
        auto it = vars_.find(key);
        if (it != vars_.end()) return it->second;
        if (env_.find(e.text)) return call(e);
        if (key == "last") fail(e.pos, "'last' has no value yet: no bare expression comes before this line");
        fail(e.pos, "there is no variable or function named '" + e.text + "'");
    }

    // Arguments are evaluated left to right even when the result is already known, because their
    // values decide whether the call takes a clip and so whether a stored result may be used.
    AVSValue call(const Expr& e) {
        const FunctionEntry* f = env_.find(e.text);
        if (!f) fail(e.pos, "there is no function named '" + e.text + "'");
        std::vector<AVSValue> positional;
        std::vector<NamedArg> named;
        for (const CallArg& a : e.args) {
            AVSValue v = eval(*a.value);
            if (a.name.empty()) {
                if (!named.empty()) fail(a.value->pos, e.text + ": a positional argument cannot follow a named one");
                positional.push_back(std::move(v));
            } else {
                // Names are compared without case, so `Width=1, width=2` is refused as a
                // duplicate.
                for (const NamedArg& earlier : named)
                    if (lowerCase(earlier.name) == lowerCase(a.name))
                        fail(a.namePos, e.text + ": argument '" + a.name + "' is given twice");
                named.push_back({a.name, std::move(v)});
            }
        }
        // Implicit `last`: when the call gives fewer leading clips than the function takes.
        size_t given = 0;
        while (given < positional.size() && positional[given].IsClip()) ++given;
        // At most one clip is added, always in front: for a function of two clips, `f(b)` becomes
        // `f(last, b)`. Clips passed by name do not count as given.
        auto last = vars_.find("last");
        if (given < leadingClipParams(*f) && last != vars_.end() && last->second.IsClip())
            positional.insert(positional.begin(), last->second);
        // Counted before the lookup of shared results, so a later evaluation reaches the limit at
        // the same call as the first one did.
        if (++calls_ > kMaxScriptCalls)
            fail(e.pos, "the script makes more than " + std::to_string(kMaxScriptCalls) + " calls");
        // Looked at after `last` was inserted, so an implicit clip counts too. A clip belongs to
        // one graph, and a result made from it must not be handed to another.
        bool takesClips = false;
        for (const AVSValue& v : positional) takesClips |= v.IsClip();
        for (const NamedArg& a : named) takesClips |= a.value.IsClip();
        if (!takesClips && shared_.values) {
            auto known = shared_.values->find(&e);
            if (known != shared_.values->end()) return known->second;
        }
        try {
            const WarningSite site(script_.sourceName + ":" + std::to_string(e.pos.line) + ":" +
                                   std::to_string(e.pos.column));
            AVSValue result = env_.invoke(f->name, positional, named);
            // Clips are not put among the shared values, even from a call that took none, such as
            // a source: each graph calls for its own and only the store is shared.
            if (result.IsClip()) return AVSValue(cached(result.AsClip(), &e));
            // An undefined result is not stored, so the next evaluation makes that call again.
            if (!takesClips && shared_.values && result.Defined()) (*shared_.values)[&e] = result;
            return result;
        } catch (const ScriptError&) {
            // ScriptError is a HostError, so it must be caught first. The handler below would put
            // a second position in front of the one it already carries.
            throw;
        } catch (const HostError& err) {
            fail(e.pos, err.what());
        }
    }

    // Ints are tested first because IsFloat holds for them as well, as binary() relies on. The
    // other order would turn `-5` into a real.
    AVSValue negate(const Expr& e) {
        const AVSValue v = eval(*e.lhs);
        if (v.IsInt()) {
            // Negating -2147483648 gives a value one above the int maximum. A script can reach it
            // with `-2147483647 - 1`.
            if (v.AsInt() == std::numeric_limits<int>::min()) fail(e.pos, "integer overflow in '-'");
            return AVSValue(-v.AsInt());
        }
        if (v.IsFloat()) return AVSValue(-v.AsFloat());
        fail(e.pos, std::string("'-' needs a number, not ") + valueKindName(v));
    }

    // Both operands are evaluated, left first, before their types are checked. The order of the
    // cases is strings, clips, ints, then reals.
    AVSValue binary(const Expr& e) {
        const AVSValue a = eval(*e.lhs);
        const AVSValue b = eval(*e.rhs);
        const char op = e.text[0];
        if (op == '+' && a.IsString() && b.IsString()) {
            const size_t left = std::strlen(a.AsString()), right = std::strlen(b.AsString());
            // Checked before joining, so the message can give both lengths. A result of exactly
            // kMaxStringBytes is accepted.
            if (left + right > kMaxStringBytes)
                fail(e.pos, "joining strings of " + std::to_string(left) + " and " + std::to_string(right) +
                                " bytes would make one too long: " + describeStringLimit());
            try {
                return AVSValue(env_.saveString(std::string(a.AsString()) + b.AsString()));
            } catch (const HostError& err) {
                fail(e.pos, err.what());
            }
        }
        if (op == '+' && a.IsClip() && b.IsClip()) return splice(e, a, b);
        if (!a.IsFloat() || !b.IsFloat())
            fail(e.pos, std::string("'") + op + "' cannot combine " + valueKindName(a) + " and " + valueKindName(b) +
                            (op == '+' ? " (it adds numbers, joins strings or splices clips)" : " (it needs numbers)"));
        // Worked out in long long, where even the product of two extreme ints fits, then checked
        // against the int range. `-2147483648 / -1` is caught there as well. Division drops the
        // fraction: 7 / 2 is 3 and -7 / 2 is -3.
        if (a.IsInt() && b.IsInt()) {
            const long long x = a.AsInt(), y = b.AsInt();
            long long r = 0;
            switch (op) {
                case '+': r = x + y; break;
                case '-': r = x - y; break;
                case '*': r = x * y; break;
                case '/':
                    if (y == 0) fail(e.pos, "division by zero");
                    r = x / y;
                    break;
            }
            if (r < std::numeric_limits<int>::min() || r > std::numeric_limits<int>::max())
                fail(e.pos, std::string("integer overflow in '") + op + "'");
            return AVSValue(static_cast<int>(r));
        }
        // One real operand is enough to make the whole operation real, so 7 / 2.0 is 3.5.
        const double x = a.AsFloat(), y = b.AsFloat();
        switch (op) {
            case '+': return AVSValue(x + y);
            case '-': return AVSValue(x - y);
            case '*': return AVSValue(x * y);
            // Only '/' arrives here, since the parser builds binary nodes for the four operators
            // alone.
            default:
                if (y == 0.0) fail(e.pos, "division by zero");
                return AVSValue(x / y);
        }
    }

    // `a + b`: the clips one after the other, as Splice(a, b) gives them.
    AVSValue splice(const Expr& e, const AVSValue& a, const AVSValue& b) {
        // A splice adds a filter to the graph just as a written call does, so it counts towards
        // the same limit: `a + b + c` costs two.
        if (++calls_ > kMaxScriptCalls)
            fail(e.pos, "the script makes more than " + std::to_string(kMaxScriptCalls) + " calls");
        try {
            const AVSValue result = env_.invoke("Splice", {a, b});
            return AVSValue(cached(result.AsClip(), &e));
        } catch (const HostError& err) {
            fail(e.pos, err.what());
        }
    }

    // The graph's view of the clip's frame store; the same clip returned twice (a shared
    // source named at two calls) keeps one view, so that its readers are counted together.
    PClip cached(const PClip& clip, const Expr* site) {
        // A function may hand back a clip that already has a view, for example its own argument.
        // Wrapping it again would stack one cache on another.
        if (!shared_.registry || dynamic_cast<CachedClip*>(clip.get())) return clip;
        auto it = views_.find(clip.get());
        if (it != views_.end()) return it->second;
        PClip view(new CachedClip(clip, shared_.registry->storeFor(clip.get(), site)));
        views_[clip.get()] = view;
        return view;
    }

    const Script& script_;
    Environment& env_;
    const SharedEvaluation& shared_;
    // The view given to each clip a call returned; the view holds the clip, so its address
    // cannot be reused for another.
    std::map<const IClip*, PClip> views_;
    std::map<std::string, AVSValue> vars_;
    int calls_ = 0;
};

}  // namespace

// Each evaluation gets a new Evaluator, so no variable carries over. `shared` is used only during
// this call, which is why a temporary default will do.
Evaluation evaluateScript(const Script& script, Environment& env, const SharedEvaluation& shared) {
    return Evaluator(script, env, shared).run();
}


std::string formatValue(const AVSValue& v) {
    switch (v.kind()) {
        case AVSValue::Kind::Clip: return summarizeClip(v.AsClip()->GetVideoInfo());
        case AVSValue::Kind::Int: return std::to_string(v.AsInt());
        case AVSValue::Kind::Float: {
            char buffer[64];
            // Fifteen significant digits print 0.1 as 0.1, where seventeen would show
            // 0.10000000000000001. Large values keep their exponent, as in 1e+20, and get no ".0".
            std::snprintf(buffer, sizeof buffer, "%.15g", v.AsFloat());
            std::string s(buffer);
            // Keep a real recognisable as one: 2.0 prints as 2.0, not 2.
            if (std::isfinite(v.AsFloat()) && s.find_first_of(".e") == std::string::npos) s += ".0";
            return s;
        }
        case AVSValue::Kind::String: return v.AsString("");
        case AVSValue::Kind::Bool: return v.AsBool() ? "true" : "false";
        default: return "";
    }
}

}  // namespace PellixHost
