#include "framework/string_results.h"

#include <deque>
#include <mutex>

namespace Pellix {

const char* keepString(std::string text) {
    static std::mutex lock;
    static std::deque<std::string> kept;  // a deque never moves its elements
    std::lock_guard<std::mutex> guard(lock);
    kept.push_back(std::move(text));
    return kept.back().c_str();
}

}  // namespace Pellix
