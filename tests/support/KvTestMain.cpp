// Test main: headless Qt, the browser engine allowed to run as root, the application the tests asked for, then
// every test, the units that hold windows ended while the application stands, and the application ended.
#include <cstdlib>
#include <string>
#include <gtest/gtest.h>

#include "KvTestApplication.h"
#include "KvTestSupport.h"

#ifdef KV_SANITIZER_FILES
// The sanitizer build: what the system libraries do on their own, named in the suppression files beside this one,
// is not reported; undefined behaviour is reported with its stack. The browser engine's Chromium frees some of its
// objects with a size other than the one they were made with, inside the library, and AddressSanitizer cannot
// leave out one library's deletes: that check is off. The test programs read these defaults; the programs they
// start (the program itself, a test rerun under Xvfb) get them through the environment.
#define KV_ASAN_OPTIONS "new_delete_type_mismatch=0"
#define KV_LSAN_OPTIONS "suppressions=" KV_SANITIZER_FILES "/lsan.supp:print_suppressions=0"
#define KV_UBSAN_OPTIONS "print_stacktrace=1:suppressions=" KV_SANITIZER_FILES "/ubsan.supp"
extern "C" const char* __asan_default_options() { return KV_ASAN_OPTIONS; }
extern "C" const char* __lsan_default_options() { return KV_LSAN_OPTIONS; }
extern "C" const char* __ubsan_default_options() { return KV_UBSAN_OPTIONS; }
#endif

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    // The program's font names as resources/fontconfig maps them, as the program itself runs (and the programs the
    // tests start with it), whatever the machine's /etc/fonts holds.
    const std::string fonts = kvtest::SourceDir() + "/resources/fontconfig";
    setenv("FONTCONFIG_PATH", fonts.c_str(), 1);
    setenv("FONTCONFIG_FILE", (fonts + "/quillmate.conf").c_str(), 1);
#ifdef KV_SANITIZER_FILES
    setenv("ASAN_OPTIONS", KV_ASAN_OPTIONS, 0);
    setenv("LSAN_OPTIONS", KV_LSAN_OPTIONS, 0);
    setenv("UBSAN_OPTIONS", KV_UBSAN_OPTIONS, 0);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the cases needs no application.
    if (!::testing::GTEST_FLAG(list_tests))
        kvtest::StartApplication();
    const int result = RUN_ALL_TESTS();
    kvtest::EndUnits();
    kvtest::EndApplication();
    return result;
}
