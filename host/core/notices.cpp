/*
 * Prints each distinct text once, under one lock for all threads, and prefixes module warnings
 * with the calling thread's current site.
 */
#include "host/core/notices.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace PellixHost {

namespace {
thread_local std::string warningSite;
}  // namespace

void notice(const std::string& text) {
    static std::mutex lock;
    static std::set<std::string> said;
    std::lock_guard<std::mutex> guard(lock);
    if (!said.insert(text).second) return;
    std::fprintf(stderr, "pellix: %s\n", text.c_str());
    std::fflush(stderr);
}

// Sites nest: the outer one is saved here and put back by the destructor, so they must end in
// reverse order.
WarningSite::WarningSite(std::string where) : previous_(std::move(warningSite)) { warningSite = std::move(where); }
WarningSite::~WarningSite() { warningSite = std::move(previous_); }

}  // namespace PellixHost

extern "C" void pellix_warning_sink(const char* text) {
    using PellixHost::warningSite;
    const std::string where = warningSite.empty() ? std::string() : warningSite + ": ";
    PellixHost::notice(where + "warning: " + (text ? text : ""));
}
