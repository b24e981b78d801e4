// The help file as the build compiles it: every topic of the page captions is stored in it, every link between its
// pages leads to a stored page, and a file that is no help file is not read.
#include "KvCurFuncLibs.h"
#include "KvHelpFile.h"
#include "KvTestSupport.h"

#include <QRegularExpression>
#include <QString>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

class HelpFile : public ::testing::Test {
protected:
    // Each test gets its own reader, opened on the help file that sits next to the program under
    // the name KvCurFuncLibs gives.
    TKvHelpFile help{kvtest::ProgramDir() + "/" + KvCurFuncLibs::kHelpFile};
};

// The list starts with an empty caption, so the topic HelpTopic gives for no caption must name a
// stored page as well.
const char* const kCaptions[] = {"", "人脉管理", "邮件管理", "飞信", "商机搜索", "商机资料", "业务跟随", "客户反馈",
                                 "跟单查询", "工作日志", "账务管理", "反馈查询"};

} // namespace

TEST_F(HelpFile, EveryTopicOfThePageCaptionsIsStored)
{
    ASSERT_TRUE(help.IsOpen());
    for (const char* caption : kCaptions) {
        const std::string topic = KvCurFuncLibs::HelpTopic(QString::fromUtf8(caption));
        const auto page = help.Read(topic);
        ASSERT_TRUE(page.has_value()) << caption;
        EXPECT_NE(page->find("<title>"), std::string::npos) << caption;
    }
    // The literal is split in two because a hex escape takes every hex digit after it, and the 'a'
    // must stay a character of its own.
    EXPECT_NE(help.Read("i\xA7" "a.htm")->find("客户反馈"), std::string::npos);
    EXPECT_FALSE(help.Read("foo").has_value());
}

TEST_F(HelpFile, EveryLinkLeadsToAStoredPage)
{
    ASSERT_TRUE(help.IsOpen());
    int links = 0;
    for (const std::string& path : help.Objects()) {
        // Only pages are searched for links; pictures and other stored objects are skipped.
        if (path.size() < 4 || path.substr(path.size() - 4) != ".htm")
            continue;
        const QString page = QString::fromStdString(*help.Read(path));
        // Links that hold only a fragment, or whose path ends at a '#', are left out, since the
        // pattern wants at least one character that is neither a quote nor '#'.
        QRegularExpressionMatchIterator it = QRegularExpression(R"re(href="([^"#]+)")re").globalMatch(page);
        while (it.hasNext()) {
            const QByteArray target = QByteArray::fromPercentEncoding(it.next().captured(1).toLatin1());
            EXPECT_TRUE(help.Read(target.toStdString()).has_value()) << path << " -> " << target.toStdString();
            ++links;
        }
    }
    // The count guards against a pattern that matches nothing, which would pass every page with no
    // check made.
    EXPECT_GT(links, 20);
}

TEST(HelpFileOpen, AFileThatIsNoHelpFileIsNotRead)
{
    kvtest::TempDir dir;
    kvtest::WriteFile(dir.File("x.chm"), "not a help file");
    EXPECT_FALSE(TKvHelpFile(dir.File("x.chm")).IsOpen());
    EXPECT_FALSE(TKvHelpFile(dir.File("missing.chm")).IsOpen());
    // Reading from a reader that never opened gives no page, whatever the path.
    EXPECT_FALSE(TKvHelpFile(dir.File("x.chm")).Read("/a.htm").has_value());
}
