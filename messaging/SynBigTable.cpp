/*
 * Stores numbered records in one file: the record bytes lie one after another, followed by an
 * index and a 16-byte trailer. Loading reads the trailer (record count, deleted count, custom
 * section size, magic), then the index: custom section, last ID, record IDs, record end offsets
 * and deleted IDs. Added records stay in memory until UpdateToFile writes a whole new file that
 * copies the old record bytes, appends the new ones and a fresh index. Get checks the deleted
 * list, then a small ring cache, then memory, then the file. The keyed variant uses the
 * CustomHeader hook to keep its sorted keys and their IDs in the custom section.
 */
#include "SynBigTable.h"

#include "Exception.h"
#include "KvFiles.h"
#include "SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Count, deleted count, section size and magic: four 32-bit little-endian values at the very end
// of the file.
constexpr int64_t kTrailerSize = 16;

void PutLE32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutLE64(std::string& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Reads little-endian integers from a bounded buffer; running past its end is a format error.
template <typename Error>
class TIndexReader {
public:
    // The reader only looks at the bytes: the viewed buffer must outlive it.
    explicit TIndexReader(std::string_view bytes) : bytes_(bytes) {}
    uint32_t U32() { return static_cast<uint32_t>(Bits(4)); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    int64_t I64() { return static_cast<int64_t>(Bits(8)); }
    uint16_t U16() { return static_cast<uint16_t>(Bits(2)); }
    std::string_view Bytes(std::size_t n)
    {
        // Written as a subtraction because pos_ never exceeds the size; an addition of pos_ and n
        // could wrap around.
        if (n > bytes_.size() - pos_) throw Error{};
        std::string_view v = bytes_.substr(pos_, n);
        pos_ += n;
        return v;
    }
    bool AtEnd() const { return pos_ == bytes_.size(); }

private:
    // Builds the value from the last byte down, so the bytes 01 02 read as 0x0201.
    uint64_t Bits(int n)
    {
        std::string_view b = Bytes(static_cast<std::size_t>(n));
        uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[static_cast<std::size_t>(i)]);
        return v;
    }

    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// Loops over short reads and retries EINTR; an error or an early end of file gives false.
bool PRead(int fd, char* buf, std::size_t size, int64_t offset)
{
    while (size > 0) {
        ssize_t n = pread(fd, buf, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buf += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

std::string RefusedText(const std::string& fileName)
{
    return "文件“" + fileName + "”不是有效的草稿文件，或者已经损坏。";
}

}  // namespace

TSynBigTable::TSynBigTable(const std::string& fileName, int cacheSize) : TSynBigTable(fileName, cacheSize, true) {}

// The keyed variant passes false because during base construction a virtual call would reach only
// the base CustomHeader, so it loads from its own constructor.
TSynBigTable::TSynBigTable(const std::string& fileName, int cacheSize, bool load)
    : fileName_(fileName), cacheSize_(std::max(cacheSize, 0))
{
    if (load) LoadFromFile();
}

TSynBigTable::~TSynBigTable()
{
    try {
        UpdateToFile(false);
    } catch (const Exception&) {
        // The file keeps its previous contents; a caller that must know calls UpdateToFile itself.
    }
    Close();
}

void TSynBigTable::Forget()
{
    count_ = 0;
    lastID_ = 0;
    inMemorySize_ = 0;
    memRecords_.clear();
    memIDs_.clear();
    fileIDs_.clear();
    endOffsets_.clear();
    deleted_.clear();
    modified_ = false;
    // The cache slots start with ID 0, which no lookup matches, since Get rejects IDs below 1
    // before it searches the cache.
    cacheRecords_.assign(static_cast<std::size_t>(cacheSize_), std::string());
    cacheIDs_.assign(static_cast<std::size_t>(cacheSize_), 0);
    cachePos_ = 0;
}

void TSynBigTable::Close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void TSynBigTable::Refuse(const std::string& reason)
{
    Close();
    Forget();
    error_ = reason;
}

void TSynBigTable::LoadFromFile()
{
    Close();
    Forget();
    error_.clear();
    // O_CREAT turns a missing file into an empty table. On failure fd_ stays -1, so Add returns 0
    // and Get returns false.
    fd_ = ::open(fileName_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kv::kPrivateFileMode);
    if (fd_ < 0) {
        error_ = "无法打开文件“" + fileName_ + "”：" + kv::SysErrorMessage(errno);
        return;
    }
    struct stat st {};
    if (fstat(fd_, &st) != 0) return Refuse(RefusedText(fileName_));
    if (st.st_size == 0) return;  // empty table; written only once records are added
    // Shorter than a trailer: what is left of a cut write, not an empty draft.
    if (st.st_size < kTrailerSize) return Refuse(RefusedText(fileName_));
    try {
        ReadIndex(st.st_size);
    } catch (const TFormatError&) {
        Refuse(RefusedText(fileName_));
    }
}

void TSynBigTable::ReadIndex(int64_t fileSize)
{
    char trailerBytes[kTrailerSize];
    if (!PRead(fd_, trailerBytes, sizeof trailerBytes, fileSize - kTrailerSize)) throw TFormatError{};
    TIndexReader<TFormatError> trailer(std::string_view(trailerBytes, sizeof trailerBytes));
    int32_t count = trailer.I32();
    int32_t deletedCount = trailer.I32();
    int32_t sectionSize = trailer.I32();
    std::string none;
    // Each class checks its own magic, so a keyed file does not load as a plain table, nor the
    // reverse.
    if (trailer.U32() != CustomHeader(hmMagic, {}, none)) throw TFormatError{};
    if (count < 0 || deletedCount < 0 || sectionSize < 0) throw TFormatError{};
    // With no records nothing else is read, and lastID_ stays 0.
    if (count == 0) return;

    // Four bytes per ID and eight per offset give 12 per record, plus four per deleted ID, the
    // section, four for the last ID and the 16 of the trailer. For 2 records, 1 deleted ID and no
    // section this gives 24 + 4 + 0 + 20 = 48. The terms are computed in 64 bits, so large counts
    // cannot overflow.
    int64_t indexSize = 12 * int64_t{count} + 4 * int64_t{deletedCount} + sectionSize + 20;
    if (indexSize > fileSize) throw TFormatError{};
    int64_t indexStart = fileSize - indexSize;
    std::string index(static_cast<std::size_t>(indexSize - kTrailerSize), '\0');
    if (!PRead(fd_, index.data(), index.size(), indexStart)) throw TFormatError{};

    TIndexReader<TFormatError> in(index);
    // The order of reads here must match the order of writes in UpdateToFile.
    std::string_view section = in.Bytes(static_cast<std::size_t>(sectionSize));
    int lastID = in.I32();
    std::vector<int> ids(static_cast<std::size_t>(count));
    for (int& id : ids) id = in.I32();
    std::vector<int64_t> offsets(static_cast<std::size_t>(count));
    for (int64_t& offset : offsets) offset = in.I64();
    std::vector<int> deleted(static_cast<std::size_t>(deletedCount));
    for (int& id : deleted) id = in.I32();

    // IDs ascend (lookups search them), records lie one after another and end where the index begins.
    int previousID = 0;
    // previousID starts at 0, so every ID must be at least 1.
    for (int id : ids) {
        if (id <= previousID || id > lastID) throw TFormatError{};
        previousID = id;
    }
    // The first record starts at offset 0, and each offset is the end of its own record.
    int64_t previousEnd = 0;
    for (int64_t end : offsets) {
        if (end < previousEnd) throw TFormatError{};
        previousEnd = end;
    }
    if (previousEnd != indexStart) throw TFormatError{};

    count_ = count;
    lastID_ = lastID;
    fileIDs_ = std::move(ids);
    endOffsets_ = std::move(offsets);
    deleted_ = std::move(deleted);
    // Runs only after count_ and deleted_ are set, because the keyed reader uses Count and
    // DeletedRecordCount to size its key list.
    CustomHeader(hmRead, section, none);
}

uint32_t TSynBigTable::CustomHeader(THeaderMode mode, std::string_view, std::string&)
{
    // The plain table has no custom section: it appends nothing when writing and ignores the
    // section when reading.
    return mode == hmMagic ? kMagicPlain : 0;
}

int TSynBigTable::DeletedRecordCount() const
{
    // Zero entries are free slots that Delete can reuse, not deleted records.
    return static_cast<int>(std::count_if(deleted_.begin(), deleted_.end(), [](int id) { return id != 0; }));
}

int TSynBigTable::Add(std::string_view data)
{
    // IDs are never reused, so once INT_MAX has been given out no more records can be added.
    // Because each new ID exceeds all earlier ones, memIDs_ stays sorted for binary search.
    if (fd_ < 0 || lastID_ == INT_MAX) return 0;
    ++lastID_;
    memRecords_.emplace_back(data);
    memIDs_.push_back(lastID_);
    inMemorySize_ += static_cast<int64_t>(data.size());
    modified_ = true;
    return lastID_;
}

bool TSynBigTable::Exists(int id) const
{
    if (id < 1 || id > lastID_) return false;
    // Only the ID lists are searched, so a deleted record still counts as existing here.
    return std::binary_search(memIDs_.begin(), memIDs_.end(), id) ||
           std::binary_search(fileIDs_.begin(), fileIDs_.end(), id);
}

bool TSynBigTable::Get(int id, std::string& data)
{
    if (fd_ < 0 || id < 1 || id > lastID_) return false;
    // The deleted list is checked before the cache, so a record that was cached and then deleted
    // is not returned.
    if (std::find(deleted_.begin(), deleted_.end(), id) != deleted_.end()) return false;
    auto cached = std::find(cacheIDs_.begin(), cacheIDs_.end(), id);
    if (cached != cacheIDs_.end()) {
        data = cacheRecords_[static_cast<std::size_t>(cached - cacheIDs_.begin())];
        return true;
    }
    if (!ReadRecord(id, data)) return false;
    // Large records bypass the cache so that it holds only small copies.
    if (data.size() < kCacheableSize) CacheRecord(id, data);
    return true;
}

bool TSynBigTable::ReadRecord(int id, std::string& data)
{
    auto mem = std::lower_bound(memIDs_.begin(), memIDs_.end(), id);
    if (mem != memIDs_.end() && *mem == id) {
        data = memRecords_[static_cast<std::size_t>(mem - memIDs_.begin())];
        return true;
    }
    auto file = std::lower_bound(fileIDs_.begin(), fileIDs_.end(), id);
    if (file == fileIDs_.end() || *file != id) return false;
    std::size_t k = static_cast<std::size_t>(file - fileIDs_.begin());
    // A record runs from the previous record's end offset to its own. With offsets {10, 25},
    // record 1 covers bytes 10 to 25, which is 15 bytes.
    int64_t start = k == 0 ? 0 : endOffsets_[k - 1];
    std::string bytes(static_cast<std::size_t>(endOffsets_[k] - start), '\0');
    if (!PRead(fd_, bytes.data(), bytes.size(), start)) return false;
    data = std::move(bytes);
    return true;
}

void TSynBigTable::CacheRecord(int id, const std::string& data)
{
    if (cacheSize_ == 0) return;
    // Ring buffer: each new entry overwrites the oldest slot, and cachePos_ wraps to 0 at
    // cacheSize_.
    cacheRecords_[static_cast<std::size_t>(cachePos_)] = data;
    cacheIDs_[static_cast<std::size_t>(cachePos_)] = id;
    cachePos_ = (cachePos_ + 1) % cacheSize_;
}

bool TSynBigTable::Delete(int id)
{
    if (!Exists(id)) return false;
    // Deleting the same ID twice changes nothing and still returns true.
    if (std::find(deleted_.begin(), deleted_.end(), id) != deleted_.end()) return true;
    auto slot = std::find(deleted_.begin(), deleted_.end(), 0);
    if (slot != deleted_.end())
        *slot = id;
    else
        deleted_.push_back(id);
    modified_ = true;
    return true;
}

void TSynBigTable::Clear()
{
    Close();
    ::unlink(fileName_.c_str());
    // Unlinking first means that the reload creates a new empty file.
    LoadFromFile();
}

mode_t TSynBigTable::FileMode() const
{
    struct stat st {};
    if (fstat(fd_, &st) != 0) return kv::kPrivateFileMode;
    // The replacement file keeps the permission bits of the current one. If they cannot be read,
    // the private mode is used.
    return st.st_mode & 07777;
}

void TSynBigTable::CopyFileData(kv::TSafeFileWriter& out, int64_t size) const
{
    std::string chunk;
    for (int64_t at = 0; at < size;) {
        // Copies in chunks of at most 1 MiB.
        chunk.resize(static_cast<std::size_t>(std::min<int64_t>(size - at, 1 << 20)));
        // errno is cleared first, so a read that ends early without an error is reported as a
        // truncated file.
        errno = 0;
        if (!PRead(fd_, chunk.data(), chunk.size(), at))
            throw kv::EFileError(fileName_, errno ? kv::SysErrorMessage(errno) : "文件被截短");
        out.Write(chunk);
        at += static_cast<int64_t>(chunk.size());
    }
}

void TSynBigTable::UpdateToFile(bool /*flush*/)
{
    if (fd_ < 0 || !modified_) return;

    // The new state is built aside and taken over only once the file holds it.
    std::vector<int> ids = fileIDs_;
    std::vector<int64_t> offsets = endOffsets_;
    std::vector<int> deleted = deleted_;
    std::vector<std::size_t> toWrite;
    int64_t end = DataEnd();
    // The new records are appended after the record bytes already in the file, so the old index is
    // dropped.
    const int64_t dataStart = end;
    for (std::size_t i = 0; i < memRecords_.size(); ++i) {
        auto listed = std::find(deleted.begin(), deleted.end(), memIDs_[i]);
        // A record deleted before it was ever saved is not written, and its entry in the deleted
        // list becomes a free slot.
        if (listed != deleted.end()) {
            *listed = 0;
            continue;
        }
        toWrite.push_back(i);
        end += static_cast<int64_t>(memRecords_[i].size());
        ids.push_back(memIDs_[i]);
        offsets.push_back(end);
    }
    // Free slots inside the list would be counted as deleted records and shift the keys on reload.
    deleted.erase(std::remove(deleted.begin(), deleted.end(), 0), deleted.end());

    std::string index;
    // The hook appends the custom section to the start of the index and returns its length. The
    // trailer stores that length, and ReadIndex uses it.
    uint32_t sectionSize = CustomHeader(hmWrite, {}, index);
    PutLE32(index, static_cast<uint32_t>(lastID_));
    for (int id : ids) PutLE32(index, static_cast<uint32_t>(id));
    for (int64_t offset : offsets) PutLE64(index, static_cast<uint64_t>(offset));
    for (int id : deleted) PutLE32(index, static_cast<uint32_t>(id));
    PutLE32(index, static_cast<uint32_t>(ids.size()));
    PutLE32(index, static_cast<uint32_t>(deleted.size()));
    PutLE32(index, sectionSize);
    PutLE32(index, CustomHeader(hmMagic, {}, index));

    // The new version goes to a file beside this one and takes its place whole, so a write cut short at any byte
    // leaves the previous version as it was.
    try {
        kv::TSafeFileWriter out(fileName_, FileMode());
        CopyFileData(out, dataStart);
        for (std::size_t i : toWrite) out.Write(memRecords_[i]);
        out.Write(index);
        out.Commit();
        Close();
        // From here on the handle refers to the new file, so later reads use its offsets.
        fd_ = out.TakeHandle();
    } catch (const kv::EFileError& e) {
        // If this throws, none of the state below has been changed yet: the table still matches
        // the previous file, and the unsaved records remain in memory.
        throw Exception("保存文件“" + fileName_ + "”失败：" + e.Reason());
    }

    fileIDs_ = std::move(ids);
    endOffsets_ = std::move(offsets);
    deleted_ = std::move(deleted);
    count_ = static_cast<int>(fileIDs_.size());
    memRecords_.clear();
    memIDs_.clear();
    inMemorySize_ = 0;
    modified_ = false;
}

// ---- keyed variant

TSynBigTableString::TSynBigTableString(const std::string& fileName, int cacheSize)
    : TSynBigTable(fileName, cacheSize, false)
{
    // Loading here ensures that ReadIndex calls this class's CustomHeader and reads the key
    // section.
    LoadFromFile();
}

TSynBigTableString::~TSynBigTableString()
{
    // The base destructor no longer sees the key section, so the keyed index is written here.
    try {
        UpdateToFile(false);
    } catch (const Exception&) {
    }
}

uint32_t TSynBigTableString::CustomHeader(THeaderMode mode, std::string_view section, std::string& out)
{
    if (mode == hmMagic) return kMagicKeyed;
    if (mode == hmWrite) {
        // Section layout: the ID of each key in key order, then the size of the key block, then
        // each key with a two-byte little-endian length. For the keys "ab" and "c" the block size
        // is 4 + 3 = 7.
        std::size_t start = out.size();
        for (int id : keyIDs_) PutLE32(out, static_cast<uint32_t>(id));
        std::size_t blockSize = 0;
        for (const std::string& key : keys_) blockSize += 2 + key.size();
        PutLE32(out, static_cast<uint32_t>(blockSize));
        for (const std::string& key : keys_) {
            out += static_cast<char>(key.size() & 0xFF);
            out += static_cast<char>(key.size() >> 8);
            out += key;
        }
        // Returns the number of bytes appended, which becomes the section size in the trailer.
        return static_cast<uint32_t>(out.size() - start);
    }

    TIndexReader<TFormatError> in(section);
    // Deleted records keep no key, so the number of keys is the record count minus the deleted
    // IDs.
    int keyCount = Count() - DeletedRecordCount();
    if (keyCount < 0) throw TFormatError{};
    std::vector<int> ids(static_cast<std::size_t>(keyCount));
    for (int& id : ids) id = in.I32();
    uint32_t blockSize = in.U32();
    TIndexReader<TFormatError> block(in.Bytes(blockSize));
    // The section must be used up exactly; leftover bytes make the file invalid.
    if (!in.AtEnd()) throw TFormatError{};
    std::vector<std::string> keys(static_cast<std::size_t>(keyCount));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys[i] = block.Bytes(block.U16());
        // Lookups search the keys, so they must ascend strictly.
        if (i > 0 && !(keys[i - 1] < keys[i])) throw TFormatError{};
    }
    if (!block.AtEnd()) throw TFormatError{};
    keys_ = std::move(keys);
    keyIDs_ = std::move(ids);
    return 0;
}

int TSynBigTableString::Add(std::string_view data, std::string_view key)
{
    if (key.empty() || key.size() > kMaxKeyLength || !IsOpen()) return 0;
    // keys_ is sorted, and keyIDs_ holds the ID of each key at the same position.
    auto at = std::lower_bound(keys_.begin(), keys_.end(), key);
    // An empty, too long or duplicate key adds nothing and gives 0.
    if (at != keys_.end() && *at == key) return 0;
    int id = TSynBigTable::Add(data);
    if (id == 0) return 0;
    std::size_t k = static_cast<std::size_t>(at - keys_.begin());
    keys_.insert(at, std::string(key));
    // The ID is inserted at the key's index so that both lists stay aligned.
    keyIDs_.insert(keyIDs_.begin() + static_cast<std::ptrdiff_t>(k), id);
    return id;
}

int TSynBigTableString::IDOf(std::string_view key) const
{
    auto at = std::lower_bound(keys_.begin(), keys_.end(), key);
    // 0 means no such key, since record IDs start at 1.
    if (at == keys_.end() || *at != key) return 0;
    return keyIDs_[static_cast<std::size_t>(at - keys_.begin())];
}

bool TSynBigTableString::Get(std::string_view key, std::string& data)
{
    int id = IDOf(key);
    return id != 0 && TSynBigTable::Get(id, data);
}

bool TSynBigTableString::Delete(int id)
{
    if (!TSynBigTable::Delete(id)) return false;
    auto at = std::find(keyIDs_.begin(), keyIDs_.end(), id);
    if (at != keyIDs_.end()) {
        // Removing the key lets a later Add reuse it.
        keys_.erase(keys_.begin() + (at - keyIDs_.begin()));
        keyIDs_.erase(at);
    }
    return true;
}

void TSynBigTableString::Clear()
{
    // The keys are dropped before the reload, which finds an empty file and reads no section.
    keys_.clear();
    keyIDs_.clear();
    TSynBigTable::Clear();
}
