#include "filters/lut/table_cache.h"

#include <list>
#include <mutex>

namespace Pellix {

namespace {

// 32 tables of two 8-bit samples are 2 MB; of two 10-bit samples, 64 MB. The bytes' bound keeps
// the deep ones to a few.
constexpr size_t kMaxTables = 32;
constexpr size_t kMaxBytes = size_t(24) << 20;

struct Kept {
    std::string key;
    TableBytes table;
};

// Creation is the only time the cache is used, never while frames are made; the lock is what
// makes creation on several threads at once safe.
std::mutex lock;
std::list<Kept> kept;  // most recently used first
size_t keptBytes = 0;

}  // namespace

TableBytes findTable(const std::string& key) {
    std::lock_guard<std::mutex> guard(lock);
    for (auto it = kept.begin(); it != kept.end(); ++it)
        if (it->key == key) {
            kept.splice(kept.begin(), kept, it);
            return it->table;
        }
    return nullptr;
}

void keepTable(const std::string& key, TableBytes table) {
    if (!table) return;
    std::lock_guard<std::mutex> guard(lock);
    keptBytes += table->size();
    kept.push_front(Kept{key, std::move(table)});
    while (kept.size() > 1 && (kept.size() > kMaxTables || keptBytes > kMaxBytes)) {
        keptBytes -= kept.back().table->size();
        kept.pop_back();
    }
}

}  // namespace Pellix
