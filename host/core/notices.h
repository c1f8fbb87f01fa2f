// Notes for the user on standard error: what the host did that the user did not ask for in so
// many words (a conversion, a rate it chose), and the module's warnings about a script's calls.
// Each distinct note is said once per run.
#pragma once

#include <string>

// The sink a module finds by name (kWarningSinkName) in the running program.
extern "C" __attribute__((visibility("default"))) void pellix_warning_sink(const char* text);

namespace PellixHost {

// Prints "pellix: TEXT" on standard error unless the same text was printed before.
void notice(const std::string& text);

// While one lives on a thread, the module's warnings from that thread are about the script's
// call at `where` ("masks.pxs:3:5"), and say so.
class WarningSite {
public:
    explicit WarningSite(std::string where);
    ~WarningSite();
    WarningSite(const WarningSite&) = delete;
    WarningSite& operator=(const WarningSite&) = delete;

private:
    std::string previous_;
};

}  // namespace PellixHost
