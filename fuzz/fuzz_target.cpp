/*
 * Forwards a host environment to the entry point linked into the target.
 */
#include "fuzz/fuzz_target.h"

extern "C" const char* PX_STDCALL AvisynthPluginInit2(IScriptEnvironment* env);

namespace PellixFuzz {

void registerModule(PellixHost::Environment& env) { AvisynthPluginInit2(&env); }

}  // namespace PellixFuzz
