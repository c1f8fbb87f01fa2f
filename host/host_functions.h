// The host's own script functions (Y4MSource, TestClip, BlankClip, StackHorizontal,
// StackVertical) and the registry that shares source clips between the graphs of the workers.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host/environment.h"
#include "host/file_identity.h"
#include "host/y4m.h"

namespace PellixHost {

// Every worker evaluates the script into a graph of its own, but a source named twice (by two
// graphs, or twice in one script) is one clip: a file is opened once and standard input read
// once. Filters are never shared, sources always are.
class SourceRegistry {
public:
    explicit SourceRegistry(size_t cacheFrames) : cacheFrames_(cacheFrames) {}

    // The clip made for `key`, made now by `make` if it is the first time.
    PClip shared(const std::string& key, const std::function<PClip()>& make);
    PClip y4m(const std::string& path);
    size_t cacheFrames() const { return cacheFrames_; }

    // Streams (pipes) among the sources: their length is known only at their end.
    bool hasStreams();
    // Reads every stream ahead to frame n; false when one of them ends before it.
    bool streamsHave(int n);
    // Why a run from frame `start` got no frame: the first stream that ended before it.
    std::string describeStreamEnd(int start);
    // The output no longer needs frames before n.
    void setLowWater(int n);

    // Standard input is read by `user` (the script): a source reading it too is refused.
    void claimStandardInput(const std::string& user);
    // The regular files the sources read, with a name for messages ("Y4MSource: 'a.y4m'").
    std::vector<std::pair<FileIdentity, std::string>> inputFiles();
    // Adds one (once) for a source opened through shared().
    void addInputFile(const std::string& path, const std::string& name);

private:
    std::mutex lock_;
    size_t cacheFrames_;
    std::string stdinUser_;
    std::vector<std::pair<FileIdentity, std::string>> inputFiles_;
    std::map<std::string, PClip> clips_;
    std::vector<Y4MStreamClip*> streams_;  // owned through clips_
};

void registerHostFunctions(Environment& env, SourceRegistry& registry);

}  // namespace PellixHost
