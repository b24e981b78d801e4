#include "KvFrmHelp.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QMimeDatabase>
#include <QPointer>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

#include "KvHelpFile.h"
#include "KvSkinWebBrowser.h"
#include "WebEngineHost.h"

namespace {

QPointer<TFrmHelp> helpWindow;

// Serves "kvhelp://help/<path>" from the help window's open file; the path's percent escapes stand for bytes.
class THelpSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QByteArray path =
            QByteArray::fromPercentEncoding(job->requestUrl().path(QUrl::FullyEncoded).toLatin1());
        const std::optional<std::string> bytes =
            helpWindow ? helpWindow->ReadObject(path.toStdString()) : std::nullopt;
        if (!bytes) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* reply = new QBuffer(job);
        reply->setData(QByteArray::fromStdString(*bytes));
        const QString mime =
            QMimeDatabase().mimeTypeForFile(QString::fromLatin1(path), QMimeDatabase::MatchExtension).name();
        job->reply(mime.toLatin1(), reply);
    }
};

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

void InstallSchemeHandler()
{
    QWebEngineProfile* profile = WebProfile(wpHelp);
    if (!profile->urlSchemeHandler(kHelpScheme))
        profile->installUrlSchemeHandler(kHelpScheme, new THelpSchemeHandler(profile));
}

} // namespace

void TFrmHelp::RegisterScheme() { RegisterHelpScheme(); }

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
    return QLatin1String(kHelpScheme) + QStringLiteral("://help/") +
           QString::fromLatin1(QByteArray::fromStdString(topic).toPercentEncoding("/.-_~"));
}

void TFrmHelp::ShowTopic(const QString& file, const std::string& topic)
{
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
    help_ = std::move(help);
    topic_ = topic;
    Show();
    raise();
    activateWindow();
    Browser1->Navigate(TopicUrl(topic));
}
