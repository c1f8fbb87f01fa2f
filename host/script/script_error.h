// A script error that already carries its source position in the message.
#pragma once

#include <string>

#include "host/core/host_error.h"
#include "host/script/script_lexer.h"

namespace PellixHost {

class ScriptError : public HostError {
public:
    ScriptError(const std::string& sourceName, SourcePos pos, const std::string& message)
        : HostError(sourceName + ":" + std::to_string(pos.line) + ":" + std::to_string(pos.column) + ": " + message) {}
};

}  // namespace PellixHost
