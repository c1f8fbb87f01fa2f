/*
 * Keeps what a stream carries outside VideoInfo and finds it again from the id stored there.
 * Registering gives the id; a lookup turns it back into a shared pointer, or null once the source
 * has let go, and the colour and audio queries then fall back to defaults. The registry holds weak
 * pointers under one lock, while each metadata object guards its frame parameters with its own.
 */
#include "host/core/stream_metadata.h"

namespace PellixHost {

std::string StreamMetadata::frameParameters(int n) {
    if (origin_) {
        const FrameOrigin o = origin_(n);
        // The source's metadata may have an origin too, so the call goes down until it reaches the
        // object that stores the text.
        return o.metadata ? o.metadata->frameParameters(o.frame) : std::string();
    }
    std::lock_guard<std::mutex> guard(lock_);
    auto it = frames_.find(n);
    return it == frames_.end() ? std::string() : it->second;
}

void StreamMetadata::setFrameParameters(int n, std::string parameters) {
    if (parameters.empty()) return;
    std::lock_guard<std::mutex> guard(lock_);
    frames_[n] = std::move(parameters);
}

void StreamMetadata::forgetBefore(int n) {
    std::lock_guard<std::mutex> guard(lock_);
    // With frames 2, 5 and 9 stored and n = 5, only 2 goes: lower_bound gives the first number not
    // below n.
    frames_.erase(frames_.begin(), frames_.lower_bound(n));
}

namespace {

struct Registry {
    std::mutex lock;
    uint32_t lastId = 0;
    std::map<uint32_t, std::weak_ptr<StreamMetadata>> entries;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

uint32_t registerStreamMetadata(const std::shared_ptr<StreamMetadata>& metadata) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Sources come and go (a fuzzer opens millions): the entries of those gone are dropped.
    for (auto it = r.entries.begin(); it != r.entries.end();) it = it->second.expired() ? r.entries.erase(it) : ++it;
    r.entries[++r.lastId] = metadata;
    return r.lastId;
}

std::shared_ptr<StreamMetadata> streamMetadata(uint32_t id) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.entries.find(id);
    return it == r.entries.end() ? nullptr : it->second.lock();
}

ColourTags colourOf(const VideoInfo& vi) {
    const std::shared_ptr<StreamMetadata> m = streamMetadata(vi.hostMetadata);
    return m ? m->colour() : ColourTags{};
}

AudioCarriage audioOf(const VideoInfo& vi) {
    const std::shared_ptr<StreamMetadata> m = streamMetadata(vi.hostMetadata);
    return m ? m->audio() : AudioCarriage{};
}

std::shared_ptr<StreamMetadata> derivedMetadata(const VideoInfo& first, const ColourTags& colour,
                                                const AudioCarriage& audio) {
    const std::shared_ptr<StreamMetadata> base = streamMetadata(first.hostMetadata);
    const AudioCarriage& had = base ? base->audio() : AudioCarriage{};
    // Audio sources compare by pointer, so two equal descriptions held separately count as
    // different.
    const bool sameAudio = had.source == audio.source && had.lostBy == audio.lostBy;
    if (sameAudio && (base ? base->colour() == colour : !colour.any())) return nullptr;
    if (!base) return std::make_shared<StreamMetadata>(std::vector<std::string>(), colour, audio);
    // The lambda holds base by shared pointer, which keeps clip 1's metadata alive although the
    // registry does not.
    return std::make_shared<StreamMetadata>(base->headerTags(), colour, audio,
                                            [base](int n) { return FrameOrigin{base, n}; });
}

AudioCarriage firstAudio(const std::vector<VideoInfo>& clips) {
    for (const VideoInfo& vi : clips) {
        AudioCarriage a = audioOf(vi);
        // Audio that was lost on the way is returned too, with its lostBy.
        if (a.source) return a;
    }
    return {};
}

}  // namespace PellixHost
