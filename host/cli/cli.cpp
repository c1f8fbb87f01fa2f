/*
 * Turns the command-line arguments into the work of one command and an exit status. A table of
 * options drives the parsing: the words are collected first, then checked against the command and
 * applied to a single Options struct. Commands that work on a script share a Session, evaluate the
 * script there and pass the clip to the video or picture writers; join needs no session, and help
 * builds an environment of its own. Output is finished only after its last frame, and a run that
 * stops early either closes what it has or discards it. Failures travel as exceptions to runCli,
 * which reports them and chooses the status.
 */
#include "host/cli/cli.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "host/core/cpu_features.h"
#include "host/cli/demo_script.h"
#include "host/run/frame_pipeline.h"
#include "host/cli/function_help.h"
#include "host/cli/help_pages.h"
#include "host/functions/host_functions.h"
#include "host/core/host_error.h"
#include "host/run/interrupt.h"
#include "host/run/memory_budget.h"
#include "host/core/module_loader.h"
#include "host/core/notices.h"
#include "host/io/png_writer.h"
#include "host/io/segment_join.h"
#include "host/run/session.h"
#include "host/core/trace.h"
#include "host/script/value_json.h"
#include "host/core/video_summary.h"
#include "host/io/video_writer.h"
#include "host/run/worker_thread.h"
#include "host/io/y4m.h"

namespace PellixHost {

namespace {

// A mistake on the command line: reported with the command's usage line, exit status 2.
class UsageError : public HostError {
public:
    using HostError::HostError;
};

// The largest numbers the options take: frame numbers and counts as far as a stream can reach,
// and a worker count far beyond any machine (each worker holds a graph of its own).
constexpr int kMaxFrameNumber = kStreamLength - 1;
constexpr int kMaxThreads = 4096;

// The usage may run over several lines, as for run, and carries no line end of its own, while the
// text ends with one; commandUsage and reportUsage add the rest.
struct CommandHelp {
    const char* name;
    const char* usage;
    const char* text;
};

// The order here is the order of the general help. A new command needs more than an entry: its
// name in the command lists of kOptions, its argument rules in checkArguments, and a branch in
// dispatch, which takes a name it does not test for as snapshot.
const CommandHelp kCommands[] = {
    {"functions", "pellix functions",
     "Lists the script functions, one line each: name, a tab, the parameter-type string; the\n"
     "module's first, in registration order, then the runner's own, with a tab and \"host\" after.\n"},
    {"help", "pellix help [NAME]",
     "Without NAME, lists every function by group with one line each, and the topics. With\n"
     "the name of a function, gives its signature, each parameter's type, default and values,\n"
     "what it does and an example; with a topic's name (common, formats, polish, coordinates),\n"
     "the topic; with a command's name, that command's help. The module is not loaded.\n"},
    {"eval", "pellix eval (-e TEXT | SCRIPT) [--json]",
     "Evaluates the script and prints its value: a string as it is, a number, a bool,\n"
     "or one summary line for a clip. SCRIPT - reads the script from standard input.\n"
     "  --json        the value as one JSON object instead: its type, and for a clip its size,\n"
     "                format, bits, frames (null for a stream), fps, aspect, field order and\n"
     "                range; with the files the script reads (\"inputs\")\n"},
    {"run",
     "pellix run (-e TEXT | SCRIPT) [-o FILE|-] [-n] [--start N] [--count N] [--threads N] [--memory SIZE]\n"
     "           [--progress|--quiet] [--codec NAME] [--crf N] [--encoder-option KEY=VALUE]... [--no-audio]",
     "Writes the script's clip to FILE, or as YUV4MPEG2 to standard output (-, the default).\n"
     "  -o FILE       the output file; - for standard output. Its extension says what it is:\n"
     "                .y4m YUV4MPEG2; .mkv, .nut, .avi lossless FFV1; .mp4, .mov H.264\n"
     "                (libx264, CRF 18, preset medium); another container's, its usual codec\n"
     "  -n, --no-overwrite\n"
     "                refuse to replace a file that exists (pipes and devices are written)\n"
     "  --codec NAME  the encoder, by FFmpeg's name for it (ffv1, libx264, mpeg4, ...)\n"
     "  --crf N       the encoder's constant rate factor (quality: lower is better)\n"
     "  --encoder-option KEY=VALUE\n"
     "                an option of the encoder (preset=slow, g=50, ...); may be repeated\n"
     "  --no-audio    leave the audio out without a word. Otherwise a video file's audio tracks are\n"
     "                copied into an encoded output whose frames are that file's frames one for one\n"
     "                (through filters, conversions and stacks; not Trim, selections, splices or\n"
     "                --start; --count ends the audio with the frames), and where they cannot go\n"
     "                the run says why\n"
     "  --start N     the first frame to write (default 0)\n"
     "  --count N     how many frames to write (default: to the end)\n"
     "  --threads N   workers making frames, each with its own filter graph (default: the\n"
     "                processors this process may run on); the output is the same for every N\n"
     "  --memory SIZE what the frames being made and waiting may take (2G, 512M; default:\n"
     "                half the memory); fewer workers make them when more would pass it\n"
     "  --progress    show the progress line on standard error even when it is not a terminal\n"
     "  --quiet       never show it\n"
     "SIGINT or SIGTERM stops the run after the last whole frame (exit status 130 or 143).\n"},
    {"snapshot", "pellix snapshot (-e TEXT | SCRIPT) --frame N -o FILE.png [-n] [--plane y|u|v|all] [--rgb]",
     "Writes one frame of the script's clip as a PNG picture.\n"
     "  --frame N     the frame to write\n"
     "  -o FILE.png   the picture; - for standard output\n"
     "  -n, --no-overwrite\n"
     "                refuse to replace a file that exists\n"
     "  --plane P     y (default), u or v in grey; all: luma above, U and V side by side below\n"
     "  --rgb         the picture in colour (by the clip's matrix and range: BT.601 and limited\n"
     "                when it has no tags), instead of one plane\n"},
    {"join", "pellix join SEGMENT... -o FILE [-n]",
     "Joins video files made by runs of one script over consecutive ranges of frames into\n"
     "FILE, in the order given, without encoding anything again: YUV4MPEG2 frame by frame,\n"
     "a video file packet by packet (each segment starting with a keyframe). The segments must\n"
     "hold the same video: one stream header, or one codec, size, format, rate and encoder\n"
     "set-up. FILE's name says what it is, as for run.\n"
     "  -o FILE       the joined file; - for standard output\n"
     "  -n, --no-overwrite\n"
     "                refuse to replace a file that exists\n"},
    {"demo", "pellix demo [DIR] [-n] [--threads N] [--memory SIZE]",
     "Runs the built-in demo script over a synthetic clip and writes into DIR (default\n"
     "./demo-out): the script, a short YUV4MPEG2 video and PNG pictures of a few frames.\n"
     "  -n, --no-overwrite\n"
     "                write nothing when one of those files exists\n"},
};

// Null means the name is unknown, which includes the empty name of a line without a command;
// parseOptions, runCli and reportUsage all depend on that.
const CommandHelp* findCommand(const std::string& name) {
    for (const CommandHelp& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

// Several defaults mean "not given": count -1 runs to the end, frame -1 is refused by
// checkArguments, threads 0 and memory 0 are replaced by computed defaults. Where the value cannot
// tell, a separate flag does: cpuGiven, not a zero cpuFlags, decides whether the processor is
// detected.
struct Options {
    std::string program = "pellix";  // as it was started, for the hints we print
    std::string command;
    std::string plugin;
    long cpuFlags = 0;
    bool cpuGiven = false;
    std::string expression;
    bool haveExpression = false;
    std::vector<std::string> positional;
    std::string output;
    bool haveOutput = false;
    int start = 0, count = -1, frame = -1, threads = 0;
    size_t memory = 0;  // 0: the default budget
    bool progress = false, quiet = false, rgb = false, help = false, version = false, trace = false, json = false,
         noAudio = false;
    ExistingOutput existing = ExistingOutput::Replace;
    PngView plane = PngView::Y;
    bool havePlane = false;
    EncoderSettings encoder;
};

// strtol stops at the first character it cannot use, so "12x" leaves the end pointer on the x and
// is refused, as is a value outside the range: --crf takes 63 but not 64. Both bounds are ints, so
// the final cast loses nothing.
int parseNumber(const std::string& option, const std::string& text, int lowest, int highest) {
    char* end = nullptr;
    // strtol does not reset errno when it succeeds; an old ERANGE would make a good number look
    // too large.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || v < lowest || v > highest)
        throw UsageError(option + " needs a whole number from " + std::to_string(lowest) + " to " +
                         std::to_string(highest) + ", not '" + text + "'");
    return static_cast<int>(v);
}

// A value's own parser says what is wrong with it; on the command line that is a usage error.
template <class Parse>
auto asUsageError(Parse parse) {
    // Only the exception's type changes, not its text: as a UsageError it reaches the handler that
    // prints the command's usage line and returns 2. Exceptions other than HostError pass through
    // untouched.
    try {
        return parse();
    } catch (const HostError& e) {
        throw UsageError(e.what());
    }
}

// One option: its names, the commands that take it (null: every command), and what its value
// does. A flag has no value.
struct OptionSpec {
    // The commands are one string with spaces between the names, read by takes. The apply
    // functions are plain function pointers, so their lambdas cannot capture anything and work
    // only on the Options they are given; the name they receive is the long one, even when the
    // short one was typed.
    const char* name;
    const char* shortName;
    const char* commands;
    bool takesValue;
    void (*apply)(Options& o, const std::string& name, const std::string& value);
    bool repeatable = false;  // given any number of times, each value taken in order
};

const char* const kScriptCommands = "eval run snapshot";

// findOption returns the first entry that matches, so names must not repeat. An entry that says
// nothing about repeating may be given once. For options that take a value, the apply function is
// also the place where a bad value is refused.
const OptionSpec kOptions[] = {
    {"--help", "-h", nullptr, false, [](Options& o, const std::string&, const std::string&) { o.help = true; }},
    {"--version", nullptr, nullptr, false,
     [](Options& o, const std::string&, const std::string&) { o.version = true; }},
    {"--plugin", nullptr, nullptr, true,
     [](Options& o, const std::string&, const std::string& v) { o.plugin = v; }},
    {"--cpu", nullptr, nullptr, true,
     [](Options& o, const std::string&, const std::string& v) {
         o.cpuFlags = asUsageError([&] { return parseCpuList(v); });
         o.cpuGiven = true;
     }},
    {"--trace", nullptr, nullptr, false, [](Options& o, const std::string&, const std::string&) { o.trace = true; }},
    {"-e", nullptr, kScriptCommands, true,
     [](Options& o, const std::string&, const std::string& v) {
         // The flag is what counts later: -e with an empty text is still a script given on the
         // command line.
         o.expression = v;
         o.haveExpression = true;
     }},
    {"--output", "-o", "run snapshot join", true,
     [](Options& o, const std::string&, const std::string& v) {
         o.output = v;
         o.haveOutput = true;
     }},
    {"--json", nullptr, "eval", false, [](Options& o, const std::string&, const std::string&) { o.json = true; }},
    {"--no-overwrite", "-n", "run snapshot join demo", false,
     [](Options& o, const std::string&, const std::string&) { o.existing = ExistingOutput::Keep; }},
    {"--start", nullptr, "run", true,
     [](Options& o, const std::string& n, const std::string& v) { o.start = parseNumber(n, v, 0, kMaxFrameNumber); }},
    {"--count", nullptr, "run", true,
     [](Options& o, const std::string& n, const std::string& v) { o.count = parseNumber(n, v, 1, kStreamLength); }},
    {"--threads", nullptr, "run demo", true,
     [](Options& o, const std::string& n, const std::string& v) { o.threads = parseNumber(n, v, 1, kMaxThreads); }},
    {"--memory", nullptr, "run demo", true,
     [](Options& o, const std::string&, const std::string& v) {
         o.memory = asUsageError([&] { return parseMemorySize(v); });
     }},
    {"--progress", nullptr, "run", false, [](Options& o, const std::string&, const std::string&) { o.progress = true; }},
    {"--quiet", nullptr, "run", false, [](Options& o, const std::string&, const std::string&) { o.quiet = true; }},
    {"--frame", nullptr, "snapshot", true,
     [](Options& o, const std::string& n, const std::string& v) { o.frame = parseNumber(n, v, 0, kMaxFrameNumber); }},
    {"--plane", nullptr, "snapshot", true,
     [](Options& o, const std::string&, const std::string& v) {
         o.plane = asUsageError([&] { return parsePngPlane(v); });
         o.havePlane = true;
     }},
    {"--rgb", nullptr, "snapshot", false, [](Options& o, const std::string&, const std::string&) { o.rgb = true; }},
    {"--no-audio", nullptr, "run", false,
     [](Options& o, const std::string&, const std::string&) { o.noAudio = true; }},
    {"--codec", nullptr, "run", true,
     [](Options& o, const std::string&, const std::string& v) { o.encoder.codec = v; }},
    {"--crf", nullptr, "run", true,
     [](Options& o, const std::string& n, const std::string& v) { o.encoder.crf = parseNumber(n, v, 0, 63); }},
    {"--encoder-option", nullptr, "run", true,
     [](Options& o, const std::string& n, const std::string& v) {
         // Split at the first '=', so "x=a=b" gives the key "x" and the value "a=b", and "x="
         // gives an empty value. "=5" has no key and is refused. The pairs keep the order of the
         // command line.
         const size_t eq = v.find('=');
         if (eq == std::string::npos || eq == 0) throw UsageError(n + " needs KEY=VALUE, not '" + v + "'");
         o.encoder.options.emplace_back(v.substr(0, eq), v.substr(eq + 1));
     },
     true},
};

// The whole word has to match, so abbreviations are not recognised; an inline "=value" must
// already be cut off.
const OptionSpec* findOption(const std::string& a) {
    for (const OptionSpec& spec : kOptions)
        if (a == spec.name || (spec.shortName && a == spec.shortName)) return &spec;
    return nullptr;
}

bool takes(const OptionSpec& spec, const std::string& command) {
    if (!spec.commands) return true;
    // The spaces around both sides make the search match whole names: " run demo " contains " run
    // " but not " un ".
    const std::string list = std::string(" ") + spec.commands + " ";
    return list.find(" " + command + " ") != std::string::npos;
}

// Gives both names, for example "-o (--output)", so that the complaint about a repeated option is
// clear when each spelling was used once.
std::string spelling(const OptionSpec& spec) {
    return spec.shortName ? std::string(spec.shortName) + " (" + spec.name + ")" : std::string(spec.name);
}

// Options are accepted before or after the command, as "--name value" or "--name=value"; each at
// most once.
void parseOptions(int argc, char** argv, Options& o) {
    // The struct is filled in place instead of being returned: when a later word throws, runCli
    // still has the command seen so far and can show its usage line.
    if (argc > 0 && argv[0]) o.program = argv[0];
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Options may stand before the command, as in "--start 5 run", so the first loop only collects
    // them. Checking and applying wait until all words have been seen.
    std::vector<std::pair<const OptionSpec*, std::string>> given;  // in order, with their values
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i], value;
        bool hasInline = false;
        // Only words with two dashes are split, at the first '=': "--output=a=b" gives the value
        // "a=b". "-o=x" stays whole, matches no option and is refused as unknown.
        if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            const size_t eq = a.find('=');
            if (eq != std::string::npos) {
                value = a.substr(eq + 1);
                a = a.substr(0, eq);
                hasInline = true;
            }
        }
        const OptionSpec* spec = findOption(a);
        if (!spec) {
            // A lone "-" is too short to count as an option, so it passes as a positional
            // argument; that is how "eval -" names standard input.
            if (a.size() > 1 && a[0] == '-') throw UsageError("unknown option '" + a + "'");
            if (o.command.empty()) o.command = a;
            else o.positional.push_back(a);
            continue;
        }
        // Table entries are compared, not spellings, so -o together with --output also counts as
        // given twice.
        for (const auto& earlier : given)
            if (earlier.first == spec && !spec->repeatable) throw UsageError(spelling(*spec) + " is given twice");
        if (!spec->takesValue && hasInline) throw UsageError(a + " takes no value");
        if (spec->takesValue && !hasInline) {
            if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
            // The next word is taken even if it begins with a dash, so "-e -1" gives the script
            // "-1". Moving the index on keeps the loop from reading that word again as an option.
            value = args[++i];
        }
        given.push_back({spec, value});
    }
    // Values are read once the command is known, so that "does not take" comes before a value's
    // own complaint.
    for (const auto& [spec, value] : given) {
        // Without a known command the options are applied unchecked: --help and --version still
        // work alone, and a wrong command name is reported by runCli rather than hidden behind a
        // complaint about its options.
        if (!o.command.empty() && findCommand(o.command) && !takes(*spec, o.command))
            throw UsageError(o.command + " does not take " + spec->name);
        spec->apply(o, spec->name, value);
    }
}

// Runs before any module is loaded or script read. Options that do not belong to the command are
// refused in parseOptions already; this covers what depends on several of them or on the
// positional arguments. Later code relies on it: dispatch reads positional[0] for a script without
// looking, and commandSnapshot takes the frame and the output as given.
void checkArguments(const Options& o) {
    const std::string& c = o.command;
    const bool script = c == "eval" || c == "run" || c == "snapshot";
    if (o.progress && o.quiet) throw UsageError("--progress and --quiet exclude each other");
    if (script) {
        if (o.haveExpression && !o.positional.empty()) throw UsageError(c + " takes -e TEXT or a SCRIPT file, not both");
        if (!o.haveExpression && o.positional.empty()) throw UsageError(c + " needs -e TEXT or a SCRIPT file");
        if (o.positional.size() > 1) throw UsageError(c + " takes one SCRIPT file, not '" + o.positional[1] + "'");
    } else if (c == "join") {
        // Unlike run, join has no default output, so -o is required, with "-" for standard output.
        if (o.positional.empty()) throw UsageError("join needs the SEGMENT files to join");
        if (!o.haveOutput) throw UsageError("join needs -o FILE");
    } else if (c == "demo") {
        if (o.positional.size() > 1) throw UsageError("demo takes one DIR, not '" + o.positional[1] + "'");
    } else if (c == "help") {
        if (o.positional.size() > 1) throw UsageError("help takes one NAME, not '" + o.positional[1] + "'");
    } else if (!o.positional.empty()) {
        throw UsageError(c + " takes no argument '" + o.positional[0] + "'");
    }
    if (c == "snapshot") {
        if (o.frame < 0) throw UsageError("snapshot needs --frame N");
        if (!o.haveOutput) throw UsageError("snapshot needs -o FILE.png");
        // A device or a named pipe takes the picture whatever its name; a file is named for what it holds.
        struct stat st {};
        // A name that does not exist yet makes stat fail and is judged by its extension, as are
        // regular files and directories. Something like /dev/null is special and passes under any
        // name.
        const bool special = ::stat(o.output.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
        if (o.output != "-" && !special && outputExtension(o.output) != "png")
            throw UsageError("snapshot writes a PNG picture: name the output FILE.png (or - for standard output), not '" +
                             o.output + "'");
        if (o.rgb && o.havePlane) throw UsageError("--rgb writes all planes in colour; it does not take --plane");
    }
}

// Standard output, checked: a full disk or a closed pipe is an error, never a quiet success.
void print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }
// print does not look at the result of its writes; the stream keeps an error mark, and this call
// turns it into an exception. Code that prints a result therefore has to end with it, or a failed
// write would go unnoticed.
void finishStandardOutput() {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        // When the failure happened in an earlier write and the flush itself succeeds, errno is
        // still 0 from above, and a general I/O error is reported instead.
        const int error = errno ? errno : EIO;
        // The mark is cleared so that a later check does not report the same failure again.
        std::clearerr(stdout);
        throw HostError(std::string("cannot write to standard output: ") +
                        (error == EPIPE ? "the reader closed the pipe (" + std::string(std::strerror(error)) + ")"
                                        : std::string(std::strerror(error))));
    }
}

// commandUsage cuts this text at its "common options:" heading, so the heading has to read the
// same in both functions.
std::string generalHelp() {
    std::string text = "pellix: runs scripts of Pellix mask filters over video.\n\ncommands:\n";
    for (const CommandHelp& c : kCommands) text += std::string("  ") + c.usage + "\n";
    text += "\ncommon options:\n"
            "  --plugin PATH   the module to load (default: the one beside the runner)\n"
            "  --cpu LIST      processor features reported to the module: native (default), none,\n"
            "                  or a comma list of those this processor has, among\n"
            "                  " + cpuFeatureNames() + "\n"
            "  --trace         show the module's diagnostic trace on standard error, each message once\n"
            "  --help          this text\n"
            "  --version       the version, and the module the runner would load\n";
    return text;
}

std::string commandUsage(const CommandHelp& c) {
    const std::string general = generalHelp();
    // Appends the part of the general help from the heading on. If the heading were not found,
    // substr would throw.
    return std::string("usage: ") + c.usage + "\n\n" + c.text + general.substr(general.find("\ncommon options:"));
}

// The processors this process may run on (a taskset or a container's limit), not the machine's.
int defaultThreads() {
    // Under "taskset -c 0-3" this gives 4, however many processors the machine has. The call can
    // fail, for instance when the kernel's mask is larger than cpu_set_t; the count from the
    // standard library is used then, or 1 if that is not known either.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n ? static_cast<int>(n) : 1;
}

// Known clip lengths are checked before anything is written; a stream is checked as it goes.
void checkRange(const VideoInfo& vi, int start, int count) {
    // With 100 frames the last is 99: start 90 and count 10 end exactly there, count 11 is
    // refused. An empty clip has last -1, so even start 0 is past it. Adding in long long keeps a
    // large start and count from overflowing an int.
    if (vi.numFrames >= kStreamLength) return;
    const int last = vi.numFrames - 1;
    if (start > last)
        throw HostError("--start " + std::to_string(start) + " is past the last frame of the clip (" +
                        std::to_string(last) + ")");
    if (count >= 0 && static_cast<long long>(start) + count - 1 > last)
        throw HostError("--count " + std::to_string(count) + " from frame " + std::to_string(start) +
                        " goes past the last frame of the clip (" + std::to_string(last) + ")");
}

int commandFunctions(Session& s) {
    const auto& all = s.env().functions();
    // The module's functions were registered first, so the position alone tells the two kinds
    // apart.
    for (size_t i = 0; i < all.size(); ++i)
        print(all[i].name + "\t" + all[i].params + (i < s.moduleFunctions() ? "\n" : "\thost\n"));
    finishStandardOutput();
    return 0;
}

// The names the help knows that contain `text`, for a name it does not know.
std::string helpSuggestions(const std::string& text) {
    auto lower = [](std::string s) {
        // tolower is defined only for values of unsigned char and EOF; a plain char may be
        // negative for bytes beyond ASCII.
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string wanted = lower(text);
    std::vector<std::string> names;
    for (const FunctionHelp& f : functionHelp())
        if (lower(f.name).find(wanted) != std::string::npos) names.push_back(f.name);
    for (const HelpTopic& t : helpTopics())
        if (lower(t.name).find(wanted) != std::string::npos) names.push_back(t.name);
    // An empty text is contained in every name, so it would suggest the first six at random; it
    // gets no suggestion at all.
    if (names.empty() || wanted.empty()) return "";
    std::string out = " (did you mean ";
    for (size_t i = 0; i < names.size() && i < 6; ++i) out += (i ? ", " : "") + names[i];
    return out + "?)";
}

int commandHelp(const Options& o) {
    // The runner's own functions as this build registers them, without loading the module.
    Environment env;
    // Nothing is evaluated here; the registry only has to exist for the host functions to be
    // registered, and both objects end with this command.
    SourceRegistry registry(1);
    registerHostFunctions(env, registry);
    // The module's functions cannot be looked up without loading it, so they count as available;
    // the runner's own count only if this build has registered them.
    const auto available = [&env](const FunctionHelp& f) { return f.origin == HelpOrigin::Module || env.find(f.name); };
    if (o.positional.empty()) {
        print(helpIndex(available));
    } else {
        // The order decides between equal names: a function wins over a topic, and a topic over a
        // command.
        const std::string& name = o.positional[0];
        if (const FunctionHelp* f = findFunctionHelp(name)) print(functionPage(*f, HelpFormat::Terminal, available(*f)));
        else if (const HelpTopic* t = findHelpTopic(name)) print(topicPage(*t, HelpFormat::Terminal));
        else if (const CommandHelp* c = findCommand(name)) print(commandUsage(*c));
        else throw HostError("there is no function, topic or command named '" + name + "'" + helpSuggestions(name) +
                             "; 'pellix help' lists them");
    }
    finishStandardOutput();
    return 0;
}

int commandEval(Session& s, bool json) {
    const Evaluation e = s.evaluate();
    if (!e.value.Defined()) throw HostError("the script has no value: it ends without a bare expression");
    print((json ? valueAsJson(e.value, s.inputFiles()) : formatValue(e.value)) + "\n");
    finishStandardOutput();
    return 0;
}

// A run that stopped before its end. When nothing of the output failed (an input did, or a
// signal came), the whole frames so far make a complete file in the target's place; otherwise the
// new file is given up and the target keeps what it held. Returns what the user is to know of a
// target left as it was, "" otherwise.
std::string endEarly(VideoWriter& writer, OutputFile& out, int written) {
    // The tests run from left to right, so the writer is asked to close only when there are frames
    // and the output itself is sound. An exception from finish ends in the empty handler and falls
    // through to the discard below, so the caller keeps the error that stopped the run.
    if (written > 0 && !out.failed() && writer.closeEarly()) {
        try {
            out.finish();
            if (out.replacesFile())
                notice(out.name() + " is closed with the " + std::to_string(written) +
                       (written == 1 ? " frame" : " frames") + " made before the stop");
            return "";
        } catch (const HostError&) {
        }
    }
    out.discard();
    return out.describeKept();
}

// The one place where video output is opened: an input of the run is refused before anything
// is opened for writing, and the file takes its name only once it is complete (or, after a stop,
// once the frames so far are closed into one). The writer, chosen by the output's name, refuses a
// name or encoder settings it cannot take before any frame is made.
PipelineResult writeVideo(Session& s, const PClip& clip, const std::string& path, const PipelineSettings& settings,
                          ExistingOutput existing, const EncoderSettings& encoder = {}, bool noAudio = false) {
    // A run that is refused by one of the checks below ends before the OutputFile exists.
    const VideoInfo& vi = clip->GetVideoInfo();
    checkRange(vi, settings.start, settings.count);
    if (path == "-" && ::isatty(STDOUT_FILENO))
        throw HostError("standard output is a terminal: write the video to a file with -o FILE or into a pipe");
    s.refuseOverwritingInput(path);
    OutputFile out(path, existing);
    // The writer gets the range as well as the source, since the audio has to fit the frames
    // written: a later start rules it out, and a count ends it with the frames. The source is
    // known because the script was evaluated before this call.
    AudioSettings audio;
    audio.leaveOut = noAudio;
    audio.start = settings.start;
    audio.count = settings.count;
    audio.scriptAudio = s.registry().firstAudioSource();
    // Declared after the output file, so it is destroyed before the file it was made for.
    const std::unique_ptr<VideoWriter> writer = makeVideoWriter(out, path, vi, encoder, audio);
    // Stands outside the try block so that it is still in force while the handlers below run; the
    // handler for a closed pipe waits for a signal.
    const InterruptGuard interrupts;
    PipelineResult result;
    int written = 0;
    try {
        result = runPipeline(
            clip, [&s] { return s.evaluateClip(); }, s.registry(), s.env(), settings,
            [&](int n, const VideoFrame& frame) {
                // The count goes up only after the write has returned, so a frame whose write
                // threw is not included in the frames endEarly reports.
                writer->writeFrame(n, frame);
                ++written;
            });
        // The writer completes its stream first; only then may the file take its final name.
        writer->finish();
        out.finish();
    } catch (const ReaderClosed&) {
        // Passing 0 skips the attempt to close the video, as there is no reader left to receive
        // it.
        endEarly(*writer, out, 0);
        // Ctrl-C in a pipeline stops its reader too: the closed pipe is the interruption's doing.
        if (const int signal = awaitInterrupt(250)) throw Interrupted(signal, written);
        throw;
    } catch (const Interrupted&) {
        endEarly(*writer, out, written);
        throw;
    } catch (const HostError& e) {
        const std::string kept = endEarly(*writer, out, written);
        // With nothing to add, the original exception goes on with its own type. Otherwise the
        // message gains what became of the target, as in "reason; note", in a plain HostError.
        if (kept.empty()) throw;
        throw HostError(std::string(e.what()) + "; " + kept);
    } catch (...) {
        endEarly(*writer, out, written);
        throw;
    }
    return result;
}

int commandRun(Session& s, const Options& o, int threads) {
    // The script is evaluated before any output is opened, so an error in it leaves an existing
    // file alone.
    const PClip clip = s.evaluateClip();
    PipelineSettings settings;
    settings.start = o.start;
    settings.count = o.count;
    settings.threads = threads;
    settings.memoryBudget = o.memory ? o.memory : defaultMemoryBudget();
    // --progress shows the line even when standard error is redirected; without either option the
    // terminal decides.
    settings.progress = o.progress || (!o.quiet && ::isatty(STDERR_FILENO));
    writeVideo(s, clip, o.haveOutput ? o.output : "-", settings, o.existing, o.encoder, o.noAudio);
    return 0;
}

// Frame n of a clip outside the pipeline (a stream is read ahead to it).
PVideoFrame singleFrame(Session& s, const PClip& clip, int n) {
    const VideoInfo& vi = clip->GetVideoInfo();
    // Only a known length can be checked here: with 100 frames, 99 is the highest n. For a stream
    // the registry answers below, after it has been told which frame is wanted.
    if (vi.numFrames < kStreamLength && n >= vi.numFrames)
        throw HostError("--frame " + std::to_string(n) + " is past the last frame of the clip (" +
                        std::to_string(vi.numFrames - 1) + ")");
    s.registry().setLowWater(n);
    if (!s.registry().streamsHave(n, &s.env())) throw HostError("the input ended before frame " + std::to_string(n));
    PVideoFrame frame = clip->GetFrame(n, &s.env());
    if (!frame) throw HostError("the clip gave no frame " + std::to_string(n));
    return frame;
}

// Both snapshot and demo write their pictures through here, so the terminal check and the refusal
// to overwrite an input hold for both, and come before the picture is opened.
void writePicture(Session& s, const std::string& path, const PClip& clip, const VideoFrame& frame, PngView view,
                  ExistingOutput existing) {
    if (path == "-" && ::isatty(STDOUT_FILENO))
        throw HostError("standard output is a terminal: write the picture to a file with -o FILE.png");
    s.refuseOverwritingInput(path);
    writePng(path, clip->GetVideoInfo(), frame, view, existing);
}

int commandSnapshot(Session& s, const Options& o) {
    const PClip clip = s.evaluateClip();
    // The frame is made before the output is touched, so a failure here does not cost an existing
    // picture.
    const PVideoFrame frame = singleFrame(s, clip, o.frame);
    // checkArguments has refused --rgb together with --plane, so neither choice hides the other;
    // without both, the plane is y.
    writePicture(s, o.output, clip, *frame, o.rgb ? PngView::Rgb : o.plane, o.existing);
    return 0;
}

int commandDemo(Session& s, const Options& o, int threads) {
    namespace fs = std::filesystem;
    const fs::path dir = o.positional.empty() ? fs::path("demo-out") : fs::path(o.positional[0]);
    std::error_code ec;
    // A directory that is already there is not an error; only a real failure sets ec.
    fs::create_directories(dir, ec);
    if (ec) throw HostError("cannot create the directory '" + dir.string() + "': " + ec.message());

    s.setScript(kDemoScript, "demo.pxs");
    Evaluation vars;
    // The evaluation is kept for its variables: the mask pictures take their clips from the same
    // graph as the mosaic.
    const PClip mosaic = s.evaluateClip(&vars);
    std::vector<std::string> wrote;

    // Pictures before and after the scene cut, and two of the masks alone.
    struct Picture {
        // Null stands for the mosaic; otherwise the variable of the demo script that holds the
        // clip.
        const char* variable;
        int frame;
        PngView view;
        const char* file;
        const char* what;
    };
    const Picture pictures[] = {
        {nullptr, 12, PngView::Rgb, "mosaic-12.png", "frame 12 of the video, in colour"},
        {nullptr, 30, PngView::Rgb, "mosaic-30.png", "frame 30, after the scene cut, in colour"},
        {"edges", 12, PngView::Y, "edges-12.png", "the hysteresis edge mask of frame 12"},
        {"moving", 13, PngView::Y, "motion-13.png", "the motion mask of frame 13"},
    };
    // With --no-overwrite nothing is written when any of the files is there already.
    if (o.existing == ExistingOutput::Keep) {
        // These two names are written out again further down and have to agree with them; the
        // pictures' names come from the table. The check runs before the first file is written, so
        // a clash does not leave half a set behind.
        std::vector<std::string> names{"demo.pxs", "demo.y4m"};
        for (const Picture& p : pictures) names.push_back(p.file);
        for (const std::string& name : names)
            if (fs::is_regular_file(dir / name))
                throw HostError("'" + (dir / name).string() + "' exists, and --no-overwrite keeps it: name another DIR");
    }

    const std::string scriptPath = (dir / "demo.pxs").string();
    {
        // The block ends this OutputFile before the one for the video is opened.
        OutputFile out(scriptPath, o.existing);
        out.write(kDemoScript, std::strlen(kDemoScript));
        out.finish();
    }
    wrote.push_back(scriptPath + "  the demo script");

    const std::string videoPath = (dir / "demo.y4m").string();
    PipelineSettings settings;
    settings.threads = threads;
    settings.memoryBudget = o.memory ? o.memory : defaultMemoryBudget();
    const PipelineResult r = writeVideo(s, mosaic, videoPath, settings, o.existing);
    const VideoInfo& vi = mosaic->GetVideoInfo();
    wrote.push_back(videoPath + "  YUV4MPEG2, " + std::to_string(vi.width) + "x" + std::to_string(vi.height) + ", " +
                    std::to_string(r.frames) + " frames: the source, the edges (top), motion and the result (bottom)");

    for (const Picture& p : pictures) {
        PClip clip = mosaic;
        if (p.variable) {
            auto it = vars.variables.find(p.variable);
            // Catches a demo script whose variables no longer match the table above.
            if (it == vars.variables.end() || !it->second.IsClip())
                throw HostError(std::string("the demo script has no clip named ") + p.variable);
            clip = it->second.AsClip();
        }
        const PVideoFrame frame = singleFrame(s, clip, p.frame);
        const std::string path = (dir / p.file).string();
        writePicture(s, path, clip, *frame, p.view, o.existing);
        wrote.push_back(path + "  " + p.what);
    }
    // The list is printed once everything exists, so a failure on the way gives an error and no
    // list.
    print("pellix demo wrote:\n");
    for (const std::string& line : wrote) print("  " + line + "\n");
    print("Try: " + o.program + " run " + scriptPath + " | ffplay -   (or open the PNGs)\n");
    finishStandardOutput();
    return 0;
}

// The module is not loaded: --version must answer even when the module is missing or broken.
int printVersion(const Options& o) {
    const std::string module = o.plugin.empty() ? defaultModulePath() : o.plugin;
    const bool readable = ::access(module.c_str(), R_OK) == 0;
    print(std::string("pellix ") + PELLIX_VERSION + "\nmodule: " + module + (readable ? "" : " (not found)") + "\n");
    finishStandardOutput();
    return 0;
}

int commandJoin(const Options& o) {
    if (o.output == "-" && ::isatty(STDOUT_FILENO))
        throw HostError("standard output is a terminal: write the video to a file with -o FILE or into a pipe");
    joinSegments(o.positional, o.output, o.existing);
    return 0;
}

int dispatch(const Options& o) {
    // Set before the session loads the module, so that messages from the loading are covered too.
    showTrace(o.trace);
    // Joining copies what is written; it needs no module.
    if (o.command == "join") return commandJoin(o);
    const int threads = o.threads > 0 ? o.threads : defaultThreads();
    SessionSettings settings;
    settings.modulePath = o.plugin;
    // The processor is examined only when --cpu was not given.
    settings.cpuFlags = o.cpuGiven ? o.cpuFlags : detectCpuFlags();
    settings.threads = threads;
    Session session(settings);
    if (o.command == "functions") return commandFunctions(session);
    if (o.command == "demo") return commandDemo(session, o, threads);
    // functions and demo have returned by now: functions has no positional argument, and for demo
    // it would be the output directory.
    if (o.haveExpression) session.setScript(o.expression, "-e");
    else session.loadScriptFile(o.positional[0]);
    if (o.command == "eval") return commandEval(session, o.json);
    if (o.command == "run") return commandRun(session, o, threads);
    return commandSnapshot(session, o);
}

// An unknown or missing command gets the general usage line. The space travels with the name, so
// the hint reads "pellix run --help" for run and "pellix --help" without a command.
void reportUsage(const UsageError& e, const std::string& commandName) {
    const CommandHelp* command = findCommand(commandName);
    std::fprintf(stderr, "pellix: %s\nusage: %s\n(see 'pellix %s--help')\n", e.what(),
                 command ? command->usage : "pellix COMMAND [options]",
                 command ? (std::string(command->name) + " ").c_str() : "");
}

}  // namespace

int runCli(int argc, char** argv) {
    // A closed pipe must come back as a failed write that we report, not kill us silently.
    std::signal(SIGPIPE, SIG_IGN);
    // So must a file-size limit (ulimit -f): the write fails with "File too large", the new file
    // is given up and the old one kept, rather than the process killed with half a file.
    std::signal(SIGXFSZ, SIG_IGN);
    // Lives outside the try block because the usage handler reads the command from it.
    Options o;
    try {
        parseOptions(argc, argv, o);
        // Tested before the command, so --version answers with any command or with none.
        if (o.version) return printVersion(o);
        if (o.command.empty()) {
            if (!o.help) throw UsageError("no command given");
            print(generalHelp());
            finishStandardOutput();
            return 0;
        }
        const CommandHelp* command = findCommand(o.command);
        if (!command) throw UsageError("unknown command '" + o.command + "'");
        // Stands before checkArguments, so that "pellix run --help" does not ask for a script.
        if (o.help) {
            print(commandUsage(*command));
            finishStandardOutput();
            return 0;
        }
        checkArguments(o);
        // Handled here rather than in dispatch, which would load the module.
        if (o.command == "help") return commandHelp(o);
        // The lambda stores its result here by reference, so the status is read only after
        // runWithFrameStack has returned.
        int status = 1;
        // Everything that makes frames runs where the stack fits the longest chain of filters.
        runWithFrameStack([&] { status = dispatch(o); });
        return status;
    } catch (const UsageError& e) {
        // UsageError derives from HostError; its handler has to stay ahead of that one, or the
        // status would be 1 and the usage line missing.
        reportUsage(e, o.command);
        return 2;
    } catch (const Interrupted& e) {
        std::fprintf(stderr, "pellix: %s\n", e.what());
        // The shell's convention for a process ended by a signal: SIGINT is 2 and gives 130,
        // SIGTERM is 15 and gives 143.
        return 128 + e.signal();
    } catch (const HostError& e) {
        std::fprintf(stderr, "pellix: %s\n", e.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "pellix: out of memory\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pellix: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "pellix: failed with an unknown error\n");
    }
    // The handlers that only print a message fall through to this common failure status.
    return 1;
}

}  // namespace PellixHost
