// libFuzzer target: any bytes as "Config.Data". The first byte chooses what the rest is: an odd one makes it the
// plain XML text, enciphered here under the default key so the document itself is explored; an even one, the file's
// bytes as they are. The settings must load or be set aside as damaged, never crash; what loads must save and load
// again with the same accounts.
#include "KvConfig.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string gFolder;

void Check(bool fact)
{
    if (!fact) std::abort();
}

void Touch(TKvProgConfig& config)
{
    config.GetShowDayTip();
    config.FindMailConfig("li.ming@example.com");
    for (int i = -1; i <= config.GetMailConfigCount(); ++i) {
        TKvMailConfig* account = config.GetMailConfig(i);
        Check((account != nullptr) == (i >= 0 && i < config.GetMailConfigCount()));
        if (!account) continue;
        for (int box = -1; box <= account->OtherPop3Count(); ++box) account->GetOtherPop3(box);
        account->FindOtherPop3(account->Pop3Server());
        account->SetSMTPPort(account->SMTPPort());
        account->SetuserName(account->userName());
    }
    config.SetMailPath(gFolder + "/Mails/");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every save flushes its file to the disk; in memory (tmpfs) that costs nothing.
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string folder = (base / "kvfuzz-config-XXXXXX").string();
    if (!mkdtemp(folder.data())) std::abort();
    gFolder = folder;
    unsetenv("QUILLMATE_CONFIG_KEY");
    std::atexit([] { std::filesystem::remove_all(gFolder); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::string file = gFolder + "/Config.Data";
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        Check(out != nullptr);
        const std::string bytes = (data[0] & 1) ? KvConfigFile::Encipher(rest, "TurnBLedger4826") : rest;
        Check(std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size());
        std::fclose(out);
    }

    int accounts = 0;
    {
        TKvProgConfig config(file);
        Touch(config);
        accounts = config.GetMailConfigCount();
        config.SaveToFile();
    }
    TKvProgConfig again(file);
    Check(again.LoadError().empty());
    Check(again.GetMailConfigCount() == accounts);

    std::error_code ec;
    std::filesystem::remove(file + ".damaged", ec);
    return 0;
}
