#include "host/io/video/damage_map.h"

namespace PellixHost {

void DamageMap::record(int packet, const std::string& reason) {
    const std::string said = reason.empty() ? std::string("the decoder found it damaged") : reason;
    std::lock_guard<std::mutex> guard(lock_);
    // A packet's slices may be decoded on several threads, each saying what it found in its own
    // time: the least of the reasons is the one kept, whatever the order they came in.
    const auto [it, added] = packets_.emplace(packet, said);
    if (!added && said < it->second) it->second = said;
}

std::optional<Damage> DamageMap::affecting(int packet, int start, int floor) const {
    std::lock_guard<std::mutex> guard(lock_);
    const auto own = packets_.find(packet);
    if (own != packets_.end()) return Damage{packet, true, own->second};
    const auto& packets = index_.packets();
    for (auto it = packets_.lower_bound(start); it != packets_.end() && it->first < packet; ++it) {
        const int frame = packets[static_cast<size_t>(it->first)].frame;
        if (frame < 0 || frame >= floor) return Damage{it->first, false, it->second};
    }
    return std::nullopt;
}

std::string DamageMap::describe(int n, const Damage& damage) const {
    const std::string frame = "frame " + std::to_string(n);
    if (damage.own) return frame + " is damaged (" + damage.reason + ")";
    const int from = index_.orderedByTimestamps() ? index_.packets()[static_cast<size_t>(damage.packet)].frame : -1;
    return frame + " is decoded from " + (from >= 0 ? "frame " + std::to_string(from) : std::string("a picture")) +
           ", which is damaged (" + damage.reason + ")";
}

}  // namespace PellixHost
