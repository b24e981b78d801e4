// The commands the tips of the day and the help pages quote (“…”) are the program's own: each quoted text is the
// caption of something the windows show as they are built in code (a menu item, a tool button and its hint, an
// outlook page or button, a dialog's button, check box or radio button, a label), as the control tables name them.
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include "KvTestSupport.h"

namespace {

QString Read(const QString& path) { return QString::fromStdString(kvtest::ReadFile(path.toStdString())); }

QString Source(const QString& relative) { return QString::fromStdString(kvtest::SourceDir()) + '/' + relative; }

// The texts of a line of code's string literals.
QStringList Literals(const QString& line)
{
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    QStringList texts;
    for (const auto& match : literal.globalMatch(line)) texts << match.captured(1);
    return texts;
}

// Every caption the windows are built with: the literals of the calls and table rows that make controls, menus
// and tool buttons, in the program's folders.
QSet<QString> ProgramCaptions()
{
    static const QRegularExpression builds(QStringLiteral(
        R"(AddMenuItem|AddToolButton|AddPageButton|AddButton|AddControl<|Add<|KvPut<|SetCaption|SetHint|AddItem|page\(|Items\(\)\.Add|\{"[^"]+", (?:"|\[this\]|-?\d+, &T))"));
    QSet<QString> captions;
    for (const char* folder : {"app", "controls", "skin"}) {
        QDirIterator it(Source(folder), {"*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QStringList lines = Read(it.next()).split('\n');
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (!builds.match(lines[i]).hasMatch()) continue;
                // A row or call may carry its caption on the next line.
                const QString code = lines[i] + (i + 1 < lines.size() ? lines[i + 1] : QString());
                for (const QString& text : Literals(code)) captions.insert(text);
            }
        }
    }
    return captions;
}

// The quoted texts of the tips and help pages, each with where it stands.
std::vector<std::pair<QString, QString>> QuotedCommands()
{
    std::vector<std::pair<QString, QString>> quoted;
    static const QRegularExpression quote(QStringLiteral("“([^”]+)”"));
    auto add = [&quoted](const QString& where, const QString& text) {
        for (const auto& match : quote.globalMatch(text)) quoted.emplace_back(where, match.captured(1));
    };
    add("tips.sql", Read(Source("resources/db/tips.sql")));
    QDirIterator it(Source("resources/help"), {"*.htm"}, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        add(QFileInfo(path).fileName(), Read(path));
    }
    return quoted;
}

TEST(ProgramCommands, EveryCommandATipOrHelpPageQuotesIsOneTheProgramShows)
{
    const QSet<QString> captions = ProgramCaptions();
    // The collection finds the main window's menus, tool bar and outlook, the pages' tool bars and the dialogs.
    for (const char* known : {"系统锁定", "邮箱配置", "业务跟单查询", "信息管家婆", "发送邮件", "上缴所有未缴账务",
                              "保存为草稿", "收藏全部", "接收完成删除服务器上的邮件", "私聊", "编码生成", "确定"})
        ASSERT_TRUE(captions.contains(QString::fromUtf8(known))) << known;
    const auto quoted = QuotedCommands();
    ASSERT_GT(quoted.size(), 40u);
    for (const auto& [where, command] : quoted)
        EXPECT_TRUE(captions.contains(command)) << where.toStdString() << " quotes “" << command.toStdString()
                                                << "”, which the program does not show";
}

// The tips as the table ships them.
TEST(ProgramCommands, TheTipsNameNoCommandTheProgramLacks)
{
    const QString tips = Read(Source("resources/db/tips.sql"));
    for (const char* gone : {"写邮件”", "业务跟进", "全部上交", "导入飞信好友", "数据备份", "数据压缩", "查找框", "自动分成"})
        EXPECT_FALSE(tips.contains(QString::fromUtf8(gone))) << gone;
}

} // namespace
