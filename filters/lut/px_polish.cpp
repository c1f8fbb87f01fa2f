#include "filters/lut/px_polish.h"

#include "expression/polish_converter.h"
#include "framework/string_results.h"

namespace Pellix {

AVSValue applyPolish(AVSValue args, void*, IScriptEnvironment*) {
    const AVSValue& infix = args.IsArray() && args.ArraySize() > 0 ? args[0] : args;
    try {
        return AVSValue(keepString(Helpers::PolishConverter::infixToPolish(infix.IsString() ? infix.AsString() : "x")));
    } catch (...) {
        // Out of memory while keeping the result: still a string, never an abort.
        return AVSValue(Helpers::PolishConverter::kUnvalidExpression);
    }
}

}  // namespace Pellix
