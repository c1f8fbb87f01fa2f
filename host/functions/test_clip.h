// TestClip: a synthetic, deterministic moving picture for demos, tests and benchmarks.
#pragma once

#include "interface/plugin_interface.h"

namespace PellixHost {

struct TestClipSettings {
    int width = 640;
    int height = 360;
    int length = 50;
    unsigned fpsNumerator = 25;
    unsigned fpsDenominator = 1;
    int cut = -1;  // first frame of the second scene; -1: half the length
    ColorFormat format = ColorFormat::YV12;
};

// Throws HostError for impossible settings. The clip renders each frame whenever it is asked for
// (the host's frame store keeps what will be asked for again); it is safe to use from several
// threads.
PClip makeTestClip(const TestClipSettings& settings);

}  // namespace PellixHost
