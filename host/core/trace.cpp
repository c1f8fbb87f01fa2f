/*
 * Receives the module's diagnostic messages, hands them to an observer if one is set and prints
 * new ones when showing is on, all under one lock.
 */
#include "host/core/trace.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace PellixHost {

namespace {

struct TraceState {
    std::mutex lock;
    bool show = false;
    std::set<std::string> seen;
    std::function<void(int, const std::string&)> observer;
};

TraceState& state() {
    static TraceState s;
    return s;
}

}  // namespace

void showTrace(bool show) {
    std::lock_guard<std::mutex> guard(state().lock);
    state().show = show;
}

void observeTrace(std::function<void(int level, const std::string& text)> observer) {
    std::lock_guard<std::mutex> guard(state().lock);
    state().observer = std::move(observer);
}

}  // namespace PellixHost

extern "C" void pellix_trace_sink(int level, const char* text) {
    using PellixHost::state;
    const std::string message = text ? text : "";
    std::lock_guard<std::mutex> guard(state().lock);
    // The observer runs with the lock held, so it must not call showTrace, observeTrace or the
    // sink.
    if (state().observer) state().observer(level, message);
    // Messages are marked as seen only while showing is on, so one that came earlier can still
    // print.
    if (state().show && state().seen.insert(message).second) std::fprintf(stderr, "%s\n", message.c_str());
}
