/*
 * Keeps what all graphs of a run share, namely the environment, the source registry, the parsed
 * script and the values already computed, and evaluates a new graph from them on request.
 * Construction loads the module and then adds the host's functions; a script is set next, and
 * graphs are evaluated after that. Setting a script and evaluating it take the same lock, so the
 * script is not replaced in the middle of an evaluation. The identities of the files read are kept
 * as well, to be compared with the output's.
 */
#include "host/run/session.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "host/core/host_error.h"
#include "host/core/module_loader.h"
#include "host/script/script_error.h"

namespace PellixHost {

namespace {

// Pipes, terminals and FIFOs alike: everything up to the end of the input.
std::string readAll(int fd, const std::string& what) {
    std::string text;
    char buffer[65536];
    while (true) {
        const ssize_t r = ::read(fd, buffer, sizeof buffer);
        // A signal that arrives before any data is no failure, so the read is tried again.
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) throw HostError("cannot read " + what + ": " + std::strerror(errno));
        if (r == 0) return text;
        text.append(buffer, static_cast<size_t>(r));
    }
}

}  // namespace

// The registry is given the pipeline's largest window, 2 x threads, plus two: 10 for 4 threads.
Session::Session(const SessionSettings& s) : registry_(static_cast<size_t>(2 * s.threads + 2)) {
    env_.setCpuFlags(s.cpuFlags);
    loadModule(s.modulePath.empty() ? defaultModulePath() : s.modulePath, env_);
    // Counted between loading the module and adding the host's functions; taken any later, the
    // count would include those too.
    moduleFunctions_ = env_.functions().size();
    registerHostFunctions(env_, registry_);
}

void Session::setScript(const std::string& text, const std::string& name) {
    std::lock_guard<std::mutex> guard(evalLock_);
    // Parsed into a local first, so that if parsing throws, the previous script and its values
    // stay in force.
    Script script = parseScript(text, name);
    registry_.forgetSites();
    // The values are keyed by the address of an expression, and an expression of the new script
    // could reuse an old address and pick up a stale value.
    sharedValues_.clear();
    script_ = std::move(script);
}

void Session::loadScriptFile(const std::string& path) {
    std::string text;
    if (path == "-") {
        if (::isatty(STDIN_FILENO))
            throw HostError("the script is to come from standard input, which is a terminal: pipe it in, or name a file");
        // Claimed before the first read, so a second claim on the same input can be told who holds
        // it.
        registry_.claimStandardInput("the script");
        text = readAll(STDIN_FILENO, "the script from standard input");
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw HostError("cannot read the script '" + path + "': " + std::strerror(errno));
        std::stringstream contents;
        contents << in.rdbuf();
        text = contents.str();
        // Remembered for refuseOverwritingInput(); a path that yields no identity is left out.
        if (auto id = identityOfPath(path)) scriptFiles_.push_back({*id, "the script '" + path + "'"});
    }
    // Editors on some systems start UTF-8 files with a byte-order mark.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    setScript(text, path == "-" ? "standard input" : path);
}

// The module's creation callbacks are not known to be safe on several threads at once, so graphs
// are built one after another; what the first one computed (string results, and the module's
// own tables) makes the others cheap.
Evaluation Session::evaluate() {
    std::lock_guard<std::mutex> guard(evalLock_);
    SharedEvaluation shared;
    shared.registry = &registry_;
    // Every evaluation gets the same table, so values stored by the first are there for the later
    // ones.
    shared.values = &sharedValues_;
    return evaluateScript(script_, env_, shared);
}

PClip Session::evaluateClip(Evaluation* keep) {
    Evaluation e = evaluate();
    if (!e.value.IsClip())
        throw ScriptError(script_.sourceName, e.valuePos,
                          e.value.Defined()
                              ? std::string("the script's value is ") + valueKindName(e.value) + ", not a clip"
                              : "the script has no value: it needs a bare expression giving a clip");
    // Taken out before `e` is moved into `keep`, after which its value could no longer be relied
    // on.
    PClip clip = e.value.AsClip();
    if (keep) *keep = std::move(e);
    return clip;
}

// Put together anew at each call, so sources opened since the last one are included.
std::vector<std::pair<FileIdentity, std::string>> Session::inputFiles() {
    std::vector<std::pair<FileIdentity, std::string>> inputs = registry_.inputFiles();
    inputs.insert(inputs.end(), scriptFiles_.begin(), scriptFiles_.end());
    return inputs;
}

// Compares file identities, not names, so another path to the same file is caught too. Call it
// once the script is loaded and the sources are open, since it knows only the inputs recorded so
// far, and before the output is opened for writing.
void Session::refuseOverwritingInput(const std::string& path) {
    // For "-" the descriptor itself is examined, which catches a shell redirection onto an input.
    const auto output = path == "-" ? identityOfDescriptor(STDOUT_FILENO) : identityOfPath(path);
    if (!output) return;
    for (const auto& [identity, name] : inputFiles())
        if (sameRegularFile(identity, *output))
            throw HostError("the output " + (path == "-" ? std::string("(standard output)") : "'" + path + "'") +
                            " is the same file as " + name + ": writing it would destroy an input of this run");
}

}  // namespace PellixHost
