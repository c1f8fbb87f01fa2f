#include "expression/polish_converter.h"

#include <boost/spirit/include/classic_core.hpp>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "expression/symbols.h"

namespace Pellix {
namespace Helpers {
namespace PolishConverter {

namespace sp = boost::spirit::classic;

namespace {

// What the actions build: the polish text so far, whether a literal was refused, and the
// current depth of parentheses.
struct Output {
    std::string text;
    bool refused = false;
    int depth = 0;

    void append(const std::string& word) {
        text += word;
        text += ' ';
    }
};

struct EmitWord {
    Output* out;
    const char* word;
    template <class It>
    void operator()(It, It) const {
        out->append(word);
    }
    // Single characters pass the character instead of their range.
    void operator()(char) const { out->append(word); }
};

// Real literals are printed with "%7f" at whatever length the value needs. Their value comes
// from the matched text, converted exactly; a literal too large for a double has no polish form
// (the text "inf" would read as 0 in a table), so the expression is refused.
struct EmitReal {
    Output* out;
    template <class It>
    void operator()(It first, It last) const {
        const double v = decimalValue(std::string(first, last));
        if (!std::isfinite(v)) {
            out->refused = true;
            return;
        }
        const int length = std::snprintf(nullptr, 0, "%7f", v);
        std::string text(static_cast<size_t>(length) + 1, '\0');
        std::snprintf(&text[0], text.size(), "%7f", v);
        text.resize(static_cast<size_t>(length));
        out->append(text);
    }
};

struct EmitInteger {
    Output* out;
    void operator()(int32_t v) const { out->append(std::to_string(v)); }
};

// A parser that runs its subject through Policy::run, which decides what happens around it.
template <class P, class Policy>
struct Guarded : sp::unary<P, sp::parser<Guarded<P, Policy>>> {
    using self_t = Guarded<P, Policy>;
    using base_t = sp::unary<P, sp::parser<self_t>>;
    template <class ScannerT>
    struct result {
        using type = typename sp::parser_result<P, ScannerT>::type;
    };

    Guarded(const P& p, Output* o) : base_t(p), out(o) {}

    template <class ScannerT>
    typename sp::parser_result<self_t, ScannerT>::type parse(const ScannerT& scan) const {
        return Policy::run(this->subject(), scan, *out);
    }

    Output* out;
};

// When the subject fails, takes back whatever it emitted: only constructs that match completely
// leave words in the output.
struct Rollback {
    template <class P, class ScannerT>
    static typename sp::parser_result<P, ScannerT>::type run(const P& subject, const ScannerT& scan, Output& out) {
        const size_t length = out.text.size();
        const bool refused = out.refused;
        auto hit = subject.parse(scan);
        if (!hit) {
            out.text.resize(length);
            out.refused = refused;
        }
        return hit;
    }
};

// Counts the parenthesis levels around the subject and fails beyond kMaxNesting, before the
// descent could exhaust the stack.
struct DepthLimit {
    template <class P, class ScannerT>
    static typename sp::parser_result<P, ScannerT>::type run(const P& subject, const ScannerT& scan, Output& out) {
        if (out.depth >= kMaxNesting) return scan.no_match();
        struct Level {
            int& depth;
            explicit Level(int& d) : depth(d) { ++depth; }
            ~Level() { --depth; }
        } level(out.depth);
        return subject.parse(scan);
    }
};

template <class P>
using Transaction = Guarded<P, Rollback>;
template <class P>
using Nested = Guarded<P, DepthLimit>;

// A literal of several characters, with no white space allowed inside it.
sp::contiguous<sp::strlit<const char*>> word(const char* text) { return sp::lexeme_d[sp::str_p(text)]; }

}  // namespace

struct Syntax : sp::grammar<Syntax> {
    explicit Syntax(Output& o) : out(&o) {}
    Output* out;

    template <class ScannerT>
    struct definition {
        sp::rule<ScannerT> conditional, logic, comparison, sum, modulo, product, power, primary, call;

        // Matches `operand` and emits `name` after it, or leaves no trace.
        template <class P>
        Transaction<sp::action<P, EmitWord>> emitting(const P& operand, const char* name) const {
            return rollback(operand[EmitWord{out, name}]);
        }
        template <class P>
        Transaction<P> rollback(const P& p) const {
            return Transaction<P>(p, out);
        }
        template <class P>
        Nested<P> nested(const P& p) const {
            return Nested<P>(p, out);
        }

        explicit definition(const Syntax& self) : out(self.out) {
            using sp::ch_p;
            using sp::digit_p;

            conditional = logic >> *emitting(ch_p('?') >> logic >> ch_p(':') >> logic, "?");
            logic = comparison >> *(emitting(ch_p('&') >> comparison, "&") | emitting(ch_p('|') >> comparison, "|") |
                                    emitting(word("!&") >> comparison, "&!") |
                                    emitting((word(kExclusiveOrUtf8) | ch_p(kExclusiveOrName[0])) >> comparison,
                                             kExclusiveOrName));
            // The two-character operators come before their one-character prefixes.
            comparison = sum >> *(emitting(word("==") >> sum, "==") | emitting(word("!=") >> sum, "!=") |
                                  emitting(word("<=") >> sum, "<=") | emitting(word(">=") >> sum, ">=") |
                                  emitting(ch_p('<') >> sum, "<") | emitting(ch_p('>') >> sum, ">"));
            sum = modulo >> *(emitting(ch_p('-') >> modulo, "-") | emitting(ch_p('+') >> modulo, "+"));
            modulo = product >> *emitting(ch_p('%') >> product, "%");
            product = power >> *(emitting(ch_p('/') >> power, "/") | emitting(ch_p('*') >> power, "*"));
            power = primary >> *emitting(ch_p('^') >> primary, "^");

            const auto sign = ch_p('+') | ch_p('-');
            const auto exponent = (ch_p('e') | ch_p('E')) >> !sign >> +digit_p;
            const auto real = sp::lexeme_d[(!sign >> (((+digit_p >> ch_p('.') >> *digit_p) | (ch_p('.') >> +digit_p)) >>
                                                      !exponent |
                                                  +digit_p >> exponent))[EmitReal{out}]];
            const auto parenthesised = ch_p('(') >> conditional >> ch_p(')');
            primary = real | sp::int_parser<int32_t>()[EmitInteger{out}] |
                      rollback(nested(parenthesised)) |
                      ch_p('y')[EmitWord{out, "y"}] | ch_p('x')[EmitWord{out, "x"}] |
                      word("pi")[EmitWord{out, "pi"}] | call;
            const auto argument = nested(parenthesised);
            call = emitting(word("asin") >> argument, "asin") | emitting(word("acos") >> argument, "acos") |
                   emitting(word("atan") >> argument, "atan") | emitting(word("log") >> argument, "log") |
                   emitting(word("exp") >> argument, "exp") | emitting(word("tan") >> argument, "tan") |
                   emitting(word("cos") >> argument, "cos") | emitting(word("sin") >> argument, "sin") |
                   emitting(word("abs") >> argument, "abs");
        }

        const sp::rule<ScannerT>& start() const { return conditional; }

        Output* out;
    };
};

std::string infixToPolish(const std::string& infix) {
    try {
        Output out;
        const Syntax syntax(out);
        const char* first = infix.c_str();
        const char* last = first + infix.size();
        const sp::parse_info<const char*> info = sp::parse(first, last, syntax, sp::space_p);
        if (!info.hit || out.refused) return kUnvalidExpression;
        for (const char* rest = info.stop; rest != last; ++rest)
            if (!std::isspace(static_cast<unsigned char>(*rest))) return kUnvalidExpression;
        return out.text;
    } catch (...) {
        return kUnvalidExpression;
    }
}

}  // namespace PolishConverter
}  // namespace Helpers
}  // namespace Pellix
