// One run of the runner: the module and its environment, the host's functions and shared
// sources, the script, and the graphs evaluated from it (one per worker).
#pragma once

#include <mutex>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/core/environment.h"
#include "host/core/file_identity.h"
#include "host/functions/host_functions.h"
#include "host/script/script_eval.h"
#include "host/script/script_parser.h"

namespace PellixHost {

struct SessionSettings {
    std::string modulePath;  // empty: the module beside the runner
    long cpuFlags = 0;
    int threads = 1;         // the workers that will evaluate graphs
};

class Session {
public:
    explicit Session(const SessionSettings& settings);

    void setScript(const std::string& text, const std::string& name);
    // A script file, or standard input for "-"; a UTF-8 byte-order mark at its start is skipped.
    void loadScriptFile(const std::string& path);

    // Evaluates the script into a graph of its own; one evaluation at a time, from any thread.
    Evaluation evaluate();
    // The script's clip, or an error at its last bare expression; `keep` receives the whole
    // evaluation (its variables) when given.
    PClip evaluateClip(Evaluation* keep = nullptr);

    // Throws HostError when `path` ("-": standard output) is one of the files this run reads,
    // the script included: writing it would destroy it before it is read.
    void refuseOverwritingInput(const std::string& path);
    // The files this run has read so far (the script and the sources opened), with their names.
    std::vector<std::pair<FileIdentity, std::string>> inputFiles();

    Environment& env() { return env_; }
    SourceRegistry& registry() { return registry_; }
    // The module's functions come first in env().functions(); this many of them.
    size_t moduleFunctions() const { return moduleFunctions_; }

private:
    Environment env_;
    SourceRegistry registry_;
    size_t moduleFunctions_ = 0;
    Script script_;
    std::vector<std::pair<FileIdentity, std::string>> scriptFiles_;
    std::map<const Expr*, AVSValue> sharedValues_;
    std::mutex evalLock_;
};

}  // namespace PellixHost
