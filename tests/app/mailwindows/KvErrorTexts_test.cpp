// The texts the windows show for failures a user or a mail can bring about, each a Chinese sentence (the system's or
// a library's English text may follow in （）): a draft whose attachment count is no number, an event handler's
// exception that is no standard one, a damaged settings file and a damaged mail index, and the converter's, the
// random source's and the index reader's failures, shown wherever their exceptions reach a window. The program's
// own boxes show what reaches the application's default handler.
#define OPENSSL_SUPPRESS_DEPRECATED // a failing random source is set through the method table
#include <openssl/rand.h>

#include <QScopeGuard>
#include <filesystem>

#include "KvWriteMailTest.h"

#include "Codecs.h"
#include "KvConfig.h"
#include "KvMailIndex.h"
#include "KvMailStore.h"
#include "KvMsgDlgs.h"
#include "KvSecrets.h"
#include "SynBigTable.h"

namespace {

using namespace kvtest;

class ErrorTexts;

// A cause and the text a window shows for it; "<dir>" stands for the case's own folder.
struct Cause {
    const char* name;
    QString (*bring)(ErrorTexts&); // brings the cause about and reads the text shown
    const char* shown;
};
void PrintTo(const Cause& c, std::ostream* os) { *os << c.name; }

class ErrorTexts : public WriteMailWindow, public ::testing::WithParamInterface<Cause> {
public:
    void SetUp() override
    {
        WriteMailWindow::SetUp();
        // As the program's main has it: the default handler shows the message in the program's own box.
        UseMessageDialogForExceptions();
    }

    // The text of the message box that came up, answered by the fixture's box answerer.
    QString BoxText()
    {
        if (!WaitFor([this] { return !boxes.Texts.empty(); }))
            return QStringLiteral("<no box>");
        return boxes.Texts.back();
    }
    QString InFolder(const std::string& text) const
    {
        return QString::fromStdString(text).replace(QString::fromStdString(dir.Path()), QStringLiteral("<dir>"));
    }

    // ---- the causes

    // "从草稿加载" with a draft whose attachment count is not a number.
    static QString DraftCountNoNumber(ErrorTexts& t)
    {
        const std::string file = t.dir.File("damaged.mbk");
        {
            TSynBigTableString table(file, 128);
            table.Add("someone@example.com", "SendTo");
            table.Add("x", "AttacheCount");
            table.UpdateToFile(true);
        }
        TOpenDialog::Answer = [file](TOpenDialog& dialog) {
            dialog.FileName = QString::fromStdString(file);
            return true;
        };
        ChooseMenu(QStringLiteral("邮件"), QStringLiteral("从草稿加载"));
        return t.BoxText();
    }

    // A click whose handler throws what is no standard exception.
    static QString HandlerThrowsNoStandardException(ErrorTexts& t)
    {
        auto form = MakeForm(Bounds(100, 100, 200, 80));
        auto* button = new TKvSpeedButton(form.get());
        button->SetBounds(10, 10, 80, 22);
        button->SetParent(form.get());
        button->OnClick = [](TObject*) { throw 42; };
        form->Show();
        if (!QTest::qWaitForWindowExposed(form.get(), WaitLimitMs()))
            return QStringLiteral("<no window>");
        MouseMove(button, TPoint(40, 5));
        MouseClick(button, TPoint(40, 11));
        return t.BoxText();
    }

    // What the data module shows of a settings file that is set aside.
    static QString Settings(ErrorTexts& t, const std::string& bytes)
    {
        const std::string file = t.dir.File("Config.Data");
        WriteFile(file, bytes);
        TKvProgConfig config(file);
        return t.InFolder(config.LoadError());
    }
    static QString SettingsNotDeciphered(ErrorTexts& t) { return Settings(t, "short"); }
    static QString SettingsWithoutRoot(ErrorTexts& t)
    {
        return Settings(t, KvConfigFile::Encipher("<?xml version=\"1.0\"?><Other/>", KvSecrets::ConfigKey()));
    }
    static QString SettingsNoXml(ErrorTexts& t)
    {
        return Settings(t, KvConfigFile::Encipher("no settings here", KvSecrets::ConfigKey()));
    }

    // What the mail page shows of an index that is set aside when its account's store opens.
    static QString MailIndex(ErrorTexts& t, const std::string& bytes)
    {
        const std::string mails = t.dir.Path() + "/Mails/";
        std::filesystem::create_directories(mails + "a@example.com");
        WriteFile(mails + "a@example.com/MailRs.Cfg", bytes);
        std::vector<std::string> problems = TKvMailStore::Open(mails, "a@example.com")->TakeProblems();
        return problems.size() == 1 ? t.InFolder(problems[0]) : QStringLiteral("<%1 problems>").arg(problems.size());
    }
    static QString MailIndexWithoutRoot(ErrorTexts& t) { return MailIndex(t, "no index here"); }
    static QString MailIndexNoXml(ErrorTexts& t) { return MailIndex(t, "<a@example.com><ReciveBox></a@example.com>"); }

    // The index reader's text when the parser gets no room (its writer's copy shows it nowhere).
    static QString MailIndexNoRoom(ErrorTexts&)
    {
        const auto allocate = pugi::get_memory_allocation_function();
        const auto deallocate = pugi::get_memory_deallocation_function();
        pugi::set_memory_management_functions([](std::size_t) -> void* { return nullptr; }, deallocate);
        const auto restore = qScopeGuard([&] { pugi::set_memory_management_functions(allocate, deallocate); });
        pugi::xml_document document;
        std::string error;
        KvMailIndex::Parse(document, "<a@example.com/>", error);
        return QString::fromStdString(error);
    }

    // The converter asked for a charset it lacks, and the random source failing: what their exceptions carry to the
    // default handler's box.
    static QString CharsetTheConverterLacks(ErrorTexts&)
    {
        try {
            kv::ConvertCharset("text", "x-no-such-charset", "UTF-8");
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("<converted>");
    }
    static QString NoRandomBytes(ErrorTexts&)
    {
        static RAND_METHOD failing = {};
        failing.bytes = [](unsigned char*, int) { return 0; };
        failing.pseudorand = failing.bytes;
        const RAND_METHOD* before = RAND_get_rand_method();
        RAND_set_rand_method(&failing);
        const auto restore = qScopeGuard([before] { RAND_set_rand_method(before); });
        try {
            kv::RandomBytes(16);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("<random bytes given>");
    }

    ExceptionBoxScope programBox{nullptr}; // the test's own box comes back after the case
    TempDir dir;
};

TEST_P(ErrorTexts, AWindowShowsTheCauseInChinese)
{
    const Cause& c = GetParam();
    EXPECT_EQ(c.bring(*this).toStdString(), c.shown);
}

const Cause kCauses[] = {
    {"ADraftsAttachmentCountIsNoNumber", &ErrorTexts::DraftCountNoNumber, "“x”不是有效的整数值"},
    {"AHandlerThrowsNoStandardException", &ErrorTexts::HandlerThrowsNoStandardException, "发生未知错误"},
    {"ASettingsFileThatDoesNotDecipher", &ErrorTexts::SettingsNotDeciphered,
     "设置文件已损坏（无法解密：Decrypt stream error.），已另存为 <dir>/Config.Data.damaged，程序将使用默认设置。"},
    {"ASettingsFileWithoutItsRoot", &ErrorTexts::SettingsWithoutRoot,
     "设置文件已损坏（没有 ProgramConfig 元素），已另存为 <dir>/Config.Data.damaged，程序将使用默认设置。"},
    {"ASettingsFileThatIsNoXml", &ErrorTexts::SettingsNoXml,
     "设置文件已损坏（XML 格式错误：No document element found），已另存为 <dir>/Config.Data.damaged，程序将使用默认设置。"},
    {"AMailIndexWithoutItsRoot", &ErrorTexts::MailIndexWithoutRoot,
     "邮件索引已损坏（没有根元素），已另存为 <dir>/Mails/a@example.com/MailRs.Cfg.damaged，索引已按邮件文件重建。"},
    {"AMailIndexThatIsNoXml", &ErrorTexts::MailIndexNoXml,
     "邮件索引已损坏（XML 格式错误，第 28 字节：Start-end tags mismatch），已另存为 "
     "<dir>/Mails/a@example.com/MailRs.Cfg.damaged，索引已按邮件文件重建。"},
    {"AMailIndexTheParserHasNoRoomFor", &ErrorTexts::MailIndexNoRoom, "内存不足"},
    {"ACharsetTheConverterLacks", &ErrorTexts::CharsetTheConverterLacks,
     "不支持的字符集转换：x-no-such-charset -> UTF-8"},
    {"NoRandomBytes", &ErrorTexts::NoRandomBytes, "无法取得随机数据"},
};

INSTANTIATE_TEST_SUITE_P(Causes, ErrorTexts, ::testing::ValuesIn(kCauses),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
