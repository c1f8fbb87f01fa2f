#include "framework/string_results.h"

#include <mutex>
#include <set>

namespace Pellix {

const char* keepString(std::string text) {
    static std::mutex lock;
    // A set's elements never move, and a text asked for again (every worker evaluating the same
    // script, say) is kept once.
    static std::set<std::string> kept;
    std::lock_guard<std::mutex> guard(lock);
    return kept.insert(std::move(text)).first->c_str();
}

}  // namespace Pellix
