// How much memory a run's frames may take: the frames its workers make at once, and those waiting
// to be written.
#pragma once

#include <cstddef>
#include <string>

namespace PellixHost {

// Half of the memory this process may use: the machine's, or its control group's limit when that
// is lower (a container).
size_t defaultMemoryBudget();

// "2G", "512M", "1.5GiB", "300000000": bytes, with K, M, G or T for powers of 1024. Throws
// HostError naming the text otherwise.
size_t parseMemorySize(const std::string& text);

// "1.5 GiB", "640 MiB", for messages.
std::string describeBytes(size_t bytes);

}  // namespace PellixHost
