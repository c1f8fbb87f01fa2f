#include "filters/lut/table_cache.h"

#include <cstring>
#include <list>
#include <mutex>
#include <vector>

namespace Pellix {

namespace {

// 32 two-input tables are 2 MB.
constexpr size_t kMaxTables = 32;

struct Kept {
    std::string text;
    std::vector<uint8_t> table;
};

// Creation is the only time the cache is used, never while frames are made; the lock is what
// makes creation on several threads at once safe.
std::mutex lock;
std::list<Kept> kept;  // most recently used first

}  // namespace

bool findTable(const std::string& text, size_t size, uint8_t* table) {
    std::lock_guard<std::mutex> guard(lock);
    for (auto it = kept.begin(); it != kept.end(); ++it)
        if (it->table.size() == size && it->text == text) {
            std::memcpy(table, it->table.data(), size);
            kept.splice(kept.begin(), kept, it);
            return true;
        }
    return false;
}

void keepTable(const std::string& text, size_t size, const uint8_t* table) {
    std::lock_guard<std::mutex> guard(lock);
    kept.push_front(Kept{text, std::vector<uint8_t>(table, table + size)});
    if (kept.size() > kMaxTables) kept.pop_back();
}

}  // namespace Pellix
