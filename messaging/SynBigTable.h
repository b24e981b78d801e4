// Keyed record container of the draft files: records appended back to back, an index written behind them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace kv {
class TSafeFileWriter;
}

// Records (byte strings) with positive IDs in one file; the index is rewritten behind the data on each write.
class TSynBigTable {
public:
    static constexpr uint32_t kMagicPlain = 0xABAB0002;
    static constexpr std::size_t kCacheableSize = 1048576;

    TSynBigTable(const std::string& fileName, int cacheSize);
    // Writes pending records; a failure here is swallowed, so callers that must know call UpdateToFile first.
    virtual ~TSynBigTable();
    TSynBigTable(const TSynBigTable&) = delete;
    TSynBigTable& operator=(const TSynBigTable&) = delete;

    // New ID, or 0 when the file is not open.
    int Add(std::string_view data);
    bool Get(int id, std::string& data);
    virtual bool Delete(int id);
    // Closes and deletes the file, then opens it anew and empty.
    virtual void Clear();
    // Writes pending records and the index. The new version is written beside the file, flushed to the disk and put
    // in its place whole, whatever `flush` says; throws Exception when it cannot be, leaving the file as it was.
    void UpdateToFile(bool flush);

    // False when the file could not be opened or was refused as damaged or foreign; Error() tells why.
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Error() const { return error_; }
    const std::string& FileName() const { return fileName_; }
    int Count() const { return count_; }
    int LastID() const { return lastID_; }
    int64_t InMemorySize() const { return inMemorySize_; }
    bool Modified() const { return modified_; }

protected:
    // For variants: opens nothing; the variant's constructor calls LoadFromFile once its own part exists.
    TSynBigTable(const std::string& fileName, int cacheSize, bool load);

    enum THeaderMode { hmMagic = 0, hmRead = 1, hmWrite = 2 };
    // hmMagic: the magic of the variant. hmRead: parses `section` (the S bytes of the key section); throws
    // TFormatError when they are not well formed. hmWrite: appends the key section to `out` and returns S.
    virtual uint32_t CustomHeader(THeaderMode mode, std::string_view section, std::string& out);

    struct TFormatError {};
    void LoadFromFile();
    // Deleted-list entries that are not free slots: the records counted out of the key count.
    int DeletedRecordCount() const;
    bool Exists(int id) const;

private:
    void Forget();
    void Close();
    void Refuse(const std::string& reason);
    void ReadIndex(int64_t fileSize);
    bool ReadRecord(int id, std::string& data);
    mode_t FileMode() const;
    void CopyFileData(kv::TSafeFileWriter& out, int64_t size) const;
    int64_t DataEnd() const { return endOffsets_.empty() ? 0 : endOffsets_.back(); }
    void CacheRecord(int id, const std::string& data);

    std::string fileName_;
    int fd_ = -1;
    std::string error_;
    int count_ = 0;
    int lastID_ = 0;
    int64_t inMemorySize_ = 0;
    std::vector<std::string> memRecords_;
    std::vector<int> memIDs_;
    std::vector<int> fileIDs_;
    std::vector<int64_t> endOffsets_;
    std::vector<int> deleted_;
    bool modified_ = false;
    int cacheSize_ = 0;
    std::vector<std::string> cacheRecords_;
    std::vector<int> cacheIDs_;
    int cachePos_ = 0;
};

// One unique key per record, kept sorted byte by byte; the key section sits between the data and the index.
class TSynBigTableString : public TSynBigTable {
public:
    static constexpr uint32_t kMagicKeyed = 0xABAB0003;
    static constexpr std::size_t kMaxKeyLength = 65535;

    TSynBigTableString(const std::string& fileName, int cacheSize);
    ~TSynBigTableString() override;

    // New ID; 0 when the key is empty, too long, already present, or the file is not open.
    int Add(std::string_view data, std::string_view key);
    using TSynBigTable::Get;
    bool Get(std::string_view key, std::string& data);
    int IDOf(std::string_view key) const;
    bool Delete(int id) override;
    void Clear() override;

    const std::vector<std::string>& Keys() const { return keys_; }

protected:
    uint32_t CustomHeader(THeaderMode mode, std::string_view section, std::string& out) override;

private:
    std::vector<std::string> keys_;
    std::vector<int> keyIDs_;
};
