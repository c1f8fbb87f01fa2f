#include "fuzz/fuzz_target.h"

extern "C" const char* PX_STDCALL AvisynthPluginInit2(IScriptEnvironment* env);

namespace PellixFuzz {

PellixHost::Environment& moduleEnvironment() {
    static PellixHost::Environment* env = [] {
        auto* e = new PellixHost::Environment();
        AvisynthPluginInit2(e);
        return e;
    }();
    return *env;
}

}  // namespace PellixFuzz
