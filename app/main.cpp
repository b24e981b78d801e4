// KvQuillmate: start-up in its fixed order, the password prompt, then the message loop while the main window exists.
#include "DBGridEh.h"
#include "Dialogs.h"
#include "Exception.h"
#include "Forms.h"
#include "FrameEmail.h"
#include "FrameFetion.h"
#include "FrameRz.h"
#include "FrameZW.h"
#include "FrmMain.h"
#include "KvAppPictures.h"
#include "KvCommonTypes.h"
#include "KvConfig.h"
#include "KvCurFuncLibsForms.h"
#include "KvCurFuncLibsMail.h"
#include "KvDataModule.h"
#include "KvFrmHelp.h"
#include "KvFrmMailConfig.h"
#include "KvMsgDlgs.h"
#include "KvPageClasses.h"
#include "KvProgramFolder.h"
#include "KvSkinManager.h"

#include <cstdlib>
#include <filesystem>

namespace {
// The font names the windows ask for ("宋体", "Tahoma", ...) mapped by the program folder's own fontconfig files,
// for the program and the browser engine's processes it starts; read when the first font is asked for.
void UseProgramFonts()
{
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "fontconfig";
    if (error || !std::filesystem::exists(folder / "quillmate.conf", error))
        return;
    setenv("FONTCONFIG_PATH", folder.c_str(), 1);
    setenv("FONTCONFIG_FILE", (folder / "quillmate.conf").c_str(), 1);
}

// The application's default handler shows the message; start-up goes on.
void ShowError(const std::string& message)
{
    Application->ShowException(Exception(message));
}
}  // namespace

int main(int argc, char** argv)
{
    UseProgramFonts();
    TGuiApplication app(argc, argv);
    InstallQtTranslation();
    UseChineseLocale();
    KvCommonTypesInitialization();
    Application->Title = QStringLiteral("Quillmate");
    Application->MainFormOnTaskBar = true;
    // Every exception the loop catches is shown in the program's own box.
    UseMessageDialogForExceptions();
    TKvProgConfig::OnSaveError = ShowError;

    int exitCode = 0;
    try {
        const TKvFolders folders =
            KvProgramFolder::Resolve(QCoreApplication::applicationDirPath().toStdString());
        TKvDModule dataModule(folders, ShowError);
        dataModule.ImageList1 = KvAppPictures::MakeImageList1();
        if (TKvProgConfig* settings = dataModule.ProgConfig())
            InstallMailAccountDialogs(*settings);
        // The grids ask before Ctrl+Delete in the program's own question box.
        GridConfirmDelete = [](const QString& question) {
            return MsgBox(question, QString::fromUtf8("询问"), mtConfirmation, {mbYes, mbNo}) == mrYes;
        };
        RegisterPageClasses();
        RegisterMailPage();
        RegisterWorkLogPage();
        RegisterAccountsPage();
        RegisterFetionPage();
        KvCurFuncLibs::RegisterComposeWindow();
        // Only the right password makes the main window; without one the loop returns at once.
        if (KvCurFuncLibs::CheckStartPassword()) {
            Application->CreateForm(FormMain);
            Application->Run();
        }
        // The windows go before the data module, which writes the settings.
        Application->DestroyComponents();
    } catch (const std::exception& e) {
        ShowError(e.what());
        exitCode = 1;
    }
    KvSkinManagerFinalization();
    return exitCode;
}
