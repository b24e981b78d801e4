// KvQuillmate: start-up in its fixed order, then the message loop while a main window exists.
#include "KvConfig.h"
#include "KvDataModule.h"
#include "KvProgramFolder.h"

#include <QApplication>
#include <QMessageBox>

namespace {
void ShowError(const std::string& message)
{
    QMessageBox::critical(nullptr, QStringLiteral("Quillmate"), QString::fromStdString(message));
}
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TKvProgConfig::OnSaveError = ShowError;

    TKvFolders folders;
    try {
        folders = KvProgramFolder::Resolve(QCoreApplication::applicationDirPath().toStdString());
    } catch (const std::exception& e) {
        ShowError(e.what());
        return 1;
    }

    {
        TKvDModule dataModule(folders, ShowError);
        // The lock prompt and the main window join here; without a main window the loop returns at once.
    }
    return 0;
}
