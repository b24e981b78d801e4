// The one data module: the database connection, the settings and the lock password, reached through KvDModule.
#pragma once

#include "KvConfig.h"
#include "KvProgramFolder.h"
#include "UniConnection.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class TImageList;

class TKvDModule {
public:
    // Shows the message of an exception that ended a step of the start-up (the application's default handler).
    using ErrorHandler = std::function<void(const std::string& message)>;

    TKvDModule(const TKvFolders& folders, ErrorHandler onError);
    ~TKvDModule();
    TKvDModule(const TKvDModule&) = delete;
    TKvDModule& operator=(const TKvDModule&) = delete;

    TUniConnection DbConnection;
    TKvProgConfig* ProgConfig() const { return progConfig_.get(); }
    // The lock password as read at start; unset when the read failed.
    std::optional<std::string> LockPassword;
    const TKvFolders& Folders() const { return folders_; }
    // The pictures of the pages' tool bars and trees (24 x 24), made by the windows library and freed with the
    // data module.
    std::shared_ptr<TImageList> ImageList1;

    // The name of the engine library beside the program.
    static constexpr const char* EngineLibrary = "libKvDbEngine.so";
    static constexpr const char* DatabaseFile = "KvUseData.DB";
    static constexpr const char* ConfigFile = "Config.Data";

    // The bounds of the start-up's statements: thousands of the engine's instructions (a sound file needs a few
    // hundred), and the longest value.
    static constexpr std::int64_t kStartUpSteps = 10000;
    static constexpr int kStartUpValueBytes = 1 << 20;
    // An engine error of the start-up as the user reads it: in Chinese, naming the file and what to do, with the
    // engine's own text as the detail.
    static std::string DatabaseErrorText(const std::string& file, const ESQLiteError& error);

private:
    void DataModuleCreate();
    void DataModuleDestroy();
    // Opens the database within the bounds above and reads the lock password.
    std::string ReadLockPassword();

    TKvFolders folders_;
    ErrorHandler onError_;
    std::unique_ptr<TKvProgConfig> progConfig_;
};

// The global instance; set while the data module exists.
extern TKvDModule* KvDModule;
