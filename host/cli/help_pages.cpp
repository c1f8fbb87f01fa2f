/*
 * Composes the help pages from the function table: the index, the page of one function or topic,
 * and the complete Markdown and roff references. The three page builders assemble the same parts
 * in the conventions of their output and leave filling and span handling to the markup renderer.
 * Some parts are first written as markup, such as the terminal's parameter table and the indented
 * example, so that they go through the same rendering as the help texts. The complete references
 * walk the groups in order, pick out each group's functions and add the topics last.
 */
#include "host/cli/help_pages.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace PellixHost {

namespace {

constexpr int kTerminalWidth = 78;
constexpr int kMarkdownWidth = 100;

// A name and its one line, the line filled beside the name (no wider than nameWidth).
std::string indexLine(const std::string& name, const std::string& line, size_t nameWidth) {
    // Two spaces before the name and two after the widest one. With a nameWidth of 10, the text
    // starts after 14 columns and a name of 7 fills columns 2 to 8. The name overwrites spaces of
    // the first line's indent, so `line` must not be empty: fillText would then return nothing to
    // replace in.
    const int textIndent = static_cast<int>(nameWidth) + 4;
    return fillText(line, kTerminalWidth, textIndent, textIndent).replace(2, name.size(), name);
}

// The example's lines, each after `indent`.
std::string exampleLines(const FunctionHelp& f, const std::string& indent) {
    std::string out;
    const std::string all = f.example;
    size_t start = 0;
    while (true) {
        const size_t end = all.find('\n', start);
        // Each line gets the indent and a newline, the last one included. Four spaces make the
        // result a code block for renderMarkup; a blank line in the example comes out as spaces
        // only, which ends that block.
        out += indent + all.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\n";
        if (end == std::string::npos) return out;
        start = end + 1;
    }
}

std::string commonNames(HelpFormat format) {
    std::string out;
    // Only the names are used, so the defaults of the kind asked for do not matter; commonMeaning
    // tells where they differ.
    for (const ParamHelp& p : commonParams(CommonParams::Standard)) {
        if (!out.empty()) out += ", ";
        out += format == HelpFormat::Markdown ? std::string("`") + p.name + "`" : std::string(p.name);
    }
    return out;
}

std::string commonMeaning(const FunctionHelp& f, HelpFormat format) {
    // The link needs a heading "Common parameters" in the same Markdown document, since its anchor
    // is written out here.
    std::string text = format == HelpFormat::Markdown ? "the [common parameters](#common-parameters)"
                                                      : "the common parameters (`pellix help common`)";
    // The 2 here and the 3 below are plain text, not read from commonParams; they must be changed
    // along with the defaults there.
    if (f.common == CommonParams::Merge) text += "; `U` and `V` default to 2 here";
    if (f.common == CommonParams::AllPlanes) text += "; `U` and `V` default to 3 here";
    return text;
}

// One parameter as a line of text: its type, default and values, then its meaning.
std::string describeParam(const ParamHelp& p) {
    std::string text = helpTypeName(p.type);
    if (p.variadic) text += "s, one or more";
    // A default rules out "required", even for a positional parameter. An int with default 10,
    // values "0 to 255" and meaning "low threshold" reads "int, default `10`; 0 to 255: low
    // threshold". Absent defaults and values must be "", not null, since both are dereferenced.
    if (*p.defaultValue) text += std::string(", default `") + p.defaultValue + "`";
    else if (!p.named) text += ", required";
    if (*p.values) text += std::string("; ") + p.values;
    return text + ": " + p.meaning;
}

std::string paramTerm(const ParamHelp& p) { return std::string(p.name) + (p.variadic ? "..." : ""); }

// A table cell of the Markdown reference: bars escaped.
std::string cell(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Leaves a bar alone if it is escaped already: "a|b" and "a\|b" both come out as "a\|b".
        if (text[i] == '|' && (i == 0 || text[i - 1] != '\\')) out += "\\|";
        else out += text[i];
    }
    return out;
}

std::string originLine(const FunctionHelp& f) {
    std::string line = f.origin == HelpOrigin::Module ? "A function of the module (pellix.so)" : "A function of the runner";
    if (f.needs) line += std::string(", in builds with ") + f.needs;
    return line + ".";
}

std::string terminalPage(const FunctionHelp& f, bool available) {
    std::string out = signatureOf(f) + "\n" + fillText(f.summary, kTerminalWidth, 2, 2);
    // The added sentence says "them" for what originLine has just named, so it reads properly only
    // for a function whose `needs` is set.
    out += fillText(originLine(f) + (available ? "" : " This pellix is built without them: it is not registered."),
                    kTerminalWidth, 2, 2);
    out += "\nParameters\n";
    // Built as markup so that the renderer aligns the terms. With two columns the header words are
    // not printed, and without parameters the table renders to nothing. Bars in a description must
    // go through cell(), or they would split the row.
    std::string table = "| parameter | description |\n|---|---|\n";
    for (const ParamHelp& p : f.params) table += "| " + paramTerm(p) + " | " + cell(describeParam(p)) + " |\n";
    out += renderMarkup(table, HelpFormat::Terminal, kTerminalWidth);
    if (f.common != CommonParams::None)
        out += "  " + commonNames(HelpFormat::Terminal) + "\n" +
               fillText(renderInline(commonMeaning(f, HelpFormat::Terminal), HelpFormat::Terminal), kTerminalWidth, 8, 8);
    // Printed only when neither the table nor the common parameters gave a line.
    if (f.params.empty() && f.common == CommonParams::None) out += "  none\n";
    if (*f.text) out += "\nWhat it does\n" + renderMarkup(f.text, HelpFormat::Terminal, kTerminalWidth);
    return out + "\nExample\n" + exampleLines(f, "  ");
}

std::string markdownPage(const FunctionHelp& f) {
    // This heading is the target of the links that functionsMarkdown writes, so it must hold the
    // name alone.
    std::string out = std::string("### ") + f.name + "\n\n";
    out += "`" + signatureOf(f) + "`\n\n";
    out += fillText(std::string(f.summary) + (f.needs ? std::string(" Only in builds with ") + f.needs + "." : ""),
                    kMarkdownWidth, 0, 0);
    if (!f.params.empty() || f.common != CommonParams::None) {
        out += "\n| parameter | type | default | values | meaning |\n|---|---|---|---|---|\n";
        for (const ParamHelp& p : f.params) {
            // An empty default cell marks an optional parameter without a default; a positional
            // one says "required".
            const std::string def = *p.defaultValue ? std::string("`") + p.defaultValue + "`" : (p.named ? "" : "required");
            out += "| `" + paramTerm(p) + "` | " + helpTypeName(p.type) + (p.variadic ? "s" : "") + " | " + cell(def) +
                   " | " + cell(p.values) + " | " + cell(p.meaning) + " |\n";
        }
        if (f.common != CommonParams::None)
            out += "| common | | | | `Y`, `U`, `V`, `offX`, `offY`, `w`, `h` and the processor switches: " +
                   commonMeaning(f, HelpFormat::Markdown) + " |\n";
    }
    if (*f.text) out += "\n" + renderMarkup(f.text, HelpFormat::Markdown, kMarkdownWidth);
    // The four-space indent makes the example a code block, which Markdown rendering turns into a
    // fenced one.
    out += "\nExample:\n\n" + renderMarkup(exampleLines(f, "    "), HelpFormat::Markdown, kMarkdownWidth);
    return out;
}

std::string manPage(const FunctionHelp& f) {
    // The .RS opened here indents everything below the signature and is closed by the .RE at the
    // end; a page left without it would push the following ones further in. The signature is
    // escaped before the font changes are put around it.
    std::string out = ".PP\n\\fB" + roffEscape(signatureOf(f)) + "\\fR\n.RS 4\n";
    out += renderMarkup(std::string(f.summary) + " " + originLine(f), HelpFormat::Man);
    // These lines skip the guard against requests at a line start: the term follows \fB, and the
    // description begins with the name of its type.
    for (const ParamHelp& p : f.params)
        out += ".TP\n\\fB" + roffEscape(paramTerm(p)) + "\\fR\n" + renderInline(describeParam(p), HelpFormat::Man) + "\n";
    if (f.common != CommonParams::None)
        out += ".TP\n" + roffEscape(commonNames(HelpFormat::Man)) + "\n" +
               renderInline(commonMeaning(f, HelpFormat::Man), HelpFormat::Man) + "\n";
    if (*f.text) out += renderMarkup(f.text, HelpFormat::Man);
    out += ".PP\nExample:\n" + renderMarkup(exampleLines(f, "    "), HelpFormat::Man);
    return out + ".RE\n";
}

}  // namespace

std::string helpIndex(const HelpAvailability& available) {
    size_t width = 0;
    // Functions and topics share one width, so that the texts of all sections start in the same
    // column.
    for (const FunctionHelp& f : functionHelp()) width = std::max(width, std::string(f.name).size());
    for (const HelpTopic& t : helpTopics()) width = std::max(width, std::string(t.name).size());
    std::string out = "Pellix's script functions, the module's and the runner's; 'pellix help NAME' gives\n"
                      "one in full: its parameters, what it does and an example.\n";
    for (const HelpGroupInfo& g : helpGroups()) {
        out += std::string("\n") + g.title + "\n";
        for (const FunctionHelp& f : functionHelp()) {
            if (f.group != g.group) continue;
            std::string line = renderInline(f.summary, HelpFormat::Terminal);
            // `available` may refuse only functions that have `needs` set, since a null pointer
            // cannot be appended here.
            if (!available(f)) line += std::string(" (Not in this build: it needs ") + f.needs + ".)";
            out += indexLine(f.name, line, width);
        }
    }
    out += "\nTopics\n";
    for (const HelpTopic& t : helpTopics()) out += indexLine(t.name, t.summary, width);
    return out;
}

std::string functionPage(const FunctionHelp& f, HelpFormat format, bool available) {
    switch (format) {
        // Availability matters to the terminal page alone; the written references describe the
        // function for any build.
        case HelpFormat::Terminal: return terminalPage(f, available);
        case HelpFormat::Markdown: return markdownPage(f);
        case HelpFormat::Man: return manPage(f);
    }
    return "";
}

std::string topicPage(const HelpTopic& t, HelpFormat format) {
    switch (format) {
        case HelpFormat::Terminal:
            return std::string(t.title) + "\n" + renderMarkup(t.text, HelpFormat::Terminal, kTerminalWidth);
        case HelpFormat::Markdown:
            // Topics stand at the same heading level as the groups, here and in roff, with the
            // functions one level below in Markdown.
            return std::string("## ") + t.title + "\n\n" + renderMarkup(t.text, HelpFormat::Markdown, kMarkdownWidth);
        case HelpFormat::Man: return ".SS " + roffEscape(t.title) + "\n" + renderMarkup(t.text, HelpFormat::Man);
    }
    return "";
}

std::string functionsMarkdown() {
    std::string out =
        "<!-- Generated from the help table, host/cli/function_help.cpp; edit it there (docs/design.md). -->\n"
        "# Functions\n\n";
    out += fillText("Every script function, the module's and the runner's, by group; `pellix help` lists them in the "
                    "terminal and `pellix help NAME` gives one in full. Names of functions and arguments ignore case; "
                    "a parameter in brackets in `pellix functions` is optional and may be given by name.",
                    kMarkdownWidth, 0, 0);
    out += "\n";
    for (const HelpGroupInfo& g : helpGroups()) {
        std::string line = std::string("**") + g.title + "**:";
        bool first = true;
        for (const FunctionHelp& f : functionHelp()) {
            if (f.group != g.group) continue;
            std::string anchor = f.name;
            // Heading anchors are lower case, so the link has to be as well. The cast to unsigned
            // char matters: tolower is undefined for negative values.
            std::transform(anchor.begin(), anchor.end(), anchor.begin(), [](unsigned char c) { return std::tolower(c); });
            line += std::string(first ? " " : ", ") + "[" + f.name + "](#" + anchor + ")";
            first = false;
        }
        out += fillText("- " + line, kMarkdownWidth, 2, 0);
    }
    std::string topics = "**Topics**:";
    bool first = true;
    for (const HelpTopic& t : helpTopics()) {
        std::string anchor = t.title;
        // Spaces become hyphens, as in the anchor made from a heading: "Common parameters" links
        // to #common-parameters. Other punctuation is kept, so a title should do without it.
        std::transform(anchor.begin(), anchor.end(), anchor.begin(), [](unsigned char c) { return c == ' ' ? '-' : std::tolower(c); });
        topics += std::string(first ? " " : ", ") + "[" + t.title + "](#" + anchor + ")";
        first = false;
    }
    out += fillText("- " + topics, kMarkdownWidth, 2, 0);
    for (const HelpGroupInfo& g : helpGroups()) {
        // The group text is filled as one paragraph, without looking for blocks, so a list or
        // table in it would run together. An empty text adds nothing.
        out += std::string("\n## ") + g.title + "\n\n" + fillText(g.text, kMarkdownWidth, 0, 0);
        for (const FunctionHelp& f : functionHelp())
            if (f.group == g.group) out += "\n" + markdownPage(f);
    }
    for (const HelpTopic& t : helpTopics()) out += "\n" + topicPage(t, HelpFormat::Markdown);
    return out;
}

std::string functionsManSection() {
    std::string out = ".SH FUNCTIONS\n";
    out += renderMarkup("Every script function, by group. `pellix help NAME` prints one of them; docs/functions.md "
                        "is the same reference.", HelpFormat::Man);
    for (const HelpGroupInfo& g : helpGroups()) {
        // Unlike the Markdown reference, this sends the group text through the block renderer; an
        // empty one yields no blocks.
        out += ".SS " + roffEscape(g.title) + "\n" + renderMarkup(g.text, HelpFormat::Man);
        for (const FunctionHelp& f : functionHelp())
            if (f.group == g.group) out += manPage(f);
    }
    for (const HelpTopic& t : helpTopics()) out += topicPage(t, HelpFormat::Man);
    return out;
}

}  // namespace PellixHost
