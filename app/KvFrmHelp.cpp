/*
 * Keeps one help window behind a guarded pointer, which turns null when that window is destroyed,
 * so the next ShowTopic makes a fresh one. ShowTopic opens the help file first and hands the
 * opened file to Open, which keeps it with the file name and topic and brings the window to the
 * front.
 */
#include "KvFrmHelp.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

#include "KvHelpFile.h"

namespace {
QPointer<TFrmHelp> helpWindow;
} // namespace

TFrmHelp::TFrmHelp(TComponent* owner) : TFormBase1(owner)
{
    SetName(QStringLiteral("FrmHelp"));
    SetCaption(QStringLiteral("帮助"));
    SetClientSize(760, 560);
    Position = poScreenCenter;
}

TFrmHelp::~TFrmHelp() = default;

TFrmHelp* TFrmHelp::Instance() { return helpWindow; }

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

void TFrmHelp::Open(const QString& file, std::unique_ptr<TKvHelpFile> help, const std::string& topic)
{
    file_ = file;
    help_ = std::move(help);
    topic_ = topic;
    Show();
    raise();
    activateWindow();
}
