// One benchmark program for every family. Each family file registers its benchmarks from a
// static registrar; this file adds the memcpy reference and runs them.
#include <benchmark/benchmark.h>

#include "bench_support.h"

int main(int argc, char** argv) {
    PellixBench::registerMemcpyBaseline();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
