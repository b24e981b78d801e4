#include "KvDataModule.h"

#include "KvFiles.h"
#include "KvSecrets.h"

#include <QScopeGuard>

TKvDModule* KvDModule = nullptr;

TKvDModule::TKvDModule(const TKvFolders& folders, ErrorHandler onError)
    : folders_(folders), onError_(std::move(onError))
{
    KvDModule = this;
    DataModuleCreate();
}

TKvDModule::~TKvDModule()
{
    DataModuleDestroy();
    if (KvDModule == this) KvDModule = nullptr;
}

void TKvDModule::DataModuleCreate()
{
    // An exception ends the start-up at its step; it is shown and the program goes on to the lock prompt.
    try {
        progConfig_ = std::make_unique<TKvProgConfig>(folders_.Data + ConfigFile);
        if (!progConfig_->LoadError().empty()) onError_(progConfig_->LoadError());

        const std::string mailPath = folders_.Data + "Mails/";
        progConfig_->SetMailPath(mailPath);
        if (!kv::CreateFolders(mailPath)) throw Exception("无法创建邮件文件夹：" + mailPath);

        DbConnection.ProviderName = "SQLite";
        DbConnection.SpecificOptions = {std::string("ClientLibrary=") + folders_.Program + EngineLibrary,
                                        "USEUnicode=True"};
        DbConnection.Database = folders_.Data + DatabaseFile;
        DbConnection.Password = KvSecrets::DatabaseKey();
        LockPassword = ReadLockPassword();
    } catch (const std::exception& e) {
        onError_(e.what());
    }
}

std::string TKvDModule::ReadLockPassword()
{
    // A file planted with the built-in key may hold anything (an endless view, a value of gigabytes): the start-up
    // statements get a bound of work and of length, and what fails them shows as a damaged file.
    TLiteConnection& lite = DbConnection.Lite();
    lite.SetBounds(kStartUpSteps, kStartUpValueBytes);
    const auto lift = qScopeGuard([&lite] { lite.ClearBounds(); });
    try {
        DbConnection.Open();
        TLiteStatement query(lite, "select PassWord from Quillmate");
        std::string password;
        if (query.Step()) {
            SqlValue value = query.Column(0);
            if (auto text = std::get_if<std::string>(&value)) password = *text;
            else if (auto number = std::get_if<std::int64_t>(&value)) password = std::to_string(*number);
        }
        return password;
    } catch (const ESQLiteError& e) {
        throw Exception(DatabaseErrorText(DbConnection.Database, e));
    }
}

std::string TKvDModule::DatabaseErrorText(const std::string& file, const ESQLiteError& error)
{
    std::string text;
    switch (error.Kind()) {
    case ESQLiteError::FileNotUsable:
        text = "无法打开数据库文件“" + file + "”。请检查文件是否存在、磁盘是否已满，以及当前用户能否读写该文件。";
        break;
    case ESQLiteError::FileInUse:
        text = "数据库文件“" + file + "”正被其他程序使用。请关闭其他正在运行的本程序后重新启动。";
        break;
    case ESQLiteError::FileDamaged:
        text = "数据库文件“" + file +
               "”已损坏，或不是本程序的数据库，无法读取。请退出程序，用备份的数据库文件替换它后重新启动。";
        break;
    }
    return text + "\n详细信息：" + error.Detail();
}

void TKvDModule::DataModuleDestroy()
{
    DbConnection.Close();
    progConfig_.reset();  // writes "Config.Data"
}
