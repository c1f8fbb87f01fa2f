// Working memory for kernels that need more than their planes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Pellix {

// At least `bytes` bytes, 64-byte aligned, kept by the calling thread and reused by its next call,
// so that frames allocate nothing once the first has run. One kernel call uses it at a time: a
// kernel takes it once and calls nothing that takes it again. Not inline, so that the
// instruction-set files can call it without compiling any of it for their instruction set.
uint8_t* threadScratch(size_t bytes);

}  // namespace Pellix
