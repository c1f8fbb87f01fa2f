// Lists of numbers written as text, such as kernels and coordinate lists.
#pragma once

#include <string>
#include <vector>

namespace Pellix {

// One value per word of the text, split at every character of `separators`. A number gives its
// decimal value, any other unknown word 0, and an operator or function name its operation
// applied to (0, 0, 0) ("cos" gives 1, "<" gives -1, "/" and "%" give NaN).
std::vector<double> readNumberList(const std::string& text, const std::string& separators);

// The first word of the text that is not wholly a number ("circle", "2x"); "" when every word is.
std::string firstWordNotANumber(const std::string& text, const std::string& separators);

}  // namespace Pellix
