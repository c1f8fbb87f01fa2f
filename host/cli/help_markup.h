// The light markup of the function help, and its three renderings: the terminal (`pellix help`),
// Markdown (docs/functions.md) and roff (the man page).
//
// A text is blocks separated by blank lines. A block whose lines start with "| " is a table (a
// header row, a |---| row, then rows; "\|" is a bar inside a cell), one whose lines start with
// "- " a list (one item per line), one whose lines start with four spaces verbatim code, and
// anything else a paragraph, filled again to the width of its rendering. Inside a paragraph,
// item or cell, `code` and **strong** spans.
#pragma once

#include <string>

namespace PellixHost {

enum class HelpFormat { Terminal, Markdown, Man };

// Renders `text`; terminal and Markdown lines are filled to `width` columns, the terminal's after
// `indent` spaces.
std::string renderMarkup(const std::string& text, HelpFormat format, int width = 78, int indent = 2);

// One span of inline text (no blocks): a heading, a table cell, a term.
std::string renderInline(const std::string& text, HelpFormat format);

// Fills words into lines of at most `width` columns (a longer word stands alone), each after
// `indent` spaces, the first after `firstIndent`.
std::string fillText(const std::string& text, int width, int indent, int firstIndent);

// Text for a roff line: backslashes and minus signs escaped, and a leading dot or quote kept
// from reading as a request.
std::string roffEscape(const std::string& text);

}  // namespace PellixHost
