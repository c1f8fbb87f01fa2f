// Names of functions, arguments and variables match without regard to case.
#pragma once

#include <string>

namespace PellixHost {

bool sameName(const std::string& a, const std::string& b);

}  // namespace PellixHost
