// KvQuillmate: start-up in its fixed order, then the message loop while a main window exists.
#include "Exception.h"
#include "Forms.h"
#include "KvCommonTypes.h"
#include "KvConfig.h"
#include "KvDataModule.h"
#include "KvProgramFolder.h"
#include "KvSkinManager.h"

namespace {
// The application's default handler shows the message; start-up goes on.
void ShowError(const std::string& message)
{
    Application->ShowException(Exception(message));
}
}  // namespace

int main(int argc, char** argv)
{
    TGuiApplication app(argc, argv);
    KvCommonTypesInitialization();
    Application->Title = QStringLiteral("Quillmate");
    Application->MainFormOnTaskBar = true;
    TKvProgConfig::OnSaveError = ShowError;

    int exitCode = 0;
    try {
        const TKvFolders folders =
            KvProgramFolder::Resolve(QCoreApplication::applicationDirPath().toStdString());
        TKvDModule dataModule(folders, ShowError);
        // The lock prompt and the main window join here; without a main window the loop returns at once.
    } catch (const std::exception& e) {
        ShowError(e.what());
        exitCode = 1;
    }
    KvSkinManagerFinalization();
    return exitCode;
}
