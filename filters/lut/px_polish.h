// px_polish: the script function that converts an infix expression into polish text.
#pragma once

#include "interface/plugin_interface.h"

namespace Pellix {

inline constexpr const char* kPolishName = "px_polish";
inline constexpr const char* kPolishParams = "[infix]s";

// The polish text of the `infix` argument ("x" when none is given), kept for the life of the
// module. Never raises an error: text that is no expression gives "unvalid expression".
AVSValue applyPolish(AVSValue args, void* userData, IScriptEnvironment* env);

}  // namespace Pellix
