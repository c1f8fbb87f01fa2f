/*
 * Turns a command line into one run of the program and an exit status. The arguments are parsed
 * into a plain struct and checked against the command; dispatch then builds a Session, which owns
 * the environment with its loaded module, the source registry and the parsed script. The commands
 * evaluate the script through that session, and the video path also hands the pipeline a callback
 * for evaluating further graphs of the same script. Failures travel as exceptions up to runCli,
 * which prints them on standard error and picks the status. A script has to be set before anything
 * is evaluated.
 */
#include "host/cli.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/demo_script.h"
#include "host/cpu_features.h"
#include "host/environment.h"
#include "host/frame_pipeline.h"
#include "host/host_error.h"
#include "host/host_functions.h"
#include "host/module_loader.h"
#include "host/png_writer.h"
#include "host/script_error.h"
#include "host/script_eval.h"
#include "host/script_parser.h"
#include "host/video_summary.h"
#include "host/y4m.h"

namespace PellixHost {

namespace {

// A mistake on the command line: reported with a hint to --help, exit status 2.
class UsageError : public HostError {
public:
    using HostError::HostError;
};

const char* const kCommonHelp =
    "common options:\n"
    "  --plugin PATH   the module to load (default: the one beside the runner)\n"
    "  --cpu LIST      processor features reported to the module: native (default), none,\n"
    "                  or a comma list of mmx,isse,sse2,3dnow,3dnowext,ssse3,sse4.1,avx2,\n"
    "                  avx512,avx512vbmi\n"
    "  --help          this text\n"
    "  --version       the version, and the module the runner would load\n";

// The usage line serves both the general list and the error report, which put their own prefix
// before it; the text brings its own line ends.
struct CommandHelp {
    const char* name;
    const char* usage;
    const char* text;
};

// The order here is the order of the help. An entry makes findCommand accept the name, but
// dispatch treats a name it does not test for as snapshot, so a new command needs its own branch
// there too.
const CommandHelp kCommands[] = {
    {"functions", "pellix functions",
     "Lists the module's functions, one line each: name, a tab, the parameter-type string.\n"},
    {"eval", "pellix eval (-e TEXT | SCRIPT)",
     "Evaluates the script and prints its value: a string as it is, a number, a bool,\n"
     "or one summary line for a clip.\n"},
    {"run", "pellix run (-e TEXT | SCRIPT) [-o FILE|-] [--start N] [--count N] [--threads N] [--progress|--quiet]",
     "Writes the script's clip as YUV4MPEG2 to FILE, or to standard output (-, the default).\n"
     "  -o FILE       the output file; - for standard output\n"
     "  --start N     the first frame to write (default 0)\n"
     "  --count N     how many frames to write (default: to the end)\n"
     "  --threads N   workers making frames, each with its own filter graph (default: the\n"
     "                number of processor cores); the output is the same for every N\n"
     "  --progress    show the progress line on standard error even when it is not a terminal\n"
     "  --quiet       never show it\n"},
    {"snapshot", "pellix snapshot (-e TEXT | SCRIPT) --frame N -o FILE.png [--plane y|u|v|all] [--rgb]",
     "Writes one frame of the script's clip as a PNG picture.\n"
     "  --frame N     the frame to write\n"
     "  -o FILE.png   the picture; - for standard output\n"
     "  --plane P     y (default), u or v in grey; all: luma above, U and V side by side below\n"
     "  --rgb         the picture in colour (BT.601), instead of one plane\n"},
    {"demo", "pellix demo [DIR] [--threads N]",
     "Runs the built-in demo script over a synthetic clip and writes into DIR (default\n"
     "./demo-out): the script, a short YUV4MPEG2 video and PNG pictures of a few frames.\n"},
};

const CommandHelp* findCommand(const std::string& name) {
    for (const CommandHelp& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

void printGeneralHelp(FILE* to) {
    std::fputs("pellix: runs scripts of Pellix mask filters over video.\n\ncommands:\n", to);
    for (const CommandHelp& c : kCommands) std::fprintf(to, "  %s\n", c.usage);
    std::fputs("\n", to);
    std::fputs(kCommonHelp, to);
    std::fputs("\n'pellix COMMAND --help' describes a command.\n", to);
}

// Several defaults double as "not given": count -1 means to the end, frame -1 that no frame was
// named, threads 0 that defaultThreads decides. The have... flags exist where the value alone
// cannot tell: -e with an empty text is still an expression, and --plane y equals the default.
struct Options {
    std::string program = "pellix";  // as it was started, for the hints we print
    std::string command;
    std::string plugin;
    std::string cpu = "native";
    std::string expression;
    bool haveExpression = false;
    std::vector<std::string> positional;
    std::string output;
    bool haveOutput = false;
    int start = 0, count = -1, frame = -1, threads = 0;
    bool progress = false, quiet = false, rgb = false, help = false, version = false;
    std::string plane = "y";
    bool havePlane = false;
};

// strtol stops at the first character it cannot use, so the end pointer must have reached the
// terminator: "12x" stops at the x and is refused. The upper bound keeps the cast to int from
// losing anything.
int parseNumber(const std::string& option, const std::string& text, int lowest) {
    char* end = nullptr;
    // strtol leaves errno alone on success, so an ERANGE from earlier would otherwise refuse a
    // good number.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || v < lowest || v > 1000000000)
        throw UsageError(option + " needs a whole number of at least " + std::to_string(lowest) + ", not '" + text + "'");
    return static_cast<int>(v);
}

// Options are accepted before or after the command, as "--name value" or "--name=value".
Options parseOptions(int argc, char** argv) {
    Options o;
    if (argc > 0 && argv[0]) o.program = argv[0];
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i], inlineValue;
        bool hasInline = false;
        // Only long options are split, and only at the first '=': "--plugin=a=b" becomes
        // "--plugin" with the value "a=b". A script or file name with an '=' in it stays whole,
        // because it does not begin with two dashes.
        if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            const size_t eq = a.find('=');
            if (eq != std::string::npos) {
                inlineValue = a.substr(eq + 1);
                a = a.substr(0, eq);
                hasInline = true;
            }
        }
        // Without an inline value this moves the loop's own index on, so it may be called once per
        // option. The next argument is taken whatever it looks like: in "-e -1" the script is
        // "-1".
        auto value = [&]() -> std::string {
            if (hasInline) return inlineValue;
            if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
            return args[++i];
        };
        auto flag = [&](bool& target) {
            if (hasInline) throw UsageError(a + " takes no value");
            target = true;
        };
        // Known names come first, then the refusal of other words with a dash. What remains is the
        // command if none has been seen, otherwise a positional argument; a lone "-" counts as
        // such a word. A value given twice is overwritten by the later one.
        if (a == "--help" || a == "-h") flag(o.help);
        else if (a == "--version") flag(o.version);
        else if (a == "--plugin") o.plugin = value();
        else if (a == "--cpu") o.cpu = value();
        else if (a == "-e") { o.expression = value(); o.haveExpression = true; }
        else if (a == "-o" || a == "--output") { o.output = value(); o.haveOutput = true; }
        else if (a == "--start") o.start = parseNumber(a, value(), 0);
        else if (a == "--count") o.count = parseNumber(a, value(), 1);
        else if (a == "--frame") o.frame = parseNumber(a, value(), 0);
        else if (a == "--threads") o.threads = parseNumber(a, value(), 1);
        else if (a == "--plane") { o.plane = value(); o.havePlane = true; }
        else if (a == "--progress") flag(o.progress);
        else if (a == "--quiet") flag(o.quiet);
        else if (a == "--rgb") flag(o.rgb);
        else if (a.size() > 1 && a[0] == '-' && a != "-") throw UsageError("unknown option '" + a + "'");
        else if (o.command.empty()) o.command = a;
        else o.positional.push_back(a);
    }
    return o;
}

// Which options a command takes; anything else given is a mistake worth saying.
void checkAllowed(const Options& o) {
    const std::string& c = o.command;
    const bool script = c == "eval" || c == "run" || c == "snapshot";
    auto refuse = [&](bool given, const char* what) {
        if (given) throw UsageError(c + " does not take " + what);
    };
    // Options does not record which options appeared, so a value other than the default is the
    // sign. For --threads and --count that works because parseNumber refuses anything below 1,
    // which leaves 0 and -1 to mean absent.
    refuse(!script && o.haveExpression, "-e");
    refuse(c != "run" && c != "snapshot" && o.haveOutput, "-o");
    refuse(c != "run" && (o.start != 0 || o.count != -1), "--start or --count");
    refuse(c != "run" && (o.progress || o.quiet), "--progress or --quiet");
    refuse(c != "run" && c != "demo" && o.threads != 0, "--threads");
    refuse(c != "snapshot" && (o.frame >= 0 || o.rgb || o.havePlane), "--frame, --plane or --rgb");
    if (o.progress && o.quiet) throw UsageError("--progress and --quiet exclude each other");
    // loadScript reads positional[0] without looking, so this branch has to leave either an
    // expression or exactly one file name.
    if (script) {
        if (o.haveExpression && !o.positional.empty()) throw UsageError(c + " takes -e TEXT or a SCRIPT file, not both");
        if (!o.haveExpression && o.positional.empty()) throw UsageError(c + " needs -e TEXT or a SCRIPT file");
        if (o.positional.size() > 1) throw UsageError(c + " takes one SCRIPT file, not '" + o.positional[1] + "'");
    } else if (c == "demo") {
        if (o.positional.size() > 1) throw UsageError("demo takes one DIR, not '" + o.positional[1] + "'");
    } else if (!o.positional.empty()) {
        throw UsageError(c + " takes no argument '" + o.positional[0] + "'");
    }
}

// hardware_concurrency may return 0 when the number is not known; one worker is used then, as the
// count also sizes the session's registry.
int defaultThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n ? static_cast<int>(n) : 1;
}

// The module, the host functions, the script, and the lock that keeps evaluation on one
// thread at a time.
class Session {
public:
    // The order of the steps matters: the processor flags are in place before the module is
    // loaded, so that it can see them while it registers, and the host functions come after the
    // module's. The registry is sized from the worker count: 4 threads give 10.
    Session(const Options& o, int threads) : registry_(static_cast<size_t>(2 * threads + 2)) {
        env_.setCpuFlags(parseCpuList(o.cpu));
        loadModule(o.plugin.empty() ? defaultModulePath() : o.plugin, env_);
        // Counted between the two registrations, so that commandFunctions can stop before the
        // runner's own functions.
        moduleFunctions_ = env_.functions().size();
        registerHostFunctions(env_, registry_);
    }

    // The remembered calls are pointers to expressions of the script being replaced, so they must
    // go with it. evalLock_ is not taken here: set the script before a pipeline starts evaluating
    // it.
    void setScript(const std::string& text, const std::string& name) {
        script_ = parseScript(text, name);
        memoCalls_.clear();
        memoKnown_ = false;
    }
    void loadScript(const Options& o) {
        if (o.haveExpression) {
            setScript(o.expression, "-e");
            return;
        }
        const std::string& path = o.positional[0];
        std::ifstream in(path, std::ios::binary);
        if (!in) throw HostError("cannot read the script '" + path + "': " + std::strerror(errno));
        std::stringstream text;
        text << in.rdbuf();
        setScript(text.str(), path);
    }

    // The first evaluation finds the clips that several filters read; from then on every graph
    // remembers their last frames, so that they are made once per frame.
    Evaluation evaluate() {
        std::lock_guard<std::mutex> guard(evalLock_);
        // The first call may evaluate twice. If calls are shared, the first result is dropped and
        // the script is evaluated again with the set, so that the graph returned remembers frames
        // like the later ones. If none are shared, the first result is returned and later calls
        // pass an empty set.
        if (!memoKnown_) {
            Evaluation first = evaluateScript(script_, env_);
            memoKnown_ = true;
            memoCalls_ = first.sharedCalls;
            if (memoCalls_.empty()) return first;
        }
        return evaluateScript(script_, env_, memoCalls_);
    }

    // The script's clip, or an error at its last bare expression.
    PClip evaluateClip(Evaluation* keep = nullptr) {
        Evaluation e = evaluate();
        if (!e.value.IsClip())
            throw ScriptError(script_.sourceName, e.valuePos,
                              e.value.Defined() ? std::string("the script's value is ") + valueKindName(e.value) +
                                                      ", not a clip"
                                                : "the script has no value: it needs a bare expression giving a clip");
        // The clip is taken before the evaluation is moved into keep, since the moved-from value
        // can no longer be relied on.
        PClip clip = e.value.AsClip();
        if (keep) *keep = std::move(e);
        return clip;
    }

    Environment& env() { return env_; }
    SourceRegistry& registry() { return registry_; }
    size_t moduleFunctions() const { return moduleFunctions_; }

private:
    // Members are destroyed in reverse order, so the environment, being first, outlives the
    // registry and the script.
    Environment env_;
    SourceRegistry registry_;
    size_t moduleFunctions_ = 0;
    Script script_;
    std::set<const Expr*> memoCalls_;
    bool memoKnown_ = false;
    std::mutex evalLock_;
};

// Known clip lengths are checked before anything is written; a stream is checked as it goes.
void checkRange(const VideoInfo& vi, int start, int count) {
    // With 100 frames the last is 99: start 90 with count 10 ends at 99 and passes, count 11 ends
    // at 100 and is refused. In an empty clip the last is -1, so even start 0 is refused. The sum
    // is made in long long to keep two large ints from overflowing.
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
    for (size_t i = 0; i < s.moduleFunctions(); ++i) std::printf("%s\t%s\n", all[i].name.c_str(), all[i].params.c_str());
    // Output is buffered, so a failed write may show only at the flush; ferror also catches one
    // that happened during an earlier printf. Either gives status 1.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

int commandEval(Session& s) {
    const Evaluation e = s.evaluate();
    if (!e.value.Defined())
        throw HostError("the script has no value: it ends without a bare expression");
    std::printf("%s\n", formatValue(e.value).c_str());
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

PipelineResult writeVideo(Session& s, const PClip& clip, const std::string& path, const PipelineSettings& settings) {
    const VideoInfo& vi = clip->GetVideoInfo();
    // The range and terminal checks stand before the OutputFile, so a refused run does not touch
    // the target.
    checkRange(vi, settings.start, settings.count);
    if (path == "-" && ::isatty(STDOUT_FILENO))
        throw HostError("standard output is a terminal: write the video to a file with -o FILE or into a pipe");
    OutputFile out(path);
    Y4MWriter writer(out, vi);
    // The pipeline gets the graph that is already evaluated and a callback that makes more;
    // evaluate takes the lock, so the callback may come from several threads. The writer ignores
    // the frame number, so frames have to arrive in output order.
    const PipelineResult result = runPipeline(
        clip, [&s] { return s.evaluateClip(); }, s.registry(), s.env(), settings,
        [&writer](int, const VideoFrame& frame) { writer.writeFrame(frame); });
    // Reached only when the pipeline has returned normally; an exception leaves the file
    // unfinished.
    out.finish();
    return result;
}

int commandRun(Session& s, const Options& o, int threads) {
    const PClip clip = s.evaluateClip();
    PipelineSettings settings;
    settings.start = o.start;
    settings.count = o.count;
    settings.threads = threads;
    // --progress wins even when standard error goes to a file; --quiet matters only on a terminal,
    // where the line would otherwise be shown.
    settings.progress = o.progress || (!o.quiet && ::isatty(STDERR_FILENO));
    writeVideo(s, clip, o.haveOutput ? o.output : "-", settings);
    return 0;
}

// Frame n of a clip outside the pipeline (a stream is read ahead to it).
PVideoFrame singleFrame(Session& s, const PClip& clip, int n) {
    const VideoInfo& vi = clip->GetVideoInfo();
    if (vi.numFrames < kStreamLength && n >= vi.numFrames)
        throw HostError("--frame " + std::to_string(n) + " is past the last frame of the clip (" +
                        std::to_string(vi.numFrames - 1) + ")");
    // The registry is told which frame is wanted before it is asked whether the streams reach that
    // far, and the clip is read only after both.
    s.registry().setLowWater(n);
    if (!s.registry().streamsHave(n)) throw HostError("the input ended before frame " + std::to_string(n));
    PVideoFrame frame = clip->GetFrame(n, &s.env());
    if (!frame) throw HostError("the clip gave no frame " + std::to_string(n));
    return frame;
}

int commandSnapshot(Session& s, const Options& o) {
    // These are usage errors with status 2, raised before the script is evaluated, though the
    // module is loaded by then.
    if (o.frame < 0) throw UsageError("snapshot needs --frame N");
    if (!o.haveOutput) throw UsageError("snapshot needs -o FILE.png");
    if (o.rgb && o.havePlane) throw UsageError("--rgb writes all planes in colour; it does not take --plane");
    const PngView view = o.rgb ? PngView::Rgb : parsePngPlane(o.plane);
    const PClip clip = s.evaluateClip();
    const PVideoFrame frame = singleFrame(s, clip, o.frame);
    if (o.output == "-" && ::isatty(STDOUT_FILENO))
        throw HostError("standard output is a terminal: write the picture to a file with -o FILE.png");
    writePng(o.output, clip->GetVideoInfo(), *frame, view);
    return 0;
}

int commandDemo(Session& s, const Options& o, int threads) {
    namespace fs = std::filesystem;
    const fs::path dir = o.positional.empty() ? fs::path("demo-out") : fs::path(o.positional[0]);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw HostError("cannot create the directory '" + dir.string() + "': " + ec.message());

    s.setScript(kDemoScript, "demo.pxs");
    Evaluation vars;
    // The evaluation is kept because the mask pictures below look up their clips among its
    // variables; they come from the same graph as the mosaic.
    const PClip mosaic = s.evaluateClip(&vars);
    std::vector<std::string> wrote;

    const std::string scriptPath = (dir / "demo.pxs").string();
    {
        OutputFile out(scriptPath);
        out.write(kDemoScript, std::strlen(kDemoScript));
        out.finish();
    }
    wrote.push_back(scriptPath + "  the demo script");

    const std::string videoPath = (dir / "demo.y4m").string();
    PipelineSettings settings;
    settings.threads = threads;
    const PipelineResult r = writeVideo(s, mosaic, videoPath, settings);
    const VideoInfo& vi = mosaic->GetVideoInfo();
    wrote.push_back(videoPath + "  YUV4MPEG2, " + std::to_string(vi.width) + "x" + std::to_string(vi.height) + ", " +
                    std::to_string(r.frames) + " frames: the source, the edges (top), motion and the result (bottom)");

    // Pictures before and after the scene cut, and two of the masks alone.
    struct Picture {
        // Null means the mosaic itself, otherwise the name of a variable in the demo script.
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
    for (const Picture& p : pictures) {
        PClip clip = mosaic;
        if (p.variable) {
            auto it = vars.variables.find(p.variable);
            if (it == vars.variables.end() || !it->second.IsClip())
                throw HostError(std::string("the demo script has no clip named ") + p.variable);
            clip = it->second.AsClip();
        }
        const PVideoFrame frame = singleFrame(s, clip, p.frame);
        const std::string path = (dir / p.file).string();
        writePng(path, clip->GetVideoInfo(), *frame, p.view);
        wrote.push_back(path + "  " + p.what);
    }
    std::printf("pellix demo wrote:\n");
    for (const std::string& line : wrote) std::printf("  %s\n", line.c_str());
    std::printf("Try: %s run %s | ffplay -   (or open the PNGs)\n", o.program.c_str(), scriptPath.c_str());
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

// The module is not loaded: --version must answer even when the module is missing or broken.
int printVersion(const Options& o) {
    const std::string module = o.plugin.empty() ? defaultModulePath() : o.plugin;
    const bool readable = ::access(module.c_str(), R_OK) == 0;
    std::printf("pellix %s\nmodule: %s%s\n", PELLIX_VERSION, module.c_str(), readable ? "" : " (not found)");
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

int dispatch(const Options& o) {
    const int threads = o.threads > 0 ? o.threads : defaultThreads();
    Session session(o, threads);
    // functions and demo return before loadScript, which would read positional[0]: functions has
    // none, and for demo it is the output directory. The last line can stand for snapshot because
    // findCommand has already refused unknown names.
    if (o.command == "functions") return commandFunctions(session);
    if (o.command == "demo") return commandDemo(session, o, threads);
    session.loadScript(o);
    if (o.command == "eval") return commandEval(session);
    if (o.command == "run") return commandRun(session, o, threads);
    return commandSnapshot(session, o);
}

}  // namespace

int runCli(int argc, char** argv) {
    // A closed pipe must come back as a failed write that we report, not kill us silently.
    std::signal(SIGPIPE, SIG_IGN);
    // Declared outside the try block so that the handlers can read the command. When parseOptions
    // itself throws, nothing has been assigned yet, and the general usage line is printed.
    Options o;
    try {
        o = parseOptions(argc, argv);
        if (o.version) return printVersion(o);
        if (o.command.empty()) {
            // Help that was asked for goes to standard output with status 0; a missing command
            // puts the same text on standard error with status 2, so a pipe behind it receives
            // nothing.
            if (!o.help) std::fputs("usage: pellix COMMAND [options]\n\n", stderr);
            printGeneralHelp(o.help ? stdout : stderr);
            return o.help ? 0 : 2;
        }
        const CommandHelp* command = findCommand(o.command);
        if (!command) throw UsageError("unknown command '" + o.command + "'");
        if (o.help) {
            std::printf("usage: %s\n\n%s\n%s", command->usage, command->text, kCommonHelp);
            return 0;
        }
        // Comes after the help branch, so that "pellix run --help" works without a script.
        checkAllowed(o);
        return dispatch(o);
    } catch (const UsageError& e) {
        // UsageError derives from HostError, so its handler has to stand first; otherwise mistakes
        // on the command line would end with status 1 and no usage line.
        std::fprintf(stderr, "pellix: %s\n", e.what());
        const CommandHelp* command = findCommand(o.command);
        std::fprintf(stderr, "usage: %s\n(see 'pellix %s--help')\n", command ? command->usage : "pellix COMMAND ...",
                     command ? (std::string(command->name) + " ").c_str() : "");
        return 2;
    } catch (const HostError& e) {
        std::fprintf(stderr, "pellix: %s\n", e.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "pellix: out of memory\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pellix: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "pellix: failed with an unknown error\n");
    }
    return 1;
}

}  // namespace PellixHost
