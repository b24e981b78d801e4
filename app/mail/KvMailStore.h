// The mail store of one account: the ".eml" files of its box folders, the index "MailRs.Cfg" and the inbox's UIDL
// file. One store is open per account folder; the mail page and a running receive share it.
//
// Threads: a store is used on the thread that opened it (the main thread: the receive dialog runs there and the
// POP3 events reach it synchronized). Only the index file is written elsewhere: the store's writer thread keeps a
// copy of the index of its own. A change marks the index dirty and is noted as a change to replay; Tick (which the
// owner calls from a timer, every 250 ms or so) hands the changes noted since the last tick to the writer, which
// replays them on its copy and, at most once a second while the index is dirty, serialises the copy beside the index
// and renames it over, so the owner never serialises the index. Close and Flush write at once.
#pragma once

#include "DateTime.h"
#include "KvEmailCommon.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class TKvMailConfig;

// Where a store takes the time from: the current date of records without one, and a monotonic clock that paces
// the index writes.
struct TKvMailStoreClock {
    std::function<kv::TDateTime()> Now;
    std::function<std::int64_t()> MonotonicMs;

    static TKvMailStoreClock System();
};

// The UIDL file of an inbox: one unique id per line, as the server gave it, in the order first stored.
class TKvUidlFile {
public:
    explicit TKvUidlFile(std::string path);

    const std::string& Path() const { return path_; }
    // Ids compare exactly: letter case matters.
    bool Contains(std::string_view uid) const;
    int Count() const { return static_cast<int>(order_.size()); }
    // Appends the id to the list and to the file, unless it is known, empty or not one line. Raises Exception
    // when the file cannot be written.
    void Append(std::string_view uid);

private:
    std::string path_;
    std::vector<std::string> order_;
    std::unordered_set<std::string> known_;
};

class TKvMailStore {
public:
    // Told when an index write that nobody waits for fails; the index stays dirty and is written again later.
    static std::function<void(const std::string&)> OnSaveError;

    // The account's open store, or the store opened now: the account folder (created when missing; it and the mail
    // folder made the user's alone), its index (loaded, or rebuilt from the box folders when there is none) and the
    // inbox files no record names.
    static std::shared_ptr<TKvMailStore> Open(const std::string& mailPath, const std::string& address,
                                              TKvMailStoreClock clock = TKvMailStoreClock::System());
    // Ticks every open store.
    static void TickOpenStores();

    ~TKvMailStore();  // writes a dirty index
    TKvMailStore(const TKvMailStore&) = delete;
    TKvMailStore& operator=(const TKvMailStore&) = delete;

    const std::string& Address() const { return address_; }
    const std::string& AccountFolder() const { return folder_; }
    std::string IndexPath() const;
    std::string BoxPath(std::string_view folderName) const;
    // Damaged index set aside, files that could not be read: the texts for the user; empty when all went well.
    const std::vector<std::string>& Problems() const { return problems_; }
    // The problems, for the one who shows them: none are left to show again.
    std::vector<std::string> TakeProblems() { return std::exchange(problems_, {}); }

    pugi::xml_node Root() const { return document_.document_element(); }
    // A box element of the root ("ReciveBox", "RecycleBox", "SendBox"); empty when the index has none.
    pugi::xml_node Box(const char* element) const;

    // Appends a record to the box for every ".eml" file of the folder, in name order; a file that cannot be read
    // is skipped. Answers the number of records added.
    int IndexMailFolder(const std::string& folder, pugi::xml_node box);
    // The records of the box the account tree lists under that name (see KvMailIndex::BoxElement), in order, as
    // mail objects linked to their records; none for a box the index lacks.
    std::vector<std::unique_ptr<TKvMimeObj>> ReadBox(std::string_view treeName) const;
    // A mail object of one record.
    std::unique_ptr<TKvMimeObj> MailObject(pugi::xml_node record) const;
    // The message file of a record: its MailFile, or the same bare name in its box folder when that is where the
    // file now lies.
    std::string MailFilePath(pugi::xml_node record) const;

    // Appends a record to the box (created when missing); the index becomes dirty.
    pugi::xml_node AddRecord(const char* boxElement, const TKvMailInfo& info);
    // The first inbox record whose MailFile is the path, without regard to case.
    pugi::xml_node FindInboxRecord(std::string_view mailFile) const;
    // Marks written into the object and its record.
    void SetRead(TKvMimeObj& mail, bool read);
    void SetImportant(TKvMimeObj& mail, bool important);
    // Deletes the message file, its preview page and unpacked attachments; the inbox record only when the tree
    // shows the account or its inbox (treeName is the address or "收件箱").
    void DeleteMail(TKvMimeObj& mail, std::string_view treeName);

    // The UIDL file of the inbox.
    const TKvUidlFile& Uidl() const { return uidl_; }
    // Stores a received message: its ".eml" file in the inbox (the next free name when another message holds
    // it), a record unless one names that file already, then its id in the UIDL file. Fills MailFile and
    // MailRecord of the parsed object; answers whether a record was added.
    bool StoreReceivedMail(std::string_view bytes, std::string_view uid, int mailNo, TKvMimeObj& mail);

    bool Dirty() const { return dirty_; }
    // Hands the changes since the last tick to the writer, which writes the index when it is dirty and the last
    // write began a second ago or more.
    void Tick();
    // Waits until the snapshot handed to the writer is on disk (or failed).
    void WaitForWrites();
    // Writes a dirty index now and waits for it. Raises Exception when it cannot be written.
    void Flush();
    // Writes the index now, dirty or not.
    void Save();

private:
    class TWriter;
    class TLargeText;
    struct TChange;
    struct TNoCaseHash {
        std::size_t operator()(std::string_view text) const;
    };
    struct TNoCaseEqual {
        bool operator()(std::string_view a, std::string_view b) const;
    };

    TKvMailStore(std::string mailPath, std::string address, TKvMailStoreClock clock);
    void Load();
    void Rebuild();
    void SetAside(const std::string& reason);
    // Gives the records of the rebuilt index the marks the damaged index's text still holds for their files.
    void CarryMarks(std::string_view damaged);
    void IndexLooseInboxFiles();
    void RemoveLeftoverTempFiles(const std::string& folder) const;
    bool AddParsedFile(const std::string& path, pugi::xml_node box);
    void NoteInboxRecord(pugi::xml_node record);
    void ForgetInboxRecord(pugi::xml_node record);
    void Changed() { dirty_ = true; }
    void StartWriter();
    void LogChange(TChange change);
    pugi::xml_node AppendRecordTo(pugi::xml_node box, const TKvMailInfo& info);
    void NameRoot();
    // The box-folder path of a record's file when it lies there and not where its MailFile says.
    std::optional<std::string> MovedMailFilePath(pugi::xml_node record) const;
    std::string FreeMailFileName(const TKvMailInfo& info, int mailNo, std::string_view bytes) const;
    std::unique_ptr<TKvMimeObj> MailObjectOf(pugi::xml_node record, kv::TDateTime now,
                                             const std::string& viewFolder) const;

    std::string folder_;
    std::string address_;
    TKvMailStoreClock clock_;
    std::unique_ptr<TLargeText> indexText_;  // the text the document was parsed in; goes after it
    pugi::xml_document document_;
    // Inbox records by their MailFile without regard to case: the first record of each name, mapped on first use.
    // A key is the record's own attribute text, which no change rewrites; a record leaves the map before it leaves
    // the index.
    mutable std::unordered_map<std::string_view, pugi::xml_node, TNoCaseHash, TNoCaseEqual> inboxByFile_;
    mutable bool inboxMapped_ = false;
    TKvUidlFile uidl_;
    std::vector<std::string> problems_;
    TKvContentIdMap scratchIds_;
    bool dirty_ = false;
    bool writeBlocked_ = false;
    std::int64_t lastWriteMs_ = 0;
    bool written_ = false;
    // Changes to the index since the last hand-over to the writer.
    std::vector<TChange> changes_;
    std::unique_ptr<TWriter> writer_;
};

// The mail page's hold on the store of the account it shows and the mail objects of the box it lists.
class TKvMailPageStore {
public:
    explicit TKvMailPageStore(std::string mailPath, TKvMailStoreClock clock = TKvMailStoreClock::System());
    ~TKvMailPageStore();  // writes the index, then lets the store go

    // Writes the index of the store open before when it belongs to another account, then opens this account's.
    void OpenMailStore(const TKvMailConfig& account);
    void OpenMailStore(const std::string& address);
    TKvMailStore* Store() const { return store_.get(); }
    std::shared_ptr<TKvMailStore> SharedStore() const { return store_; }

    // Frees the listed objects and reads the box's records into new ones.
    const std::vector<std::unique_ptr<TKvMimeObj>>& FillMailList(std::string_view treeName);
    const std::vector<std::unique_ptr<TKvMimeObj>>& MailObjects() const { return objects_; }
    const std::string& ListedBox() const { return listedBox_; }
    // A received message's object joins the list (the receive adds it while the inbox is listed).
    TKvMimeObj* AdoptMailObject(std::unique_ptr<TKvMimeObj> mail);
    // Frees every listed object, last first.
    void ClearMailObjects();
    // Deletes the message as the store does for the box shown in the tree, then frees its object.
    void DeleteMail(TKvMimeObj* mail, std::string_view treeName);

private:
    std::string mailPath_;
    TKvMailStoreClock clock_;
    std::shared_ptr<TKvMailStore> store_;
    std::vector<std::unique_ptr<TKvMimeObj>> objects_;
    std::string listedBox_;
};
