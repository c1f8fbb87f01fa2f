// The one exception type of the host: a script error carrying its message.
#pragma once

#include <stdexcept>
#include <string>

namespace PellixHost {

class HostError : public std::runtime_error {
public:
    explicit HostError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace PellixHost
