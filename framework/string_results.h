// Texts returned to the host by the string functions. The host keeps only a pointer to the
// characters, so every result is kept until the module is unloaded; equal texts share storage.
#pragma once

#include <string>

namespace Pellix {

const char* keepString(std::string text);

}  // namespace Pellix
