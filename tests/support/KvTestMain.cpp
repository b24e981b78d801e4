// Test main: headless Qt, the browser engine allowed to run as root, then every test.
#include <cstdlib>
#include <gtest/gtest.h>

#ifdef KV_LSAN_SUPPRESSIONS
// The sanitizer build: leaks of the system libraries named in the suppression file are theirs, not ours, and
// undefined behaviour is reported with its stack. The test programs read these defaults; the programs they start
// (the program itself, a test rerun under Xvfb) get them through the environment.
#define KV_LSAN_OPTIONS "suppressions=" KV_LSAN_SUPPRESSIONS ":print_suppressions=0"
#define KV_UBSAN_OPTIONS "print_stacktrace=1"
extern "C" const char* __lsan_default_options() { return KV_LSAN_OPTIONS; }
extern "C" const char* __ubsan_default_options() { return KV_UBSAN_OPTIONS; }
#endif

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
#ifdef KV_LSAN_SUPPRESSIONS
    setenv("LSAN_OPTIONS", KV_LSAN_OPTIONS, 0);
    setenv("UBSAN_OPTIONS", KV_UBSAN_OPTIONS, 0);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
