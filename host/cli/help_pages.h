// The function reference rendered from the help table: the pages of `pellix help`, the whole of
// docs/functions.md, and the function section of the man page.
#pragma once

#include <functional>
#include <string>

#include "host/cli/function_help.h"
#include "host/cli/help_markup.h"

namespace PellixHost {

// Whether this build registers a function (the runner without FFmpeg's libraries has no
// VideoSource, for instance).
using HelpAvailability = std::function<bool(const FunctionHelp&)>;

// `pellix help`: every function by group, one line each, then the topics.
std::string helpIndex(const HelpAvailability& available);
// `pellix help NAME`: the signature, every parameter, what it does and an example.
std::string functionPage(const FunctionHelp& f, HelpFormat format, bool available = true);
std::string topicPage(const HelpTopic& t, HelpFormat format);

// docs/functions.md, whole.
std::string functionsMarkdown();
// The man page's function section, from its .SH line to its end; it stands between these two
// comment lines of docs/pellix.1.
std::string functionsManSection();
inline constexpr const char* kManSectionBegin = ".\\\" The function reference: generated from host/cli/function_help.cpp.";
inline constexpr const char* kManSectionEnd = ".\\\" The end of the function reference.";

}  // namespace PellixHost
