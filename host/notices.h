// Notes for the user on standard error: what the host did that the user did not ask for in so
// many words (a conversion, a rate it chose). Each distinct note is said once per run.
#pragma once

#include <string>

namespace PellixHost {

// Prints "pellix: TEXT" on standard error unless the same text was printed before.
void notice(const std::string& text);

}  // namespace PellixHost
