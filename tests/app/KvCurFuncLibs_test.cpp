#include "KvCurFuncLibs.h"

#include <gtest/gtest.h>

TEST(CurFuncLibs, InitialsComeFromTheInputCodeLibrary)
{
    EXPECT_EQ(KvCurFuncLibs::GetPyInitials("中国"), "zg");
    EXPECT_EQ(KvCurFuncLibs::GetWbInitials("中国"), "kl");
    EXPECT_EQ(KvCurFuncLibs::GetPyInitials("ABC贸易"), "ABCmy");
    EXPECT_EQ(KvCurFuncLibs::GetPyInitials(""), "");
    // A name of any length from a web page fits: the result is cut at 255 bytes.
    std::string longName;
    for (int i = 0; i < 400; ++i) longName += "国";
    EXPECT_EQ(KvCurFuncLibs::GetPyInitials(longName), std::string(255, 'g'));
}
