// What the graphs of every worker share: the source clips (a file opened once, standard input
// read once), the streams among them, the files the run reads, and the frame store of every clip.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/core/file_identity.h"
#include "host/core/frame_store.h"
#include "interface/plugin_interface.h"
#include "host/core/stream_metadata.h"
#include "host/io/y4m.h"

namespace PellixHost {

// Every worker evaluates the script into a graph of its own, but a source named twice (by two
// graphs, or twice in one script) is one clip: a file is opened once and standard input read
// once. Filters are never shared, sources always are; and the frames of every clip, source or
// filter, are kept in one store for all graphs.
class SourceRegistry {
public:
    // `spareFrames`: how many frames a store may hold beyond its readers' reach (the frames in
    // flight on the workers).
    explicit SourceRegistry(size_t spareFrames) : cacheFrames_(spareFrames) {}
    // That number: about the frames in flight at once, for a source that reads ahead.
    size_t cacheFrames() const { return cacheFrames_; }

    // The clip made for `key`, made now by `make` if it is the first time.
    PClip shared(const std::string& key, const std::function<PClip()>& make);
    PClip y4m(const std::string& path);

    // The frame store of `clip`, which the script's call at `site` made: one per call for every
    // graph, and one per source wherever the script names it.
    std::shared_ptr<FrameStore> storeFor(const IClip* clip, const void* site);
    // The script's calls are gone (another script follows): their stores go too.
    void forgetSites();

    // Streams (pipes) among the sources: their length is known only at their end.
    bool hasStreams();
    // Reads every stream ahead to frame n; false when one of them ends before it.
    bool streamsHave(int n, IScriptEnvironment* env);
    // The largest frame of the streams, in bytes (0 without streams): what each frame read ahead costs.
    size_t streamFrameBytes();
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

    // The clip's source has audio (a video file): the first such is named when an output's
    // frames do not come from any of them.
    void addAudioSource(const std::shared_ptr<const AudioSource>& source);
    std::shared_ptr<const AudioSource> firstAudioSource();

private:
    std::mutex lock_;
    size_t cacheFrames_;
    std::string stdinUser_;
    std::vector<std::pair<FileIdentity, std::string>> inputFiles_;
    std::shared_ptr<const AudioSource> firstAudio_;
    std::map<std::string, PClip> clips_;
    std::map<const IClip*, std::shared_ptr<FrameStore>> sourceStores_;
    std::map<const void*, std::shared_ptr<FrameStore>> siteStores_;
    std::vector<Y4MStreamClip*> streams_;  // owned through clips_
};

}  // namespace PellixHost
