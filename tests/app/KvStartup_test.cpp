#include "KvConfig.h"
#include "KvTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

// The program started from a program folder of its own runs its start-up and ends writing its settings.
TEST(Startup, ProgramRunsFromItsFolderAndWritesTheSettings)
{
    kvtest::TempDir dir;
    for (const char* name : {"KvQuillmate", "libGlyphkey.so", "libKvDbEngine.so", "KvUseData.DB"})
        fs::copy_file(kvtest::ProgramDir() + "/" + name, dir.File(name));
    int rc = std::system(("cd " + dir.Path() + " && QT_QPA_PLATFORM=offscreen ./KvQuillmate >/dev/null 2>&1").c_str());
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(fs::is_directory(dir.File("Mails")));
    ASSERT_TRUE(fs::exists(dir.File("Config.Data")));
    TKvProgConfig config(dir.File("Config.Data"));
    EXPECT_TRUE(config.LoadError().empty());
    EXPECT_EQ(config.MailPath(), dir.File("Mails/"));
}
