#include "KvFrmHelp.h"

#include <QDesktopServices>
#include <QUrl>

#include "KvHelpFile.h"

void TFrmHelp::ShowTopic(const QString& file, const std::string& topic)
{
    (void)topic;
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}
