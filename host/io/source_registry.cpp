/*
 * Keeps what several graphs share, behind one mutex. A clip enters clips_ under a text key and is
 * not taken out again, so the raw pointers in streams_ and the addresses that storeFor compares
 * stay valid as long as the registry lives. claimStandardInput affects only the y4m calls that
 * come after it. setLowWater depends on storeFor, because it asks the stores made there how far
 * back their readers look.
 */
#include "host/io/source_registry.h"

#include <algorithm>

#include "host/core/host_error.h"

namespace PellixHost {

// `make` runs with the lock held, so two workers asking for one key get one clip. It must not call
// back into the registry, whose mutex is not recursive. If it throws, nothing is stored and the
// next call tries again.
PClip SourceRegistry::shared(const std::string& key, const std::function<PClip()>& make) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = clips_.find(key);
    if (it != clips_.end()) return it->second;
    PClip clip = make();
    clips_[key] = clip;
    return clip;
}

PClip SourceRegistry::y4m(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock_);
    // clips_ also holds the clips of shared(), so the prefix sets this key apart from a bare path.
    const std::string key = "Y4MSource\n" + path;
    auto it = clips_.find(key);
    if (it != clips_.end()) return it->second;
    if (path == "-" && !stdinUser_.empty())
        throw HostError("Y4MSource: standard input: " + stdinUser_ +
                        " comes from there, so the video cannot: name a file, or give the script with -e or as a file");
    Y4MOpenResult opened = openY4M(path);
    clips_[key] = opened.clip;
    if (opened.stream) streams_.push_back(opened.stream);
    if (opened.identity) inputFiles_.push_back({*opened.identity, "the input of Y4MSource(\"" + path + "\")"});
    return opened.clip;
}

std::shared_ptr<FrameStore> SourceRegistry::storeFor(const IClip* clip, const void* site) {
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& entry : clips_)
        if (entry.second.get() == clip) {
            // Keyed by the clip, not the call, so two calls naming one source share a store, and
            // forgetSites leaves it in place.
            auto& store = sourceStores_[clip];
            if (!store) store = std::make_shared<FrameStore>(cacheFrames_);
            return store;
        }
    auto& store = siteStores_[site];
    if (!store) store = std::make_shared<FrameStore>(cacheFrames_);
    return store;
}

void SourceRegistry::forgetSites() {
    std::lock_guard<std::mutex> guard(lock_);
    siteStores_.clear();
}

void SourceRegistry::claimStandardInput(const std::string& user) {
    std::lock_guard<std::mutex> guard(lock_);
    stdinUser_ = user;
}

void SourceRegistry::addInputFile(const std::string& path, const std::string& name) {
    const auto identity = identityOfPath(path);
    if (!identity) return;
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& known : inputFiles_)
        if (known.first == *identity) return;
    inputFiles_.push_back({*identity, name});
}

void SourceRegistry::addAudioSource(const std::shared_ptr<const AudioSource>& source) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!firstAudio_) firstAudio_ = source;
}

std::shared_ptr<const AudioSource> SourceRegistry::firstAudioSource() {
    std::lock_guard<std::mutex> guard(lock_);
    return firstAudio_;
}

std::vector<std::pair<FileIdentity, std::string>> SourceRegistry::inputFiles() {
    std::lock_guard<std::mutex> guard(lock_);
    return inputFiles_;
}

bool SourceRegistry::hasStreams() {
    std::lock_guard<std::mutex> guard(lock_);
    return !streams_.empty();
}

size_t SourceRegistry::streamFrameBytes() {
    std::lock_guard<std::mutex> guard(lock_);
    size_t bytes = 0;
    for (Y4MStreamClip* s : streams_) bytes = std::max(bytes, s->frameBytes());
    return bytes;
}

bool SourceRegistry::streamsHave(int n, IScriptEnvironment* env) {
    // The list is copied so that the reading ahead happens without the lock, and other workers can
    // use the registry meanwhile.
    std::vector<Y4MStreamClip*> streams;
    {
        std::lock_guard<std::mutex> guard(lock_);
        streams = streams_;
    }
    for (Y4MStreamClip* s : streams)
        if (!s->ensure(n, env)) return false;
    return true;
}

std::string SourceRegistry::describeStreamEnd(int start) {
    std::vector<Y4MStreamClip*> streams;
    {
        std::lock_guard<std::mutex> guard(lock_);
        streams = streams_;
    }
    // Frames count from 0: a stream with 10 frames read has no frame 10, so it is picked for start
    // 10 but not for start 9.
    for (Y4MStreamClip* s : streams)
        if (s->framesRead() <= start) return s->endMessage(start);
    return "the input ended before frame " + std::to_string(start);
}

void SourceRegistry::setLowWater(int n) {
    std::lock_guard<std::mutex> guard(lock_);
    for (Y4MStreamClip* s : streams_) {
        // As far back as the stream's readers look: a huge frame is held only as long as needed.
        const auto store = sourceStores_.find(s);
        const int reach = store != sourceStores_.end() ? store->second->reach() : 0;
        // A reach of 3 passes 2 as the history to keep; without a store, or with a reach of 0,
        // kHistory is passed.
        s->setLowWater(n, reach > 0 ? reach - 1 : Y4MStreamClip::kHistory);
    }
}

}  // namespace PellixHost
