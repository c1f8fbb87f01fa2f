// pellix: the runner. Loads the module, evaluates scripts, writes video or pictures.
#include "host/cli/cli.h"

int main(int argc, char** argv) { return PellixHost::runCli(argc, argv); }
