/*
 * Grows a per-thread vector with 64 spare bytes, then aligns within it.
 */
#include "framework/scratch.h"

#include <vector>

namespace Pellix {

uint8_t* threadScratch(size_t bytes) {
    thread_local std::vector<uint8_t> storage;
    if (storage.size() < bytes + 64) storage.resize(bytes + 64);
    const uintptr_t at = reinterpret_cast<uintptr_t>(storage.data());
    // Remainder 6 skips 58 bytes; the outer modulo makes remainder 0 skip none.
    return storage.data() + ((64 - at % 64) % 64);
}

}  // namespace Pellix
