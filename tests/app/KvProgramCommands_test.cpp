// The commands the tips of the day and the help pages quote (“…”) are the program's own: each quoted text is a
// caption the running windows show, collected from the windows as app/main.cpp registers them, made offscreen: the
// main window's menus, tool bar and outlook, every page with its tool bars, buttons, boxes and pop-up menus, and the
// dialogs and editors the pages open, with their buttons, check boxes and menus.
#include "KvProgramPagesTest.h"
#include "KvTestWaits.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>

#include "FrameEmail.h"
#include "FrameFetion.h"
#include "FrameRz.h"
#include "FrameZW.h"
#include "FrmAddModContact.h"
#include "FrmMain.h"
#include "KvBaseFrame.h"
#include "KvComponent.h"
#include "KvCurFuncLibsForms.h"
#include "KvCurFuncLibsMail.h"
#include "KvFrameBar.h"
#include "KvFrmAbout.h"
#include "KvFrmAddGdInfo.h"
#include "KvFrmAddPop3s.h"
#include "KvFrmAdvanceMailCfg.h"
#include "KvFrmImportFromFetion.h"
#include "KvFrmInsertTable.h"
#include "KvFrmLock.h"
#include "KvFrmMailConfig.h"
#include "KvFrmSetSeriNum.h"
#include "KvFrmSjSx.h"
#include "KvFrmTip.h"
#include "KvFrmWriteMail.h"
#include "KvFrmWriteWorkLog.h"
#include "KvPageClasses.h"
#include "KvToolBar.h"
#include "Menus.h"

namespace {

QString Read(const QString& path) { return QString::fromStdString(kvtest::ReadFile(path.toStdString())); }

QString Source(const QString& relative) { return QString::fromStdString(kvtest::SourceDir()) + '/' + relative; }

void AddMenu(const TMenuItem* item, QSet<QString>& captions)
{
    captions.insert(item->Caption());
    for (int i = 0; i < item->Count(); ++i)
        AddMenu(item->Items(i), captions);
}

void AddMenu(const TKvMenuItem* item, QSet<QString>& captions)
{
    captions.insert(item->Caption());
    for (int i = 0; i < item->GetCount(); ++i)
        AddMenu(item->GetItem(i), captions);
}

// The captions and hints of a window's components and of the components they own: controls, tool buttons, menus.
void AddCaptions(const TComponent* owner, QSet<QString>& captions)
{
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        const TComponent* component = owner->Components(i);
        if (const auto* control = dynamic_cast<const TControl*>(component)) {
            captions.insert(control->Caption());
            captions.insert(control->Hint());
        }
        if (const auto* bar = dynamic_cast<const TKvToolBar*>(component)) {
            for (int b = 0; b < const_cast<TKvToolBar*>(bar)->Buttons().Count(); ++b) {
                const TKvToolButton* button = const_cast<TKvToolBar*>(bar)->Buttons().GetItem(b);
                captions.insert(button->Caption());
                captions.insert(button->Hint());
            }
        }
        if (const auto* menu = dynamic_cast<const TMainMenu*>(component))
            AddMenu(menu->Items(), captions);
        if (const auto* menu = dynamic_cast<const TKvMenu*>(component))
            AddMenu(menu->Items(), captions);
        AddCaptions(component, captions);
    }
}

template <class Form>
void AddDialog(QSet<QString>& captions)
{
    std::unique_ptr<Form> form(Create<Form>(nullptr));
    captions.insert(form->Caption());
    AddCaptions(form.get(), captions);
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

class ProgramCommands : public kvtest::ProgramPages {
protected:
    // What the running windows show: the main window with every page open, then each dialog and editor.
    QSet<QString> RunningCaptions()
    {
        QSet<QString> captions;
        auto* main = Create<TFormMain>(Application);
        Application->SetMainForm(main);
        main->Show();
        for (const char* page : {"人脉管理", "邮件管理", "飞信", "商机资料", "业务跟随", "客户反馈", "跟单查询",
                                 "反馈查询", "工作日志", "账务管理"}) {
            bool created = false;
            EXPECT_NE(KvCurFuncLibs::ShowModuleFrame(QString::fromUtf8(page), main->KvFormClient2, main->KvFrameBar1,
                                                     created),
                      nullptr)
                << page;
        }
        EXPECT_TRUE(kvtest::PassPostedEvents());
        // The Fetion page as it reads once signed in.
        for (int i = 0; i < main->KvFrameBar1->GetFrameCount(); ++i)
            if (auto* fetion = dynamic_cast<TFetionFrame*>(main->KvFrameBar1->GetFrame(i))) {
                AddCaptions(fetion, captions);
                fetion->KvFetion1Loged(*fetion->KvFetion1);
            }
        AddCaptions(main, captions);
        AddDialog<TFrmAddContact>(captions);
        AddDialog<TFrmGDInfo>(captions);
        AddDialog<TFormMailConfig>(captions);
        AddDialog<TFrmAdvanceMailCfg>(captions);
        AddDialog<TFrmAddPop3Server>(captions);
        AddDialog<TFrmTableProp>(captions);
        AddDialog<TFrmWriteMail>(captions);
        AddDialog<TFrmWorkLog>(captions);
        AddDialog<TFormSjSx>(captions);
        AddDialog<TFrmTip>(captions);
        AddDialog<TFrmAbout>(captions);
        AddDialog<TFormLock>(captions);
        AddDialog<TFrmImportFetion>(captions);
        AddDialog<TFormSetSeriNum>(captions);
        main->Close();
        captions.remove(QString());
        return captions;
    }
};

TEST_F(ProgramCommands, EveryCommandATipOrHelpPageQuotesIsOneTheRunningWindowsShow)
{
    const QSet<QString> captions = RunningCaptions();
    // The collection reaches the main window's menus, tool bar and outlook, the pages and the dialogs.
    for (const char* known : {"系统锁定", "邮箱配置", "业务跟单查询", "信息管家婆", "上缴所有未缴账务", "保存为草稿",
                              "收藏全部", "接收完成删除服务器上的邮件", "私聊", "登出", "编码生成", "确定",
                              "总是在启动时显示本提示"})
        ASSERT_TRUE(captions.contains(QString::fromUtf8(known))) << known;
    const auto quoted = QuotedCommands();
    ASSERT_GT(quoted.size(), 40u);
    for (const auto& [where, command] : quoted)
        EXPECT_TRUE(captions.contains(command)) << where.toStdString() << " quotes “" << command.toStdString()
                                                << "”, which the program does not show";
}

// The tips as the table ships them name none of the commands and features the program never had.
TEST(ProgramTips, NameNoCommandTheProgramLacks)
{
    const QString tips = Read(Source("resources/db/tips.sql"));
    for (const char* gone : {"写邮件”", "业务跟进", "全部上交", "导入飞信好友", "数据备份", "数据压缩", "查找框", "自动分成"})
        EXPECT_FALSE(tips.contains(QString::fromUtf8(gone))) << gone;
}

} // namespace
