// The routines of the common unit in the mail windows: the one compose window of the program, on account 0, in
// HTML mode, addressed to a recipient; background music chosen by the user, played or said to be unplayable; the
// editor windows' reading of their editor's page.
#include "KvCurFuncLibsMail.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "KvConfig.h"
#include "KvCurFuncLibsForms.h"
#include "KvDataModule.h"
#include "KvEdits.h"
#include "KvFrmWriteMail.h"
#include "KvHtmlEditor.h"
#include "KvSkinCombobox.h"
#include "KvMsgDlgs.h"
#include "KvTextRoutines.h"
#include "MusicPlayer.h"

namespace {

void OpenComposeWindow(const QString& recipient)
{
    TKvMailConfig* account = KvDModule ? KvDModule->ProgConfig()->GetMailConfig(0) : nullptr;
    if (!account)
        return;
    TFrmWriteMail* window = FrmWriteMail ? FrmWriteMail : Create<TFrmWriteMail>(Application);
    window->Account = account;
    // Written from here, the mail belongs to no mail page: its sends must not reach one that may be gone.
    window->MailPage = nullptr;
    // The sender list of an open window keeps its entries; the address joins it only when it lacks it.
    const QString sender = QString::fromStdString(account->EmailAddress());
    TStringList& senders = window->KvSkinCombobox1->Items();
    int index = senders.IndexOf(sender);
    if (index < 0)
        index = senders.Add(sender);
    window->KvSkinCombobox1->SetItemIndex(index);
    window->EdtSEndTo->SetText(recipient);
    // HTML mode, the editor filling its place without a frame; a window in HTML mode keeps what its editor holds.
    if (!window->HtmlShown())
        window->SwitchToHtml();
    window->KvHtmlEditor1->SetShowFrame(false);
    window->KvHtmlEditor1->SetAlign(alClient);
    window->Show();
    // Also from a modal window (the about box's link): it takes input at once.
    window->BringToFront();
}

} // namespace

void KvCurFuncLibs::RegisterComposeWindow() { RegisterComposeOpener(OpenComposeWindow); }

namespace KvCurFuncLibs {

void PlayChosenMusic(TMusicPlayer& player, const QString& file, QObject* context)
{
    auto told = std::make_shared<bool>(false);
    QPointer<QObject> window(context);
    player.OnStatusChange = [&player, file, told, window](TMusicPlayer::TStatus status) {
        if (status != TMusicPlayer::TStatus::Unplayable || *told || player.FileName() != file || !window)
            return;
        *told = true;
        // Told after the player's own signal has returned.
        QTimer::singleShot(0, window, [file] {
            MsgBox(QStringLiteral("本机不能播放所选的背景音乐“") + QFileInfo(file).fileName() +
                       QStringLiteral("”：没有能播放这种文件的解码器，或者文件已经损坏。音乐仍会保存在其中。"),
                   QStringLiteral("消息"), mtInformation, {mbOK});
        });
    };
    player.Play(file);
}

bool ReadEditorPage(TKvHtmlEditor& editor, const QString& content, const QString& refused, QWidget* owner,
                    QString& html, QString* text)
{
    // What was typed before the page was ready goes in once it is; read before, the page lacks it.
    if (const TKVEmWeb* browser = editor.GetEmbeddedWB(); browser && browser->HoldsTypedText()) {
        ShowErrorBox(QStringLiteral("刚才输入的") + content + QStringLiteral("还没有放入编辑器，") + refused +
                         QStringLiteral("请稍候再试。"),
                     owner);
        return false;
    }
    QString problem;
    const QString page = editor.GetHtml();
    QString body;
    if (page == TKvHtmlEditor::kNoPage) {
        problem = QStringLiteral("编辑器中的") + content + QStringLiteral("尚未载入完成，");
    } else if (page == TKvHtmlEditor::kUnreadable) {
        problem = QStringLiteral("无法读取编辑器中的") + content + QStringLiteral("，");
    } else if (text) {
        try {
            body = editor.GetEmbeddedWB()->GetBodyText();
        } catch (const std::exception& e) {
            problem = QStringLiteral("无法读取编辑器中的") + content + QStringLiteral("（") + QString::fromUtf8(e.what()) +
                      QStringLiteral("），");
        }
    }
    if (!problem.isEmpty()) {
        ShowErrorBox(problem + refused, owner);
        return false;
    }
    html = page;
    if (text)
        *text = body;
    return true;
}

bool EditorTakesCommands(TKvHtmlEditor& editor, const QString& content, const QString& refused, QWidget* owner)
{
    TKVEmWeb* page = editor.GetEmbeddedWB();
    const TWebPageState state = page ? page->EditorState() : editor.Browser()->PageState();
    if (state == wpsReady && editor.Browser()->Document())
        return true;
    const QString problem = state == wpsNotAnswering || state == wpsGone
                                ? QStringLiteral("无法读取编辑器中的") + content + QStringLiteral("，")
                                : QStringLiteral("编辑器中的") + content + QStringLiteral("尚未载入完成，");
    ShowErrorBox(problem + refused, owner);
    return false;
}

QString EditorFontName(TKvHtmlEditor& editor)
{
    const QString name = editor.GetFontName();
    if (TKvHtmlEditor::IsPlaceholder(name))
        return {};
    if (!name.startsWith(QLatin1Char('"')))
        return name;
    return QString::fromStdString(kv::TextAfter(name.toStdString(), "\"", "\""));
}

}  // namespace KvCurFuncLibs
