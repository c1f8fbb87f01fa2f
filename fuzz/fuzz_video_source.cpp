/*
 * Hands each libFuzzer input to the video source check through runCheck.
 */
#include "fuzz/checks/checks.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PellixFuzz::runCheck([&] { PellixFuzz::checkVideoSource(data, size); });
}
