#include "KvDataModule.h"

#include "KvFiles.h"
#include "KvSecrets.h"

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
        DbConnection.Open();

        TLiteStatement query(DbConnection.Lite(), "select PassWord from Quillmate");
        std::string password;
        if (query.Step()) {
            SqlValue value = query.Column(0);
            if (auto text = std::get_if<std::string>(&value)) password = *text;
            else if (auto number = std::get_if<std::int64_t>(&value)) password = std::to_string(*number);
        }
        LockPassword = password;
    } catch (const std::exception& e) {
        onError_(e.what());
    }
}

void TKvDModule::DataModuleDestroy()
{
    DbConnection.Close();
    progConfig_.reset();  // writes "Config.Data"
}
