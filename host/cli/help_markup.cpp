/*
 * Turns the help markup into text for one of three outputs. renderMarkup cuts a text into blocks
 * at blank lines and hands each to the renderer of its format, which takes off the block's prefix,
 * resolves the inline spans and breaks the result into lines with fill(). Tables first become
 * pairs of term and text for the terminal and roff, while Markdown keeps them as written. Escaping
 * for roff takes two steps: characters are escaped while spans are resolved, line starts only
 * after filling, when it is settled which word begins a line. No function keeps state between
 * calls.
 */
#include "host/cli/help_markup.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace PellixHost {

namespace {

// A text that ends in a newline yields one more, empty line: "a\n" gives "a" and "". blocks()
// takes such a line as a separator and roffLines drops it.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

bool startsWith(const std::string& s, const char* prefix) { return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0; }

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n')) ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\n') ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

// Columns a string takes: UTF-8 continuation bytes take none.
int columns(const std::string& s) {
    int n = 0;
    for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// A Markdown line must not start with what would make it a list item, a heading, a quote or a
// table row.
bool unsafeLineStart(const std::string& word) {
    if (word.empty()) return false;
    if (std::string("-+*>#|=").find(word[0]) != std::string::npos) return true;
    size_t digits = 0;
    while (digits < word.size() && std::isdigit(static_cast<unsigned char>(word[digits]))) ++digits;
    // The whole word must be digits and one closing mark: "12." and "3)" match, "1.5" and "12" do
    // not.
    return digits > 0 && digits + 1 == word.size() && (word.back() == '.' || word.back() == ')');
}

// Puts each word on the current line if it fits and otherwise opens a new one, so a word wider
// than the line still gets out, on a line it overruns. A text without words gives an empty string,
// not an empty line; callers that write into the first indent depend on knowing this.
std::string fill(const std::string& text, int width, int indent, int firstIndent, bool markdown) {
    const std::vector<std::string> w = words(text);
    std::vector<std::vector<std::string>> lines;
    int used = 0;
    for (const std::string& word : w) {
        // `used` leaves the indent out, so it is added in the test; a single line so far means the
        // first is still being filled. With width 78 and indent 2, a line with 70 columns used
        // takes a word of 5 (70 + 1 + 5 + 2 = 78) but not one of 6.
        const int lineIndent = lines.size() == 1 ? firstIndent : indent;
        if (!lines.empty() && used + 1 + columns(word) + lineIndent <= width) {
            lines.back().push_back(word);
            used += 1 + columns(word);
            continue;
        }
        lines.emplace_back();
        lines.back().push_back(word);
        used = columns(word);
        // The first line is exempt, since its "-" is what makes a list item. The line before must
        // hold more than one word, or giving one up would leave it empty.
        if (markdown && lines.size() > 1 && unsafeLineStart(word) && lines[lines.size() - 2].size() > 1) {
            // Take the word before it along, so that the line starts with an ordinary word.
            std::vector<std::string>& before = lines[lines.size() - 2];
            // `before` is bound only after emplace_back, which may move the lines. The word has to
            // be copied and measured before pop_back destroys it.
            lines.back().insert(lines.back().begin(), before.back());
            used += 1 + columns(before.back());
            before.pop_back();
        }
    }
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        out += std::string(static_cast<size_t>(i == 0 ? firstIndent : indent), ' ');
        for (size_t j = 0; j < lines[i].size(); ++j) out += (j ? " " : "") + lines[i][j];
        out += "\n";
    }
    return out;
}

// The cells of a table row "| a | b |", with "\|" as a bar inside a cell.
std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> out;
    std::string cell;
    // Starts past the leading bar and stores a cell when its closing bar comes, so "| a | b |"
    // gives "a" and "b", and anything after the last bar is dropped.
    for (size_t i = 1; i < row.size(); ++i) {
        if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
            // The escape stays in the cell; renderInline turns it into a bare bar later.
            cell += "\\|";
            ++i;
        } else if (row[i] == '|') {
            out.push_back(cell);
            cell.clear();
        } else {
            cell += row[i];
        }
    }
    for (std::string& c : out) {
        const size_t first = c.find_first_not_of(' ');
        const size_t last = c.find_last_not_of(' ');
        c = first == std::string::npos ? "" : c.substr(first, last - first + 1);
    }
    return out;
}

enum class BlockKind { Paragraph, List, Table, Code };

// Holds at least one line and no blank ones, since flush skips an empty collection. The lines keep
// their prefixes, which the renderers cut off.
struct Block {
    BlockKind kind;
    std::vector<std::string> lines;
};

std::vector<Block> blocks(const std::string& text) {
    std::vector<Block> out;
    std::vector<std::string> current;
    auto flush = [&] {
        if (current.empty()) return;
        BlockKind kind = BlockKind::Paragraph;
        // The first line alone decides the kind. A list that follows a paragraph without a blank
        // line between them is therefore filled into that paragraph.
        if (startsWith(current[0], "| ")) kind = BlockKind::Table;
        else if (startsWith(current[0], "- ")) kind = BlockKind::List;
        else if (startsWith(current[0], "    ")) kind = BlockKind::Code;
        out.push_back({kind, current});
        current.clear();
    };
    for (const std::string& line : splitLines(text)) {
        if (line.find_first_not_of(' ') == std::string::npos) flush();
        else current.push_back(line);
    }
    // The last block need not be followed by a blank line.
    flush();
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : " ") + l;
    return out;
}

// A table's rows as (term, text): two columns as they are; more as "header: cell" after the term.
std::vector<std::pair<std::string, std::string>> tableEntries(const std::vector<std::string>& lines,
                                                              HelpFormat format) {
    std::vector<std::vector<std::string>> rows;
    // The |---| row is left out by its position, not its content, so a table must have it second.
    for (size_t i = 0; i < lines.size(); ++i)
        if (i != 1) rows.push_back(cells(lines[i]));
    std::vector<std::pair<std::string, std::string>> out;
    if (rows.empty()) return out;
    const std::vector<std::string>& header = rows[0];
    for (size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string>& row = rows[r];
        std::string text;
        for (size_t c = 1; c < row.size(); ++c) {
            if (row[c].empty()) continue;
            if (!text.empty()) text += "; ";
            // With the header "| name | type | meaning |", the row "| x | int | size |" becomes
            // the term "x" and the text "type: int; meaning: size". A row may have more cells than
            // the header; those go without a label.
            if (header.size() > 2 && c < header.size()) text += renderInline(header[c], format) + ": ";
            text += renderInline(row[c], format);
        }
        out.emplace_back(row.empty() ? "" : renderInline(row[0], format), text);
    }
    return out;
}

std::string terminalBlock(const Block& b, int width, int indent) {
    switch (b.kind) {
        case BlockKind::Paragraph: return fill(renderInline(joined(b.lines), HelpFormat::Terminal), width, indent, indent, false);
        case BlockKind::List: {
            std::string out;
            // Relies on every line having the "- " that blocks() looked for in the first only.
            // Continuation lines go two columns further in, under the item's text.
            for (const std::string& item : b.lines)
                out += fill("- " + renderInline(item.substr(2), HelpFormat::Terminal), width, indent + 2, indent, false);
            return out;
        }
        case BlockKind::Code: {
            std::string out;
            // Code is neither filled nor searched for spans. Each line must have its four leading
            // spaces, as they are cut off unchecked.
            for (const std::string& line : b.lines) out += std::string(static_cast<size_t>(indent + 2), ' ') + line.substr(4) + "\n";
            return out;
        }
        case BlockKind::Table: {
            const auto entries = tableEntries(b.lines, HelpFormat::Terminal);
            int termWidth = 0;
            for (const auto& e : entries) termWidth = std::max(termWidth, columns(e.first));
            // The longest term sets the text column, up to 18, so that one long term does not
            // squeeze every description. With indent 2 and a longest term of 10, texts start after
            // 14 columns; a term over the limit gets a line to itself.
            termWidth = std::min(termWidth, 18);
            std::string out;
            for (const auto& [term, text] : entries) {
                const int textIndent = indent + termWidth + 2;
                if (columns(term) <= termWidth) {
                    // The term in the text's first indent.
                    std::string body = text.empty() ? std::string(static_cast<size_t>(textIndent), ' ') + "\n"
                                                    : fill(text, width, textIndent, textIndent, false);
                    // Removes as many spaces as the term has columns but inserts all its bytes,
                    // which keeps the text aligned after multibyte letters. An empty text was
                    // given a line of spaces above, because fill would return nothing to write
                    // into.
                    body.replace(static_cast<size_t>(indent), static_cast<size_t>(columns(term)), term);
                    out += body;
                } else {
                    out += std::string(static_cast<size_t>(indent), ' ') + term + "\n";
                    if (!text.empty()) out += fill(text, width, textIndent, textIndent, false);
                }
            }
            return out;
        }
    }
    return "";
}

std::string markdownBlock(const Block& b, int width) {
    switch (b.kind) {
        // Spans pass through untouched, as the markup is already Markdown; only the line starts
        // need the guard.
        case BlockKind::Paragraph: return fill(joined(b.lines), width, 0, 0, true);
        case BlockKind::List: {
            std::string out;
            // The item keeps its "- ", and the indent of 2 holds its further lines inside the same
            // item.
            for (const std::string& item : b.lines) out += fill(item, width, 2, 0, true);
            return out;
        }
        case BlockKind::Code: {
            std::string out = "```\n";
            for (const std::string& line : b.lines) out += line.substr(4) + "\n";
            return out + "```\n";
        }
        case BlockKind::Table: {
            std::string out;
            for (const std::string& line : b.lines) out += line + "\n";
            return out;
        }
    }
    return "";
}

// A roff text line: nothing at its start may read as a request.
std::string roffLines(const std::string& filled) {
    std::string out;
    for (const std::string& line : splitLines(filled)) {
        if (line.empty()) continue;
        // \& prints nothing, but with it the dot or quote is no longer the first character, where
        // roff would read a request.
        out += (line[0] == '.' || line[0] == '\'' ? "\\&" : "") + line + "\n";
    }
    return out;
}

std::string manBlock(const Block& b) {
    switch (b.kind) {
        // The 100 columns shape only the roff source; the formatter fills the paragraph again.
        case BlockKind::Paragraph: return ".PP\n" + roffLines(fill(renderInline(joined(b.lines), HelpFormat::Man), 100, 0, 0, false));
        case BlockKind::List: {
            std::string out;
            for (const std::string& item : b.lines)
                out += ".IP \\(bu 2\n" + roffLines(fill(renderInline(item.substr(2), HelpFormat::Man), 100, 0, 0, false));
            return out;
        }
        case BlockKind::Code: {
            // .nf keeps the line breaks of the code; .fi and .RE below must undo both settings, or
            // the rest of the page would stay unfilled and indented.
            std::string out = ".PP\n.RS 4\n.nf\n";
            for (const std::string& line : b.lines) out += roffLines(roffEscape(line.substr(4)) + "\n");
            return out + ".fi\n.RE\n";
        }
        case BlockKind::Table: {
            std::string out;
            // .TP takes the next source line as its tag, so the term is written unfilled on a line
            // of its own.
            for (const auto& [term, text] : tableEntries(b.lines, HelpFormat::Man))
                out += ".TP\n" + roffLines(term + "\n") + roffLines(fill(text, 100, 0, 0, false));
            return out;
        }
    }
    return "";
}

}  // namespace

std::string fillText(const std::string& text, int width, int indent, int firstIndent) {
    return fill(text, width, indent, firstIndent, false);
}

std::string roffEscape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // Has to run before font changes such as \fB are added, since their backslashes would be
        // escaped too. Line starts are not looked at here; roffLines handles them.
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    return out;
}

std::string renderInline(const std::string& text, HelpFormat format) {
    // The input is valid Markdown as it stands, escaped bars included.
    if (format == HelpFormat::Markdown) return text;
    std::string out;
    const bool man = format == HelpFormat::Man;
    auto plain = [&](const std::string& s) { return man ? roffEscape(s) : s; };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '`') {
            // Code is tried first and its content taken literally, so "**" inside it stays. A
            // backtick without a partner falls through and is printed as a plain character.
            const size_t close = text.find('`', i + 1);
            if (close != std::string::npos) {
                std::string code = text.substr(i + 1, close - i - 1);
                // Drops the backslash of each escaped bar: `a\|b` comes out as a|b.
                for (size_t bar; (bar = code.find("\\|")) != std::string::npos;) code.erase(bar, 1);
                out += man ? "\\fB" + roffEscape(code) + "\\fR" : code;
                i = close + 1;
                continue;
            }
        }
        if (text.compare(i, 2, "**") == 0) {
            const size_t close = text.find("**", i + 2);
            if (close != std::string::npos) {
                // Recursion lets a strong span contain code and escaped bars.
                const std::string strong = renderInline(text.substr(i + 2, close - i - 2), format);
                out += man ? "\\fB" + strong + "\\fR" : strong;
                i = close + 2;
                continue;
            }
        }
        if (text.compare(i, 2, "\\|") == 0) {
            out += "|";
            i += 2;
            continue;
        }
        out += plain(std::string(1, text[i]));
        ++i;
    }
    return out;
}

std::string renderMarkup(const std::string& text, HelpFormat format, int width, int indent) {
    std::string out;
    for (const Block& b : blocks(text)) {
        switch (format) {
            case HelpFormat::Terminal:
                // Blocks are parted by a blank line, with none before the first. The roff blocks
                // open with requests that break by themselves, so they need none.
                if (!out.empty()) out += "\n";
                out += terminalBlock(b, width, indent);
                break;
            case HelpFormat::Markdown:
                if (!out.empty()) out += "\n";
                out += markdownBlock(b, width);
                break;
            case HelpFormat::Man: out += manBlock(b); break;
        }
    }
    return out;
}

}  // namespace PellixHost
