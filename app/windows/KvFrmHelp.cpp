/*
 * Shows the topics of a help file in one shared window whose browser fetches every page through a
 * custom scheme. ShowTopic opens the file, makes the window on first use and passes it the file
 * and topic. Open stores them and navigates, and the scheme handler answers each browser request
 * by reading that path from the window's current file.
 */
#include "KvFrmHelp.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

#include "KvHelpFile.h"
#include "KvSkinWebBrowser.h"
#include "WebEngineSide.h"

namespace {

// Becomes nullptr by itself when the window is freed, so the handler and ShowTopic never reach a
// destroyed window.
QPointer<TFrmHelp> helpWindow;

// The browser control of the help window, on the help profile.
class THelpBrowser : public TKvWebBrowser {
public:
    explicit THelpBrowser(TComponent* owner)
        : TKvWebBrowser(owner, [](TComponent* o) {
              auto* browser = new TEmbeddedWB(o);
              browser->SetProfileKind(wpHelp);
              return browser;
          })
    {
    }
};

// Serves "kvhelp://help/<path>" from the help window's open file; the path's percent escapes stand for bytes.
void InstallSchemeHandler()
{
    // With no window or no such object the handler returns false and leaves bytes untouched.
    WebEngineModule().ServeScheme(wpHelp, kHelpScheme, [](const QByteArray& path, QByteArray& bytes) {
        const std::optional<std::string> object = helpWindow ? helpWindow->ReadObject(path.toStdString()) : std::nullopt;
        if (!object)
            return false;
        bytes = QByteArray::fromStdString(*object);
        return true;
    });
}

} // namespace

TFrmHelp::TFrmHelp(TComponent* owner) : TFormBase1(owner)
{
    SetName(QStringLiteral("FrmHelp"));
    SetCaption(QStringLiteral("帮助"));
    SetClientSize(760, 560);
    Position = poScreenCenter;
    InstallSchemeHandler();
    Browser1 = new THelpBrowser(this);
    Browser1->SetName(QStringLiteral("Browser1"));
    Browser1->SetAlign(alClient);
    Browser1->SetParent(this);
}

TFrmHelp::~TFrmHelp() = default;

TFrmHelp* TFrmHelp::Instance() { return helpWindow; }

QString TFrmHelp::TopicUrl(const std::string& topic)
{
    // Bytes other than letters, digits and "/.-_~" are percent-encoded: the topic "a b.htm"
    // becomes "<scheme>://help/a%20b.htm".
    return QLatin1String(kHelpScheme) + QStringLiteral("://help/") +
           QString::fromLatin1(QByteArray::fromStdString(topic).toPercentEncoding("/.-_~"));
}

void TFrmHelp::ShowTopic(const QString& file, const std::string& topic)
{
    // The file is opened before any window is made, so a file that fails never creates the window.
    auto help = std::make_unique<TKvHelpFile>(file.toStdString());
    if (!help->IsOpen()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
        return;
    }
    if (!helpWindow)
        helpWindow = Create<TFrmHelp>(Application);
    helpWindow->Open(file, std::move(help), topic);
}

std::optional<std::string> TFrmHelp::ReadObject(const std::string& path) const
{
    return help_ ? help_->Read(path) : std::nullopt;
}

void TFrmHelp::Open(const QString& file, std::unique_ptr<TKvHelpFile> help, const std::string& topic)
{
    file_ = file;
    // The file is stored before navigating so the browser's first request already finds it; this
    // frees the previous file object.
    help_ = std::move(help);
    topic_ = topic;
    Show();
    // Also above a modal window that asked for help (F1 in the lead search): it takes input at once.
    BringToFront();
    Browser1->Navigate(TopicUrl(topic));
}
