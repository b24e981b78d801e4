// The main of a benchmark program whose cases need the application their helpers ask for (KvControlsTest.h,
// KvGuiTest.h): made before the first case, with the units that hold windows and then the application ended after
// the last.
#pragma once

#include <benchmark/benchmark.h>

#include "KvTestApplication.h"

#define KV_BENCHMARK_MAIN()                                                                                        \
    int main(int argc, char** argv)                                                                                \
    {                                                                                                              \
        ::benchmark::Initialize(&argc, argv);                                                                      \
        kvtest::StartApplication();                                                                                \
        ::benchmark::RunSpecifiedBenchmarks();                                                                     \
        kvtest::EndUnits();                                                                                        \
        kvtest::EndApplication();                                                                                  \
        ::benchmark::Shutdown();                                                                                   \
        return 0;                                                                                                  \
    }
