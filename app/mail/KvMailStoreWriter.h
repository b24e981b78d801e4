// The mail store's index writer: a copy of the index of its own on a thread of its own, which replays the changes
// the store hands over and writes the index out; and the large text an index file is read into.
#pragma once

#include "KvMailIndex.h"
#include "KvMailStore.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

// A large text in memory of its own, asked of the system in huge pages where it gives them: a 15 MB index then costs
// a few page faults instead of thousands.
class TKvMailStore::TLargeText {
public:
    explicit TLargeText(std::size_t size);
    ~TLargeText();
    TLargeText(const TLargeText&) = delete;
    TLargeText& operator=(const TLargeText&) = delete;

    // The file read once at its size; empty on any error. A file that grows while it is read is read again. A file
    // of more than `limit` bytes is not read (*tooLarge is set then).
    static std::unique_ptr<TLargeText> ReadFile(const std::string& path, std::uint64_t limit = UINT64_MAX,
                                                bool* tooLarge = nullptr);

    char* Data() { return data_; }
    std::size_t Size() const { return size_; }
    std::string_view View() const { return {data_, size_}; }

private:
    void* mapping_;
    std::size_t mapped_ = 0;
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

// One change to the index as the writer's copy replays it. A box is named by its place among the root's children; a
// record by its identity in the store's own document (the address of its node there, never followed by the
// writer), which the writer maps to its copy of that record.
struct TKvMailStore::TChange {
    enum class TKind { Load, RenameRoot, AppendBox, AppendRecord, SetMark, RemoveRecord };
    using TAttributes = std::vector<std::pair<std::string, std::string>>;

    TChange(TKind kind, std::string text, std::size_t box = 0, std::uintptr_t record = 0, TAttributes attributes = {},
            bool mark = false)
        : Kind(kind), Text(std::move(text)), Box(box), Record(record), Attributes(std::move(attributes)), Mark(mark)
    {
    }
    // Load of the file as read, whose records in document order have these identities. The writer parses the bytes
    // in place and keeps them with its copy.
    TChange(std::shared_ptr<TLargeText> bytes, std::vector<std::uintptr_t> records)
        : Kind(TKind::Load), Bytes(std::move(bytes)), Records(std::move(records))
    {
    }

    static std::uintptr_t Identity(pugi::xml_node record)
    {
        return reinterpret_cast<std::uintptr_t>(record.internal_object());
    }
    static TAttributes AttributesOf(pugi::xml_node node);
    // Every record of every box, in document order.
    template <class Visit>
    static void ForEachRecord(pugi::xml_node root, Visit visit)
    {
        for (pugi::xml_node box : root.children())
            for (pugi::xml_node record : box.children(KvMailIndex::kRecord)) visit(record);
    }

    TKind Kind;
    std::string Text;  // Load: the index's text (unless in Bytes); RenameRoot, AppendBox: the name; SetMark: the mark
    std::shared_ptr<TLargeText> Bytes;        // Load: the index file as read
    std::vector<std::uintptr_t> Records;      // Load
    std::size_t Box = 0;
    std::uintptr_t Record = 0;
    TAttributes Attributes;  // AppendRecord
    bool Mark = false;       // SetMark
};

// Keeps a copy of the index of its own, replays the changes handed to it and writes the copy out, so that the
// owner's part of a write is handing over the changes since the last one. The thread starts with the object.
class TKvMailStore::TWriter {
public:
    // Writes the serialised index; answers the error, empty when all went well.
    using TWriteFile = std::function<std::string(std::string_view bytes)>;

    explicit TWriter(TWriteFile write);
    ~TWriter();
    TWriter(const TWriter&) = delete;
    TWriter& operator=(const TWriter&) = delete;

    // The changes join those still waiting; once they are replayed the index is written, unless write is false
    // (the copy then gets ahead while nothing waits for it).
    void Post(std::vector<TChange> changes, bool write = true);
    void WaitIdle();
    // The error of a write since the last call; empty when there was none.
    std::string TakeError();

private:
    void Run();
    void Replay(TChange& change);

    TWriteFile write_;
    std::shared_ptr<TLargeText> copyText_;  // the text copy_ was parsed in, when it was parsed in place; goes after it
    pugi::xml_document copy_;
    std::unordered_map<std::uintptr_t, pugi::xml_node> records_;  // the store's record -> the copy's
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<TChange> pending_;
    bool workWanted_ = false;
    bool writeWanted_ = false;
    bool busy_ = false;
    bool stop_ = false;
    std::string error_;
    std::thread thread_;
};
