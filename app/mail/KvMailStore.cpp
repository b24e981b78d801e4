#include "KvMailStore.h"

#include "Exception.h"
#include "KvBuildSettings.h"
#include "KvConfig.h"
#include "KvFiles.h"
#include "KvMailIndex.h"
#include "KvMailNames.h"
#include "KvMailStoreWriter.h"
#include "KvTextRoutines.h"
#include "SysUtils.h"

#include <QDateTime>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kTempSuffix = ".kvtmp";
constexpr std::int64_t kWritePauseMs = 1000;

std::string ErrorText(const std::string& what, const std::string& path, int error)
{
    return what + "“" + path + "”：" + kv::SysErrorMessage(error);
}

bool EndsWithNoCase(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && kv::SameTextAscii(text.substr(text.size() - tail.size()), tail);
}

// The bare file name of a path written on this system or on Windows.
std::string_view BareName(std::string_view path)
{
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The bytes to the file: a temporary file beside it, then a rename over it, so a reader finds the old or the new
// file whole. Durable writes reach the disk before the rename. Answers the error, empty when all went well.
std::string WriteFileReplacing(const std::string& path, std::string_view bytes, bool durable)
{
    const std::string temp = path + kTempSuffix;
    int fd = kv::OpenPrivateFile(temp, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) return ErrorText("无法创建文件", path, errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    int error = done == bytes.size() ? 0 : (errno ? errno : EIO);
    if (!error && durable && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(temp.c_str());
        return ErrorText("无法写入文件", path, error);
    }
    if (durable) {
        int dir = ::open(fs::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return {};
}

// An index is a few hundred bytes a record; one past this is not read, but set aside as a damaged one is.
constexpr std::uint64_t kIndexLimit = std::uint64_t{256} << 20;

// The whole file; false on any error, a failed read included, and for a file of more than `limit` bytes, which is
// not read (*tooLarge is set then).
bool ReadFileBytes(const std::string& path, std::string& bytes, std::uint64_t limit = UINT64_MAX,
                   bool* tooLarge = nullptr)
{
    bytes.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        if (static_cast<std::uint64_t>(st.st_size) > limit) {
            if (tooLarge) *tooLarge = true;
            return false;
        }
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
        if (bytes.size() + static_cast<std::size_t>(n) > limit) {
            if (tooLarge) *tooLarge = true;  // it grew while it was read
            bytes.clear();
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// "2048.0 MB"
std::string MegabytesText(std::uint64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
    return text;
}

bool FileHasBytes(const std::string& path, std::string_view bytes)
{
    std::error_code ec;
    if (fs::file_size(path, ec) != bytes.size() || ec) return false;
    std::string held;
    return ReadFileBytes(path, held) && held == bytes;
}

bool IsFile(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The ".eml" files of a folder, in name order.
std::vector<std::string> MailFilesIn(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        std::string name = it->path().filename().string();
        if (EndsWithNoCase(name, ".eml")) files.push_back(folder + "/" + name);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Calls visit with each name the folder holds, as the directory lists them; no file is looked at.
template <class Visit>
void ForEachName(const std::string& folder, Visit visit)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") visit(name);
    }
    ::closedir(dir);
}

// An address as a folder name: no folder separators, no control characters, never "." or "..".
std::string AccountFolderName(std::string_view address)
{
    std::string name(kv::TrimBlanks(address));
    for (char& c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    if (name.empty() || name == "." || name == "..") name = "_";
    return name;
}

// An address as the index's root name: characters that would end a tag's name become "_".
std::string RootName(std::string_view address)
{
    std::string name(kv::TrimBlanks(address));
    for (char& c : name)
        if (std::string_view(" \t\r\n<>/&\"'=").find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    return name.empty() ? std::string("_") : name;
}

std::string_view MailFileOf(pugi::xml_node record) { return record.attribute("MailFile").value(); }

// A node's place among its parent's children.
std::size_t PlaceOf(pugi::xml_node node)
{
    std::size_t place = 0;
    for (pugi::xml_node before = node.previous_sibling(); before; before = before.previous_sibling()) ++place;
    return place;
}

std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::weak_ptr<TKvMailStore>>& Registry()
{
    static std::map<std::string, std::weak_ptr<TKvMailStore>> stores;
    return stores;
}

}  // namespace

// ---- names without regard to case ----

std::size_t TKvMailStore::TNoCaseHash::operator()(std::string_view text) const
{
    std::size_t hash = 14695981039346656037ull;
    for (char c : text) hash = (hash ^ static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c)) * 1099511628211ull;
    return hash;
}

bool TKvMailStore::TNoCaseEqual::operator()(std::string_view a, std::string_view b) const
{
    return kv::SameTextAscii(a, b);
}

// ---- the UIDL file ----

TKvUidlFile::TKvUidlFile(std::string path) : path_(std::move(path))
{
    std::ifstream in(path_, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || known_.count(line)) continue;
        known_.insert(line);
        order_.push_back(line);
    }
}

bool TKvUidlFile::Contains(std::string_view uid) const { return known_.count(std::string(uid)) != 0; }

void TKvUidlFile::Append(std::string_view uid)
{
    if (uid.empty() || Contains(uid)) return;
    for (char c : uid)
        if (static_cast<unsigned char>(c) < 0x20) return;
    // A last line without its line end (a file written by hand, a write cut short) gets one first: the new id
    // must not run into it.
    bool lineOpen = false;
    {
        std::ifstream in(path_, std::ios::binary | std::ios::ate);
        if (in && in.tellg() > 0) {
            in.seekg(-1, std::ios::end);
            lineOpen = in.get() != '\n';
        }
    }
    try {
        kv::AppendToFile(path_, (lineOpen ? "\r\n" : "") + std::string(uid) + "\r\n");
    } catch (const kv::EFileError& e) {
        throw Exception("无法写入文件“" + path_ + "”：" + e.Reason());
    }
    known_.emplace(uid);
    order_.emplace_back(uid);
}

// ---- the store ----

std::function<void(const std::string&)> TKvMailStore::OnSaveError;

TKvMailStoreClock TKvMailStoreClock::System()
{
    TKvMailStoreClock clock;
    clock.Now = [] { return kv::DateTimeFromQt(QDateTime::currentDateTime()); };
    clock.MonotonicMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    return clock;
}

std::shared_ptr<TKvMailStore> TKvMailStore::Open(const std::string& mailPath, const std::string& address,
                                                 TKvMailStoreClock clock)
{
    std::string base = mailPath.empty() || mailPath.back() == '/' ? mailPath : mailPath + "/";
    std::string folder = base + AccountFolderName(address);
    std::error_code ec;
    std::string key = fs::weakly_canonical(fs::absolute(folder, ec), ec).lexically_normal().string();
    if (key.empty()) key = folder;

    std::lock_guard lock(RegistryMutex());
    auto& stores = Registry();
    for (auto it = stores.begin(); it != stores.end();) it = it->second.expired() ? stores.erase(it) : std::next(it);
    if (auto open = stores[key].lock()) return open;
    std::shared_ptr<TKvMailStore> store(new TKvMailStore(folder, address, std::move(clock)));
    store->Load();
    if (!store->writeBlocked_) store->StartWriter();
    stores[key] = store;
    return store;
}

void TKvMailStore::TickOpenStores()
{
    std::vector<std::shared_ptr<TKvMailStore>> open;
    {
        std::lock_guard lock(RegistryMutex());
        for (auto& [key, weak] : Registry())
            if (auto store = weak.lock()) open.push_back(std::move(store));
    }
    for (auto& store : open) store->Tick();
}

TKvMailStore::TKvMailStore(std::string folder, std::string address, TKvMailStoreClock clock)
    : folder_(std::move(folder)), address_(std::move(address)), clock_(std::move(clock)),
      uidl_(folder_ + "/" + KvMailIndex::kInboxFolder + "/UIDL")
{
}

TKvMailStore::~TKvMailStore()
{
    try {
        Flush();
    } catch (const Exception& e) {
        if (OnSaveError) OnSaveError(e.Message());
    }
}

std::string TKvMailStore::IndexPath() const { return folder_ + "/" + KvMailIndex::kFileName; }

std::string TKvMailStore::BoxPath(std::string_view folderName) const { return folder_ + "/" + std::string(folderName); }

pugi::xml_node TKvMailStore::Box(const char* element) const { return Root().child(element); }

void TKvMailStore::Load()
{
    std::error_code ec;
    kv::CreateFolders(folder_);
    if (!fs::is_directory(folder_, ec)) throw Exception("无法创建邮件文件夹：" + folder_);
    // An earlier version left its folders open to others (0755) and its files readable (0644): closed, the mail
    // folder and the account folder shut others out of every box, message, UIDL list and index below them.
    kv::ClosePrivateFolder(fs::path(folder_).parent_path().string());
    kv::ClosePrivateFolder(folder_);
    RemoveLeftoverTempFiles(folder_);

    const std::string path = IndexPath();
    if (!fs::exists(path, ec)) {
        Rebuild();
        return NameRoot();
    }
    bool tooLarge = false;
    std::unique_ptr<TLargeText> text = TLargeText::ReadFile(path, kIndexLimit, &tooLarge);
    if (tooLarge) {
        SetAside("超过 " + MegabytesText(kIndexLimit) + "，未读取");
        Rebuild();
        return NameRoot();
    }
    if (!text) {
        // Never written over: the file may hold records this run cannot see.
        writeBlocked_ = true;
        problems_.push_back("邮件索引无法读取，本次运行不会保存索引：" + path);
        Rebuild();
        return NameRoot();
    }
    // Each document is parsed in place, in a text of its own that it points into: the store's in the text read, the
    // writer's in this copy of it, taken before the store's parse rewrites the text.
    auto asRead = std::make_shared<TLargeText>(text->Size());
    std::memcpy(asRead->Data(), text->Data(), text->Size());
    std::string error;
    if (!KvMailIndex::ParseInPlace(document_, text->Data(), text->Size(), error) || !Root()) {
        SetAside(error.empty() ? std::string("没有根元素") : error);
        Rebuild();
        text.reset();
        CarryMarks(asRead->View());
        return NameRoot();
    }
    indexText_ = std::move(text);
    std::vector<std::uintptr_t> records;
    TChange::ForEachRecord(Root(), [&](pugi::xml_node record) { records.push_back(TChange::Identity(record)); });
    changes_.clear();
    LogChange(TChange(std::move(asRead), std::move(records)));
    IndexLooseInboxFiles();
    NameRoot();
}

void TKvMailStore::Rebuild()
{
    inboxByFile_.clear();
    inboxMapped_ = false;
    document_.reset();
    indexText_.reset();
    pugi::xml_node declaration = document_.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = document_.append_child(RootName(address_).c_str());
    for (const char* box : {KvMailIndex::kInbox, KvMailIndex::kJunk, KvMailIndex::kOutbox}) root.append_child(box);
    changes_.clear();
    LogChange({TChange::TKind::Load, KvMailIndex::Serialize(document_)});

    const std::pair<const char*, const char*> folders[] = {{KvMailIndex::kInboxFolder, KvMailIndex::kInbox},
                                                           {KvMailIndex::kOutboxFolder, KvMailIndex::kOutbox},
                                                           {KvMailIndex::kJunkFolder, KvMailIndex::kJunk}};
    for (const auto& [folderName, box] : folders) {
        const std::string folder = BoxPath(folderName);
        std::error_code ec;
        if (fs::is_directory(folder, ec)) {
            RemoveLeftoverTempFiles(folder);
            IndexMailFolder(folder, Box(box));
        } else {
            kv::CreateFolders(folder);
        }
    }
    Changed();
}

void TKvMailStore::SetAside(const std::string& reason)
{
    const std::string path = IndexPath();
    std::string aside = path + ".damaged";
    std::error_code ec;
    for (int n = 1; fs::exists(aside, ec); ++n) aside = path + ".damaged" + std::to_string(n);
    fs::rename(path, aside, ec);
    if (ec) {
        writeBlocked_ = true;
        problems_.push_back("邮件索引已损坏（" + reason + "），无法另存，本次运行不会保存索引：" + path);
    } else {
        problems_.push_back("邮件索引已损坏（" + reason + "），已另存为 " + aside + "，索引已按邮件文件重建。");
    }
}

void TKvMailStore::CarryMarks(std::string_view damaged)
{
    const auto marks = KvMailIndex::ReadableMarks(damaged);
    int carried = 0;
    TChange::ForEachRecord(Root(), [&](pugi::xml_node record) {
        auto found = marks.find(kv::LowerAscii(BareName(MailFileOf(record))));
        if (found == marks.end()) return;
        for (const auto& [name, mark] : {std::pair{"HasRead", found->second.HasRead},
                                         std::pair{"IsImportant", found->second.IsImportant}}) {
            if (!mark) continue;
            KvMailIndex::SetMark(record, name, *mark);
            LogChange({TChange::TKind::SetMark, name, 0, TChange::Identity(record), {}, *mark});
        }
        ++carried;
    });
    if (carried > 0 && !problems_.empty())
        problems_.back() += "已读和重要标记已按损坏的索引恢复（" + std::to_string(carried) + " 封）。";
}

void TKvMailStore::IndexLooseInboxFiles()
{
    pugi::xml_node inbox = Box(KvMailIndex::kInbox);
    if (!inbox) return;  // a box removed by hand stays removed
    const std::string folder = BoxPath(KvMailIndex::kInboxFolder);
    std::unordered_set<std::string_view, TNoCaseHash, TNoCaseEqual> named;
    for (pugi::xml_node record : inbox.children(KvMailIndex::kRecord)) named.insert(BareName(MailFileOf(record)));
    // Names first: only a name no record holds is looked at as a file.
    std::vector<std::string> loose;
    ForEachName(folder, [&](std::string_view name) {
        std::error_code ignored;
        if (EndsWithNoCase(name, kTempSuffix))
            fs::remove(folder + "/" + std::string(name), ignored);
        else if (EndsWithNoCase(name, ".eml") && !named.count(name))
            loose.push_back(folder + "/" + std::string(name));
    });
    std::sort(loose.begin(), loose.end());
    for (const std::string& path : loose)
        if (IsFile(path)) AddParsedFile(path, inbox);
}

void TKvMailStore::RemoveLeftoverTempFiles(const std::string& folder) const
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        if (EndsWithNoCase(it->path().filename().string(), kTempSuffix)) fs::remove(it->path(), ignored);
    }
}

int TKvMailStore::IndexMailFolder(const std::string& folder, pugi::xml_node box)
{
    std::error_code ec;
    if (!box || !fs::is_directory(folder, ec)) return 0;
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    int added = 0;
    for (const std::string& path : MailFilesIn(base)) added += AddParsedFile(path, box);
    return added;
}

bool TKvMailStore::AddParsedFile(const std::string& path, pugi::xml_node box)
{
    std::string bytes;
    bool tooLarge = false;
    const auto ceiling = static_cast<std::uint64_t>(KvBuildSettings::MailCeilingBytes());
    if (!ReadFileBytes(path, bytes, ceiling, &tooLarge)) {
        std::error_code ec;
        if (tooLarge)
            problems_.push_back("邮件文件过大（" + MegabytesText(fs::file_size(path, ec)) + "），未读取：" + path);
        else
            problems_.push_back("无法读取邮件文件：" + path);
        return false;
    }
    TKvMimeObj mail;
    try {
        LoadMailFromBytes(mail, bytes, scratchIds_);
    } catch (const Exception&) {
        // The view folder could not take the preview; the summary read so far still lists the message.
    }
    mail.MailInfo.MailFile = path;
    mail.MailInfo.UnRead = true;
    pugi::xml_node record = AppendRecordTo(box, mail.MailInfo);
    if (box == Box(KvMailIndex::kInbox)) NoteInboxRecord(record);
    return true;
}

void TKvMailStore::NoteInboxRecord(pugi::xml_node record)
{
    if (inboxMapped_) inboxByFile_.emplace(MailFileOf(record), record);  // the first of a name stays
}

void TKvMailStore::ForgetInboxRecord(pugi::xml_node record)
{
    if (!inboxMapped_) return;
    const std::string_view key = MailFileOf(record);
    auto it = inboxByFile_.find(key);
    if (it == inboxByFile_.end() || it->second != record) return;
    inboxByFile_.erase(it);
    for (pugi::xml_node next = record.next_sibling(KvMailIndex::kRecord); next; next = next.next_sibling(KvMailIndex::kRecord))
        if (TNoCaseEqual()(MailFileOf(next), key)) {
            inboxByFile_.emplace(MailFileOf(next), next);
            break;
        }
}

void TKvMailStore::NameRoot()
{
    pugi::xml_node root = Root();
    const std::string name = RootName(address_);
    if (!root || name == root.name()) return;
    root.set_name(name.c_str());
    LogChange({TChange::TKind::RenameRoot, name});
}

void TKvMailStore::StartWriter()
{
    writer_ = std::make_unique<TWriter>(
        [path = IndexPath()](std::string_view bytes) { return WriteFileReplacing(path, bytes, true); });
}

void TKvMailStore::LogChange(TChange change)
{
    if (!writeBlocked_) changes_.push_back(std::move(change));
}

pugi::xml_node TKvMailStore::AppendRecordTo(pugi::xml_node box, const TKvMailInfo& info)
{
    pugi::xml_node record = KvMailIndex::AppendRecord(box, info);
    LogChange({TChange::TKind::AppendRecord, {}, PlaceOf(box), TChange::Identity(record), TChange::AttributesOf(record)});
    Changed();
    return record;
}

std::vector<std::unique_ptr<TKvMimeObj>> TKvMailStore::ReadBox(std::string_view treeName) const
{
    std::vector<std::unique_ptr<TKvMimeObj>> mails;
    const std::string element = KvMailIndex::BoxElement(treeName);
    pugi::xml_node box = element.empty() ? pugi::xml_node() : Box(element.c_str());
    if (!box) return mails;
    const kv::TDateTime now = clock_.Now();
    const std::string viewFolder = InternetCacheFolder();
    for (pugi::xml_node record : box.children(KvMailIndex::kRecord))
        mails.push_back(MailObjectOf(record, now, viewFolder));
    return mails;
}

std::unique_ptr<TKvMimeObj> TKvMailStore::MailObject(pugi::xml_node record) const
{
    return MailObjectOf(record, clock_.Now(), InternetCacheFolder());
}

std::unique_ptr<TKvMimeObj> TKvMailStore::MailObjectOf(pugi::xml_node record, kv::TDateTime now,
                                                       const std::string& viewFolder) const
{
    auto mail = std::make_unique<TKvMimeObj>();
    KvMailIndex::ReadRecord(record, mail->MailInfo, now);
    if (std::optional<std::string> moved = MovedMailFilePath(record)) mail->MailInfo.MailFile = std::move(*moved);
    mail->MailRecord = record;
    // Each attachment with the path its parse unpacks it to (none past the files a parse unpacks).
    const std::vector<std::string> entries = KvMailIndex::AttachmentEntries(mail->MailInfo.AttachName);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string name = KvMailNames::AttachmentFileNameOfEntry(entries[i], mail->MailInfo.Date, i);
        mail->Attachments.push_back(entries[i] + "=" + (name.empty() ? name : viewFolder + "/" + name));
    }
    return mail;
}

std::string TKvMailStore::MailFilePath(pugi::xml_node record) const
{
    std::optional<std::string> moved = MovedMailFilePath(record);
    return moved ? std::move(*moved) : std::string(MailFileOf(record));
}

std::optional<std::string> TKvMailStore::MovedMailFilePath(pugi::xml_node record) const
{
    const std::string_view stored = MailFileOf(record);
    const std::string folderName = KvMailIndex::BoxFolder(record.parent().name());
    const std::string_view bare = BareName(stored);
    if (folderName.empty() || bare.empty()) return std::nullopt;
    // Where the store put it: its box folder in this account folder (told without making the path).
    const std::size_t folderEnd = folder_.size() + 1 + folderName.size();
    if (stored.size() == folderEnd + 1 + bare.size() && stored.substr(0, folder_.size()) == folder_ &&
        stored[folder_.size()] == '/' && stored.substr(folder_.size() + 1, folderName.size()) == folderName &&
        stored[folderEnd] == '/')
        return std::nullopt;
    std::string inBox = BoxPath(folderName) + "/" + std::string(bare);
    if (IsFile(std::string(stored)) || !IsFile(inBox)) return std::nullopt;
    return inBox;
}

pugi::xml_node TKvMailStore::AddRecord(const char* boxElement, const TKvMailInfo& info)
{
    pugi::xml_node box = Box(boxElement);
    if (!box) {
        box = Root().append_child(boxElement);
        LogChange({TChange::TKind::AppendBox, boxElement});
    }
    pugi::xml_node record = AppendRecordTo(box, info);
    if (std::string_view(boxElement) == KvMailIndex::kInbox) NoteInboxRecord(record);
    return record;
}

pugi::xml_node TKvMailStore::FindInboxRecord(std::string_view mailFile) const
{
    if (!inboxMapped_) {
        for (pugi::xml_node record : Box(KvMailIndex::kInbox).children(KvMailIndex::kRecord))
            inboxByFile_.emplace(MailFileOf(record), record);
        inboxMapped_ = true;
    }
    auto it = inboxByFile_.find(mailFile);
    return it == inboxByFile_.end() ? pugi::xml_node() : it->second;
}

void TKvMailStore::SetRead(TKvMimeObj& mail, bool read)
{
    mail.MailInfo.UnRead = !read;
    if (!mail.MailRecord) return;
    KvMailIndex::SetMark(mail.MailRecord, "HasRead", read);
    LogChange({TChange::TKind::SetMark, "HasRead", 0, TChange::Identity(mail.MailRecord), {}, read});
    Changed();
}

void TKvMailStore::SetImportant(TKvMimeObj& mail, bool important)
{
    mail.MailInfo.IsImportant = important;
    if (!mail.MailRecord) return;
    KvMailIndex::SetMark(mail.MailRecord, "IsImportant", important);
    LogChange({TChange::TKind::SetMark, "IsImportant", 0, TChange::Identity(mail.MailRecord), {}, important});
    Changed();
}

void TKvMailStore::DeleteMail(TKvMimeObj& mail, std::string_view treeName)
{
    const TKvMailInfo& info = mail.MailInfo;
    std::vector<std::string> names = {info.MailFile};
    if (mail.MailRecord) names.push_back(mail.MailRecord.attribute("MailFile").value());

    std::error_code ignored;
    for (const std::string& path : names)
        if (!path.empty()) fs::remove(path, ignored);
    fs::remove(KvMailNames::PreviewPagePath(info.Subject, info.Date), ignored);
    const std::vector<std::string> entries = KvMailIndex::AttachmentEntries(info.AttachName);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string path = KvMailNames::AttachmentPathOfEntry(entries[i], info.Date, i);
        if (!path.empty()) fs::remove(path, ignored);
    }
    mail.Attachments.clear();

    if (treeName != KvMailIndex::kInboxFolder && treeName != address_) return;
    for (const std::string& path : names) {
        pugi::xml_node record = FindInboxRecord(path);
        if (!record) continue;
        ForgetInboxRecord(record);
        LogChange({TChange::TKind::RemoveRecord, {}, 0, TChange::Identity(record)});
        record.parent().remove_child(record);
        if (mail.MailRecord == record) mail.MailRecord = pugi::xml_node();
        Changed();
        return;
    }
}

std::string TKvMailStore::FreeMailFileName(const TKvMailInfo& info, int mailNo, std::string_view bytes) const
{
    const std::string folder = BoxPath(KvMailIndex::kInboxFolder) + "/";
    std::string name = KvMailNames::MailFileName(info.From, info.Subject, info.Date, mailNo);
    const std::string hashed =
        info.From + info.Subject + KvMailNames::DateStamp(info.Date) + std::to_string(mailNo) + "#";
    for (int n = 1; IsFile(folder + name) && !FileHasBytes(folder + name, bytes); ++n)
        name = KvMailNames::TextDigest(hashed + std::to_string(n)) + ".eml";
    return name;
}

bool TKvMailStore::StoreReceivedMail(std::string_view bytes, std::string_view uid, int mailNo, TKvMimeObj& mail)
{
    const std::string folder = BoxPath(KvMailIndex::kInboxFolder);
    kv::CreateFolders(folder);
    const std::string path = folder + "/" + FreeMailFileName(mail.MailInfo, mailNo, bytes);
    if (!IsFile(path)) {
        std::string error = WriteFileReplacing(path, bytes, false);
        if (!error.empty()) throw Exception(error);
    }
    mail.MailInfo.MailFile = path;
    pugi::xml_node record = FindInboxRecord(path);
    const bool added = !record;
    if (added) record = AddRecord(KvMailIndex::kInbox, mail.MailInfo);
    mail.MailRecord = record;
    uidl_.Append(uid);
    return added;
}

void TKvMailStore::Tick()
{
    if (writer_) {
        std::string error = writer_->TakeError();
        if (!error.empty()) {
            dirty_ = true;
            if (OnSaveError) OnSaveError(error);
        }
    }
    if (writeBlocked_) return;
    const std::int64_t now = clock_.MonotonicMs();
    const bool write = dirty_ && (!written_ || now - lastWriteMs_ >= kWritePauseMs);
    if (write) {
        NameRoot();
        dirty_ = false;
        written_ = true;
        lastWriteMs_ = now;
    }
    // The writer's copy follows every tick (the index as read included), so that a write finds it at hand.
    if (!write && changes_.empty()) return;
    if (!writer_) StartWriter();
    writer_->Post(std::exchange(changes_, {}), write);
}

void TKvMailStore::WaitForWrites()
{
    if (writer_) writer_->WaitIdle();
}

void TKvMailStore::Flush()
{
    if (writer_) {
        writer_->WaitIdle();
        if (!writer_->TakeError().empty()) dirty_ = true;
    }
    if (dirty_) Save();
}

void TKvMailStore::Save()
{
    if (writeBlocked_) return;
    NameRoot();
    if (!writer_) StartWriter();
    writer_->Post(std::exchange(changes_, {}));
    writer_->WaitIdle();
    std::string error = writer_->TakeError();
    if (!error.empty()) {
        dirty_ = true;
        throw Exception(error);
    }
    dirty_ = false;
    written_ = true;
    lastWriteMs_ = clock_.MonotonicMs();
}

// ---- the mail page's hold ----

TKvMailPageStore::TKvMailPageStore(std::string mailPath, TKvMailStoreClock clock)
    : mailPath_(std::move(mailPath)), clock_(std::move(clock))
{
}

TKvMailPageStore::~TKvMailPageStore()
{
    ClearMailObjects();
    if (!store_) return;
    try {
        store_->Flush();
    } catch (const Exception& e) {
        if (TKvMailStore::OnSaveError) TKvMailStore::OnSaveError(e.Message());
    }
}

void TKvMailPageStore::OpenMailStore(const TKvMailConfig& account) { OpenMailStore(account.EmailAddress()); }

void TKvMailPageStore::OpenMailStore(const std::string& address)
{
    if (store_ && store_->Address() == address) return;
    if (store_) store_->Flush();
    ClearMailObjects();
    listedBox_.clear();
    store_.reset();
    store_ = TKvMailStore::Open(mailPath_, address, clock_);
}

const std::vector<std::unique_ptr<TKvMimeObj>>& TKvMailPageStore::FillMailList(std::string_view treeName)
{
    ClearMailObjects();
    if (store_) objects_ = store_->ReadBox(treeName);
    listedBox_ = std::string(treeName);
    return objects_;
}

TKvMimeObj* TKvMailPageStore::AdoptMailObject(std::unique_ptr<TKvMimeObj> mail)
{
    objects_.push_back(std::move(mail));
    return objects_.back().get();
}

void TKvMailPageStore::ClearMailObjects()
{
    while (!objects_.empty()) objects_.pop_back();
}

void TKvMailPageStore::DeleteMail(TKvMimeObj* mail, std::string_view treeName)
{
    auto it = std::find_if(objects_.begin(), objects_.end(), [&](const auto& owned) { return owned.get() == mail; });
    if (!mail || !store_) return;
    store_->DeleteMail(*mail, treeName);
    if (it != objects_.end()) objects_.erase(it);
}
