/*
 * Checks the record container on disk in its two variants: a plain table of records numbered from
 * 1, and a keyed table that also maps unique string keys to records. Tests build files through the
 * table, compare their bytes with layouts assembled from the LE16/LE32/LE64 helpers, and reopen
 * them to check round trips, deletion, the read cache and the key rules. Damaged, truncated or
 * foreign files must be refused with an error and left byte for byte as they were. Saves must
 * replace the file only when complete: a failed or cut-short write keeps the previous file and its
 * mode, and a device is never replaced.
 */
#include "SynBigTable.h"

#include "Exception.h"
#include "KvTestSupport.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// Little-endian encodings used to assemble expected file bytes: LE32(3) gives the bytes 03 00 00
// 00.
std::string LE32(uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

std::string LE64(uint64_t v)
{
    std::string s;
    for (int i = 0; i < 8; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

std::string LE16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// Distinct records of different lengths, with 0 to 36 trailing 'x'.
std::string Record(int i) { return "record " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 37), 'x'); }

// Each test gets its own temporary folder with a draft.mbk path in it. FolderEntries counts the
// folder's entries to catch leftover temporary files, and Mode gives the permission bits, or 0 if
// stat fails.
class SynBigTableTest : public ::testing::Test {
protected:
    kvtest::TempDir dir;
    std::string path = dir.File("draft.mbk");

    std::string Bytes() { return kvtest::ReadFile(path); }
    std::size_t FolderEntries() const
    {
        auto entries = std::filesystem::directory_iterator(dir.Path());
        return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
    }
    mode_t Mode() const
    {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    // A keyed file with keys "k0".."k4" holding "v0".."v4".
    std::string MakeKeyedFile()
    {
        {
            // The table is scoped so that its destructor writes the file before Bytes reads it;
            // IDs 1 to 5 go to k0 to k4, giving the 10 data bytes "v0v1v2v3v4".
            TSynBigTableString t(path, 0);
            for (int i = 0; i < 5; ++i) t.Add("v" + std::to_string(i), "k" + std::to_string(i));
        }
        return Bytes();
    }
};

// After the data come last ID 3, the IDs 1, 2, 3, and the 64-bit end offsets 3, 6, 11 into the
// data. The 16-byte trailer then holds record count 3, deleted count 0, key-section size 0 and the
// plain variant's magic value.
TEST_F(SynBigTableTest, PlainFileOfThreeRecordsHasTheDocumentedBytes)
{
    {
        TSynBigTable t(path, 0);
        EXPECT_EQ(t.Add("one"), 1);
        EXPECT_EQ(t.Add("two"), 2);
        EXPECT_EQ(t.Add("three"), 3);
    }
    std::string expected = "onetwothree" + LE32(3) + LE32(1) + LE32(2) + LE32(3) + LE64(3) + LE64(6) + LE64(11) +
                           LE32(3) + LE32(0) + LE32(0) + LE32(0xABAB0002);
    EXPECT_EQ(Bytes(), expected);
}

// Keys "a" and "b" are stored sorted, though "b" was added first. The 18-byte key section is count
// 2, two 32-bit fields (the last is 6, the size of the two length-prefixed keys), then the keys.
// Its size 18 sits in the trailer, and the keyed variant ends with its own magic value. IDOf gives
// 0 for an absent key.
TEST_F(SynBigTableTest, KeyedFileStoresKeysSortedWhateverTheOrderOfAddition)
{
    {
        TSynBigTableString t(path, 0);
        EXPECT_EQ(t.Add("BB", "b"), 1);
        EXPECT_EQ(t.Add("A", "a"), 2);
    }
    std::string keySection = LE32(2) + LE32(1) + LE32(6) + LE16(1) + "a" + LE16(1) + "b";
    std::string expected = "BBA" + keySection + LE32(2) + LE32(1) + LE32(2) + LE64(2) + LE64(3) + LE32(2) + LE32(0) +
                           LE32(18) + LE32(0xABAB0003);
    EXPECT_EQ(Bytes(), expected);

    TSynBigTableString again(path, 0);
    std::string data;
    EXPECT_TRUE(again.Get("a", data));
    EXPECT_EQ(data, "A");
    EXPECT_TRUE(again.Get("b", data));
    EXPECT_EQ(data, "BB");
    EXPECT_EQ(again.IDOf("a"), 2);
    EXPECT_EQ(again.IDOf("c"), 0);
}

TEST_F(SynBigTableTest, ManyRecordsRoundTripAcrossSeveralWrites)
{
    // A record just past kCacheableSize, read back at ID 501 in every pass.
    const std::string big(TSynBigTable::kCacheableSize + 5, 'B');
    {
        TSynBigTable t(path, 128);
        for (int i = 1; i <= 500; ++i) EXPECT_EQ(t.Add(Record(i)), i);
        EXPECT_EQ(t.Add(big), 501);
        // UpdateToFile(true) writes everything pending, so InMemorySize drops to 0 while Count
        // stays 501.
        t.UpdateToFile(true);
        EXPECT_EQ(t.Count(), 501);
        EXPECT_EQ(t.InMemorySize(), 0);
    }
    {
        // The reopened table continues the IDs at 502; record 650 is still pending, and Get serves
        // it from memory.
        TSynBigTable t(path, 128);
        EXPECT_EQ(t.Count(), 501);
        for (int i = 502; i <= 700; ++i) EXPECT_EQ(t.Add(Record(i)), i);
        std::string data;
        ASSERT_TRUE(t.Get(650, data));  // still in memory
        EXPECT_EQ(data, Record(650));
    }
    // A 16-entry cache against 700 records, so most reads go to disk.
    TSynBigTable t(path, 16);
    EXPECT_EQ(t.Count(), 700);
    EXPECT_EQ(t.LastID(), 700);
    std::string data;
    for (int pass = 0; pass < 2; ++pass) {  // the second pass reads partly from the cache
        for (int i = 1; i <= 700; ++i) {
            ASSERT_TRUE(t.Get(i, data)) << i;
            EXPECT_EQ(data, i == 501 ? big : Record(i)) << i;
        }
    }
}

TEST_F(SynBigTableTest, KeyedRecordsRoundTripWithBinaryAndLongKeys)
{
    // Keys up to kMaxKeyLength, keys with NUL and high bytes, and UTF-8 text all round-trip, and
    // Keys() returns the 303 keys sorted.
    const std::string longest(TSynBigTableString::kMaxKeyLength, 'k');
    const std::string binary("\x00\xff\x80 key", 7);
    {
        TSynBigTableString t(path, 128);
        for (int i = 0; i < 300; ++i) ASSERT_NE(t.Add(Record(i), "Attache" + std::to_string(i)), 0);
        EXPECT_NE(t.Add("L", longest), 0);
        EXPECT_NE(t.Add("bin", binary), 0);
        EXPECT_NE(t.Add("中文", "主题"), 0);
    }
    TSynBigTableString t(path, 128);
    ASSERT_TRUE(t.IsOpen()) << t.Error();
    EXPECT_EQ(t.Keys().size(), 303u);
    EXPECT_TRUE(std::is_sorted(t.Keys().begin(), t.Keys().end()));
    std::string data;
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(t.Get("Attache" + std::to_string(i), data));
        EXPECT_EQ(data, Record(i));
    }
    ASSERT_TRUE(t.Get(longest, data));
    EXPECT_EQ(data, "L");
    ASSERT_TRUE(t.Get(binary, data));
    EXPECT_EQ(data, "bin");
    ASSERT_TRUE(t.Get("主题", data));
    EXPECT_EQ(data, "中文");
}

// Adding under an existing, empty or over-long key returns 0 and changes nothing: LastID stays 1
// and the first value survives.
TEST_F(SynBigTableTest, KeysAreRefusedWhenEmptyTooLongOrPresent)
{
    TSynBigTableString t(path, 0);
    EXPECT_EQ(t.Add("x", "Subject"), 1);
    std::string before = Bytes();
    EXPECT_EQ(t.Add("y", "Subject"), 0);
    EXPECT_EQ(t.Add("y", ""), 0);
    EXPECT_EQ(t.Add("y", std::string(TSynBigTableString::kMaxKeyLength + 1, 'k')), 0);
    EXPECT_EQ(t.LastID(), 1);
    EXPECT_EQ(t.Keys().size(), 1u);
    std::string data;
    ASSERT_TRUE(t.Get("Subject", data));
    EXPECT_EQ(data, "x");
}

// Delete by IDOf, then Add under the same key, gives the new record the next ID, 3. The deleted ID
// 1 still counts in Count, but Get fails on it.
TEST_F(SynBigTableTest, ReplacingAKeyedRecordKeepsTheNewValue)
{
    {
        TSynBigTableString t(path, 0);
        t.Add("old subject", "Subject");
        t.Add("a@b", "SendTo");
    }
    {
        TSynBigTableString t(path, 0);
        ASSERT_TRUE(t.Delete(t.IDOf("Subject")));
        EXPECT_EQ(t.IDOf("Subject"), 0);
        EXPECT_EQ(t.Add("new subject", "Subject"), 3);
    }
    TSynBigTableString t(path, 0);
    EXPECT_EQ(t.Count(), 3);
    std::string data;
    ASSERT_TRUE(t.Get("Subject", data));
    EXPECT_EQ(data, "new subject");
    ASSERT_TRUE(t.Get("SendTo", data));
    EXPECT_EQ(data, "a@b");
    EXPECT_FALSE(t.Get(1, data));  // the old record stays in the data, listed as deleted
}

// Clear empties the file to zero bytes at once and drops all keys; the next Add starts again at ID
// 1.
TEST_F(SynBigTableTest, ClearStartsANewEmptyFile)
{
    MakeKeyedFile();
    {
        TSynBigTableString t(path, 0);
        t.Clear();
        EXPECT_EQ(t.Count(), 0);
        EXPECT_TRUE(t.Keys().empty());
        EXPECT_EQ(kvtest::ReadFile(path), "");
        EXPECT_EQ(t.Add("new", "k0"), 1);
    }
    TSynBigTableString t(path, 0);
    std::string data;
    ASSERT_TRUE(t.Get("k0", data));
    EXPECT_EQ(data, "new");
    EXPECT_EQ(t.IDOf("k1"), 0);
}

// ID 2 is added and deleted before any write, so its data never reaches the file and it is not
// listed as deleted. The IDs are 1 and 3, the offsets 3 and 8, the deleted count 0, and the last
// ID stays 3.
TEST_F(SynBigTableTest, RecordAddedAndDeletedBeforeWritingIsNotWritten)
{
    {
        TSynBigTable t(path, 0);
        t.Add("one");
        EXPECT_TRUE(t.Delete(t.Add("gone")));
        t.Add("three");
    }
    std::string expected = "onethree" + LE32(3) + LE32(1) + LE32(3) + LE64(3) + LE64(8) + LE32(2) + LE32(0) + LE32(0) +
                           LE32(0xABAB0002);
    EXPECT_EQ(Bytes(), expected);
}

// After deleting k1 (ID 2), the unwritten "pending" (ID 6) and k3 (ID 4), the trailer shows 5
// records and 2 deleted, because the never-written ID 6 drops out. k0, k2 and k4 still read back.
TEST_F(SynBigTableTest, FreeSlotsOfTheDeletedListAreNeverWritten)
{
    MakeKeyedFile();
    {
        TSynBigTableString t(path, 0);
        ASSERT_TRUE(t.Delete(t.IDOf("k1")));
        int pending = t.Add("p", "pending");
        ASSERT_TRUE(t.Delete(pending));
        ASSERT_TRUE(t.Delete(t.IDOf("k3")));  // deleted list now 2, 6, 4: the 6 becomes a free slot on write
    }
    std::string bytes = Bytes();
    // The key-section size is copied from the file itself, so only the two counts and the magic
    // value are checked.
    EXPECT_EQ(bytes.substr(bytes.size() - 16), LE32(5) + LE32(2) + bytes.substr(bytes.size() - 8, 4) + LE32(0xABAB0003));
    TSynBigTableString t(path, 0);
    ASSERT_TRUE(t.IsOpen()) << t.Error();
    std::string data;
    for (int i : {0, 2, 4}) {
        ASSERT_TRUE(t.Get("k" + std::to_string(i), data));
        EXPECT_EQ(data, "v" + std::to_string(i));
    }
    EXPECT_EQ(t.IDOf("k1"), 0);
    EXPECT_EQ(t.IDOf("pending"), 0);
}

// IDs outside 1..LastID fail Get and Delete, and a failed Get leaves data untouched. Deleting ID 1
// succeeds twice, after which Get on it fails.
TEST_F(SynBigTableTest, LookupsOutsideTheIDsFail)
{
    TSynBigTable t(path, 0);
    t.Add("a");
    std::string data = "unchanged";
    EXPECT_FALSE(t.Get(0, data));
    EXPECT_FALSE(t.Get(-1, data));
    EXPECT_FALSE(t.Get(2, data));
    EXPECT_EQ(data, "unchanged");
    EXPECT_FALSE(t.Delete(0));
    EXPECT_FALSE(t.Delete(2));
    EXPECT_TRUE(t.Delete(1));
    EXPECT_TRUE(t.Delete(1));
    EXPECT_FALSE(t.Get(1, data));
}

// With a 2-slot cache, records 1 and 2 fill it. The file's data is then changed on disk, so each
// read's result shows whether it came from the cache or from the disk.
TEST_F(SynBigTableTest, ReadsComeFromTheRingCacheOfTheGivenSize)
{
    {
        TSynBigTable t(path, 0);
        t.Add("111");
        t.Add("222");
        t.Add("333");
    }
    TSynBigTable t(path, 2);
    std::string data;
    ASSERT_TRUE(t.Get(1, data));
    ASSERT_TRUE(t.Get(2, data));
    // Change the records on disk behind the table's back: cached ones are still served from memory.
    std::string bytes = Bytes();
    // Replaces the 9 data bytes "111222333" in place; the index is unchanged.
    bytes.replace(0, 9, "AAABBBCCC");
    kvtest::WriteFile(path, bytes);
    ASSERT_TRUE(t.Get(1, data));
    EXPECT_EQ(data, "111");
    ASSERT_TRUE(t.Get(3, data));  // takes the slot of record 1
    EXPECT_EQ(data, "CCC");
    // Record 1 was evicted, so it is read again, from the changed file.
    ASSERT_TRUE(t.Get(1, data));
    EXPECT_EQ(data, "AAA");
}

// A zero-byte file opens as a valid, empty table.
TEST_F(SynBigTableTest, EmptyFileIsAnEmptyTable)
{
    kvtest::WriteFile(path, "");
    TSynBigTableString t(path, 0);
    EXPECT_TRUE(t.IsOpen());
    EXPECT_EQ(t.Count(), 0);
}

// Each prefix of 1 to 15 bytes of a keyed file is shorter than the 16-byte trailer. The table
// refuses it with its invalid-draft error and refuses Add, and the bytes stay unchanged after its
// destructor. The file is removed so that MakeKeyedFile starts fresh for the next size.
TEST_F(SynBigTableTest, FileShorterThanATrailerIsRefusedAndLeftUntouched)
{
    for (std::size_t size = 1; size < 16; ++size) {
        const std::string bytes = MakeKeyedFile().substr(0, size);
        kvtest::WriteFile(path, bytes);
        {
            TSynBigTableString t(path, 0);
            EXPECT_FALSE(t.IsOpen()) << size << " bytes";
            EXPECT_NE(t.Error().find("不是有效的草稿文件"), std::string::npos) << t.Error();
            EXPECT_EQ(t.Add("x", "Subject"), 0);
        }
        EXPECT_EQ(Bytes(), bytes) << size << " bytes";
        std::filesystem::remove(path);
    }
}

// A missing path is created as a zero-byte file and opened.
TEST_F(SynBigTableTest, MissingFileIsCreatedEmpty)
{
    {
        TSynBigTableString t(path, 0);
        EXPECT_TRUE(t.IsOpen());
    }
    EXPECT_TRUE(kvtest::FileExists(path));
    EXPECT_EQ(Bytes(), "");
}

// A path in a missing folder cannot be opened: IsOpen is false, Error reports it, and Add returns
// 0.
TEST_F(SynBigTableTest, FileThatCannotBeOpenedIsReported)
{
    TSynBigTable t(dir.File("no/such/folder/x.mbk"), 0);
    EXPECT_FALSE(t.IsOpen());
    EXPECT_NE(t.Error().find("无法打开文件"), std::string::npos);
    EXPECT_EQ(t.Add("x"), 0);
}

// A named change to the bytes of MakeKeyedFile's file.
struct Damage {
    const char* name;
    std::function<void(std::string&)> apply;
};

void PrintTo(const Damage& damage, std::ostream* os) { *os << damage.name; }

// Overwrites 4 bytes at a byte offset with a little-endian value.
void SetLE32(std::string& bytes, std::size_t at, uint32_t v) { bytes.replace(at, 4, LE32(v)); }

// Keyed file of MakeKeyedFile: 10 data bytes, key section 4*5+4+20 = 44 bytes, then last ID, IDs, offsets, trailer.
const std::vector<Damage>& Damages()
{
    // Counted from the end of the 134-byte file: the trailer fields at size-16, -12, -8 and -4,
    // the five end offsets from size-56 to size-24, and the five IDs from size-76 to size-60. From
    // the start: the key count at 10, the field before the keys at 30, and "k0" at 34 and "k1" at
    // 38, each behind a 2-byte length.
    static const std::vector<Damage> damages = {
        {"BadMagic", [](std::string& b) { SetLE32(b, b.size() - 4, 0xABAB0004); }},
        {"PlainMagic", [](std::string& b) { SetLE32(b, b.size() - 4, 0xABAB0002); }},
        {"NegativeCount", [](std::string& b) { SetLE32(b, b.size() - 16, 0xFFFFFFFF); }},
        {"NegativeDeletedCount", [](std::string& b) { SetLE32(b, b.size() - 12, 0x80000000); }},
        {"NegativeSectionSize", [](std::string& b) { SetLE32(b, b.size() - 8, 0xFFFFFFF0); }},
        {"HugeCount", [](std::string& b) { SetLE32(b, b.size() - 16, 0x7FFFFFFF); }},
        {"SectionLargerThanFile", [](std::string& b) { SetLE32(b, b.size() - 8, 100000); }},
        {"SectionSizeOff", [](std::string& b) { SetLE32(b, b.size() - 8, 40); }},
        {"DeletedCountWithoutEntries", [](std::string& b) { SetLE32(b, b.size() - 12, 1); }},
        {"TruncatedByOne", [](std::string& b) { b.erase(b.size() - 1); }},
        {"TruncatedIntoIndex", [](std::string& b) { b.erase(30, 20); }},
        {"TruncatedToTrailer", [](std::string& b) { b.erase(0, b.size() - 16); }},
        {"EndOffsetPastIndex", [](std::string& b) { b.replace(b.size() - 16 - 8, 8, LE64(1000)); }},
        {"EndOffsetNegative", [](std::string& b) { b.replace(b.size() - 16 - 40, 8, LE64(0x8000000000000000ull)); }},
        {"EndOffsetsDescending", [](std::string& b) { b.replace(b.size() - 16 - 40, 8, LE64(9)); }},
        {"IDsNotAscending", [](std::string& b) { SetLE32(b, b.size() - 16 - 40 - 20, 2); }},
        {"IDAboveLastID", [](std::string& b) { SetLE32(b, b.size() - 16 - 40 - 4, 6); }},
        {"KeyBlockSizeOff", [](std::string& b) { SetLE32(b, 10 + 20, 21); }},
        {"KeyLengthPastBlock", [](std::string& b) { b.replace(10 + 24, 2, LE16(300)); }},
        {"KeysNotSorted", [](std::string& b) { b[10 + 24 + 2 + 1] = '9'; }},
        {"DuplicateKeys", [](std::string& b) { b[10 + 24 + 4 + 2 + 1] = '0'; }},
    };
    return damages;
}

class DamagedFileTest : public SynBigTableTest, public ::testing::WithParamInterface<Damage> {};

// Each damage must be refused with the invalid-draft error, and no Get, Add, Delete or
// UpdateToFile(true) may touch the file. For example, EndOffsetsDescending makes the offsets 9, 4,
// 6, 8, 10, KeysNotSorted turns "k0" into "k9", which sorts after "k1", and DuplicateKeys turns
// "k1" into "k0".
TEST_P(DamagedFileTest, IsRefusedAndLeftUntouched)
{
    std::string bytes = MakeKeyedFile();
    GetParam().apply(bytes);
    kvtest::WriteFile(path, bytes);
    {
        TSynBigTableString t(path, 16);
        EXPECT_FALSE(t.IsOpen());
        EXPECT_NE(t.Error().find("不是有效的草稿文件"), std::string::npos) << t.Error();
        EXPECT_EQ(t.Add("x", "k9"), 0);
        std::string data;
        EXPECT_FALSE(t.Get("k0", data));
        for (int id = 0; id < 7; ++id) EXPECT_FALSE(t.Get(id, data));
        EXPECT_FALSE(t.Delete(1));
        t.UpdateToFile(true);
    }
    EXPECT_EQ(Bytes(), bytes);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedFileTest, ::testing::ValuesIn(Damages()),
                         [](const auto& info) { return std::string(info.param.name); });

// Each variant refuses a file the other wrote.
TEST_F(SynBigTableTest, PlainAndKeyedVariantsRefuseEachOther)
{
    MakeKeyedFile();
    EXPECT_FALSE(TSynBigTable(path, 0).IsOpen());
    std::string other = dir.File("plain.mbk");
    { TSynBigTable(other, 0).Add("x"); }
    EXPECT_FALSE(TSynBigTableString(other, 0).IsOpen());
}

// The save to /dev/full fails and throws, and the record stays pending, so Modified remains true.
// The path is still a character device, so it was not replaced by a regular file.
TEST_F(SynBigTableTest, DeviceIsNeverReplaced)
{
    TSynBigTable t("/dev/full", 0);
    ASSERT_TRUE(t.IsOpen());
    t.Add("draft");
    EXPECT_THROW(t.UpdateToFile(true), Exception);
    EXPECT_TRUE(t.Modified());
    struct stat st {};
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// Under a 4096-byte file-size limit the 8192-byte record cannot be saved. UpdateToFile throws, yet
// the draft keeps its previous bytes, the folder holds only that file, and a second reader sees
// the five old keys and no Source.
TEST_F(SynBigTableTest, FailedWriteLeavesThePreviousFileAsItWas)
{
    std::string before = MakeKeyedFile();
    const std::string source(8192, 'x');
    {
        TSynBigTableString t(path, 0);
        t.Add(source, "Source");
        {
            kvtest::FileSizeLimit limit(4096);
            try {
                t.UpdateToFile(true);
                ADD_FAILURE() << "the write past the limit was reported as saved";
            } catch (const Exception& e) {
                EXPECT_NE(e.Message().find("保存文件"), std::string::npos) << e.Message();
            }
        }
        EXPECT_EQ(Bytes(), before);
        EXPECT_EQ(FolderEntries(), 1u) << "no temporary file is left behind";
        TSynBigTableString reader(path, 0);
        ASSERT_TRUE(reader.IsOpen());
        EXPECT_EQ(reader.Keys().size(), 5u);
        EXPECT_EQ(reader.IDOf("Source"), 0);
    }
    // The record stayed pending, so the next write (here the destructor's) saves it.
    TSynBigTableString t(path, 0);
    std::string data;
    ASSERT_TRUE(t.Get("Source", data));
    EXPECT_EQ(data, source);
}

using TDraft = std::map<std::string, std::string>;

// Reads every key and its value into a map, for comparing whole drafts.
TDraft ReadDraft(const std::string& path)
{
    TSynBigTableString t(path, 0);
    TDraft draft;
    std::string data;
    for (const std::string& key : t.Keys())
        if (t.Get(key, data)) draft[key] = data;
    return draft;
}

// Saving an edited draft: the subject and the second attachment replaced, a third attachment added.
int SaveEditedDraft(const std::string& path)
{
    // Deletes three keyed records, adds four, and saves; it returns 0 so that a child process
    // running it exits with status 0.
    TSynBigTableString t(path, 0);
    for (const char* key : {"Subject", "Attache1", "AttacheCount"}) t.Delete(t.IDOf(key));
    t.Add("报价单（第二版）", "Subject");
    t.Add("/home/li/报价/new-price-list.xls", "Attache1");
    t.Add("/home/li/报价/terms.pdf", "Attache2");
    t.Add("3", "AttacheCount");
    t.UpdateToFile(true);
    return 0;
}

// A copy saved once gives the saved size and the expected result. The save then runs in a child
// whose writes are cut at each byte count below that size; every run must die of SIGXFSZ and leave
// the draft's bytes as before. A cut at the full size lets it finish with the edited draft.
TEST_F(SynBigTableTest, SaveCutShortAtAnyByteLeavesThePreviousDraft)
{
    const TDraft before = {{"SendTo", "wang@example.com"}, {"Subject", "报价单"}, {"EmailFormat", "HtmlFormat"},
                           {"Source", "<p>王经理您好：</p><p>附件是本月的报价单。</p>"}, {"AttacheCount", "2"},
                           {"Attache0", "/home/li/报价/price-list.xls"}, {"Attache1", "/home/li/报价/old.doc"}};
    {
        TSynBigTableString t(path, 0);
        for (const auto& [key, value] : before) t.Add(value, key);
    }
    const std::string beforeBytes = Bytes();
    const std::string probe = dir.File("probe.mbk");
    // Trying the save on a copy keeps path as it was.
    std::filesystem::copy_file(path, probe);
    SaveEditedDraft(probe);
    const std::size_t savedSize = kvtest::ReadFile(probe).size();
    const TDraft after = ReadDraft(probe);
    ASSERT_NE(after, before);
    std::filesystem::remove(probe);

    for (std::size_t cut = 0; cut < savedSize; ++cut) {
        int status = kvtest::RunWithWritesCutAt(cut, [&] { return SaveEditedDraft(path); });
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the save was not cut at byte " << cut;
        ASSERT_EQ(Bytes(), beforeBytes) << "cut at byte " << cut;
    }
    EXPECT_EQ(ReadDraft(path), before);

    int status = kvtest::RunWithWritesCutAt(savedSize, [&] { return SaveEditedDraft(path); });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save that fits is not cut";
    EXPECT_EQ(ReadDraft(path), after);
}

// A newly created draft gets mode 0600, and a later save keeps the 0640 set in between.
TEST_F(SynBigTableTest, NewDraftsAreTheUsersAloneAndSavesKeepTheMode)
{
    { TSynBigTableString(path, 0).Add("x", "Subject"); }
    EXPECT_EQ(Mode(), 0600u);
    chmod(path.c_str(), 0640);
    { TSynBigTableString(path, 0).Add("y", "SendTo"); }
    EXPECT_EQ(Mode(), 0640u);
    EXPECT_EQ(ReadDraft(path), (TDraft{{"Subject", "x"}, {"SendTo", "y"}}));
}

// The draft's own fields, empty values included, round-trip through an explicit save and a reopen
// with a 128-entry cache.
TEST_F(SynBigTableTest, DraftFieldsRoundTrip)
{
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"SendTo", "a@example.com;b@example.com"}, {"CsTo", ""}, {"Subject", "报价单"},
        {"EmailFormat", "HtmlFormat"}, {"Source", "<p>您好</p>"}, {"BgMusicFile", ""}, {"BgFile", "/tmp/bg.png"},
        {"AttacheCount", "2"}, {"Attache0", "/tmp/a.doc"}, {"Attache1", "/tmp/b.xls"}};
    {
        TSynBigTableString t(path, 128);
        for (const auto& [key, value] : fields) ASSERT_NE(t.Add(value, key), 0) << key;
        t.UpdateToFile(true);
    }
    TSynBigTableString t(path, 128);
    std::string data;
    for (const auto& [key, value] : fields) {
        ASSERT_TRUE(t.Get(key, data)) << key;
        EXPECT_EQ(data, value);
    }
}

}  // namespace
