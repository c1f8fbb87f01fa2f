/*
 * Prints each distinct text once, remembering those printed in a set under a lock, so several
 * threads may call it.
 */
#include "host/notices.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace PellixHost {

void notice(const std::string& text) {
    static std::mutex lock;
    static std::set<std::string> said;
    std::lock_guard<std::mutex> guard(lock);
    if (!said.insert(text).second) return;
    std::fprintf(stderr, "pellix: %s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace PellixHost
