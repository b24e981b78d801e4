/*
 * Exercises the mail store end to end on real folders. It covers opening and rebuilding the
 * per-account index file, reading records and their default values, marks and deletion, receiving
 * messages with their UID list, and the timed background writer. A fixture gives each test its own
 * mail folder and view-cache folder, and a clock whose wall time is fixed and whose millisecond
 * counter the test advances by hand. Helpers build RFC 822 messages, read file modes, test what a
 * user without rights can open, and dump XML trees. Tests open a store, change files or call store
 * methods, then check the index file, the store's objects and the problem list.
 */
#include "Exception.h"
#include "KvEmailCommon.h"
#include "KvMailIndex.h"
#include "KvMailNames.h"
#include "KvMailStore.h"
#include "KvTestSupport.h"
#include "KvTextRoutines.h"

#include <QScopeGuard>
#include <QTimeZone>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <memory>
#include <pugixml.hpp>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Default account address; Account(), Inbox(), Open() and the other fixture helpers fall back to
// it when no address is passed.
const char* const kAddress = "user@example.com";

// Builds a kv::TDateTime from calendar parts so that expected dates can be written literally. The
// success result of TryEncodeDateTime is not looked at.
kv::TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0)
{
    kv::TDateTime value = 0;
    kv::TryEncodeDateTime({year, month, day, hour, minute, second, msec}, value);
    return value;
}

std::string Message(const std::string& subject, const std::string& body = "body")
{
    // Every message carries the same Date header, 14:07:09 at +0800, which MessageDate() turns
    // into local time. Only the subject and body vary, so two calls with the same subject differ
    // only in their body bytes.
    return "From: Li Si <li@example.com>\r\nTo: user@example.com\r\nSubject: " + subject +
           "\r\nDate: Tue, 05 Mar 2024 14:07:09 +0800\r\nMIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=utf-8\r\n\r\n" + body + "\r\n";
}

std::string MessageWithAttachment(const std::string& subject)
{
    // A two-part multipart/mixed message whose second part is a base64 attachment named a.txt. The
    // index lists it as "a.txt=12", the name and its decoded size in bytes.
    return "From: li@example.com\r\nSubject: " + subject +
           "\r\nDate: Tue, 05 Mar 2024 14:07:09 +0800\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
           "--b\r\nContent-Type: text/plain\r\n\r\nsee attached\r\n"
           "--b\r\nContent-Type: text/plain; name=\"a.txt\"\r\nContent-Disposition: attachment; filename=\"a.txt\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\naGVsbG8gd29ybGQh\r\n--b--\r\n";
}

// The date of the test messages in local time.
kv::TDateTime MessageDate()
{
    // QTimeZone(8 * 3600) is a fixed offset of eight hours east, matching the +0800 in the message
    // Date header.
    return kv::DateTimeFromQt(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone(8 * 3600)));
}

// Returns the permission bits, including setuid, setgid and sticky, so that tests compare against
// octal literals. Returns 0 when stat fails.
mode_t Mode(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// How many of the paths a user without rights (nobody) can open for reading; -1 where the test cannot become one.
int ReadableByOthers(const std::vector<std::string>& paths)
{
    // Dropping to another user needs root, so an unprivileged run reports -1 and the callers skip
    // their check.
    if (geteuid() != 0) return -1;
    const int status = kvtest::RunInChild([&] {
        // The child clears its supplementary groups before it changes gid and uid, because setgid
        // is refused once setuid has given up root. Any failure ends the child with 255, which no
        // expected count matches.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return 255;
        int readable = 0;
        for (const std::string& path : paths) {
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            // A path counts as readable when open succeeds. Folders open with O_RDONLY too, so
            // folders are counted alongside files.
            if (fd >= 0) ++readable;
            if (fd >= 0) close(fd);
        }
        return readable;
    });
    // A child killed by a signal also yields 255, so a crash can never pass for a count.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

std::vector<std::string> AttributeNames(pugi::xml_node record)
{
    std::vector<std::string> names;
    // Attributes are collected in document order, so tests can check the order in which a record
    // writes them.
    for (pugi::xml_attribute attribute : record.attributes()) names.emplace_back(attribute.name());
    return names;
}

// A mail folder and a view folder of the test's own, a clock the test moves by hand.
class MailStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Points the cache folder at the test's own view folder, so preview pages and saved
        // attachments land there and are removed with it.
        setenv("XDG_CACHE_HOME", view_.Path().c_str(), 1);
        // Wall time is fixed, and records with a missing or unreadable Date take this value, as
        // ReadingTakesTheDefaultsOfMissingAttributes checks. The monotonic clock reads ms_, which
        // the tests advance to drive the once-a-second writer.
        clock_.Now = [] { return At(2030, 1, 2, 3, 4, 5); };
        clock_.MonotonicMs = [this] { return ms_; };
    }
    void TearDown() override { unsetenv("XDG_CACHE_HOME"); }

    std::string MailPath() const { return mails_.Path() + "/Mails/"; }
    std::string Account(const std::string& address = kAddress) const { return MailPath() + address; }
    // The inbox folder under the account folder. The outbox and junk folders sit beside it under
    // names the tests spell out.
    std::string Inbox(const std::string& address = kAddress) const { return Account(address) + "/收件箱"; }
    std::shared_ptr<TKvMailStore> Open(const std::string& address = kAddress)
    {
        // Store objects are shared per account folder, so a second Open with the same address
        // while one is alive returns the same object.
        return TKvMailStore::Open(MailPath(), address, clock_);
    }
    void PutInbox(const std::string& name, const std::string& bytes, const std::string& address = kAddress)
    {
        fs::create_directories(Inbox(address));
        // Creates the inbox folder first, so a test can drop loose message files before any store
        // exists.
        kvtest::WriteFile(Inbox(address) + "/" + name, bytes);
    }
    pugi::xml_document ReadIndex(const std::string& address = kAddress)
    {
        pugi::xml_document document;
        std::string error;
        // Uses the store's own index parser rather than pugixml directly. A parse failure is
        // reported but the test goes on with whatever document was built.
        EXPECT_TRUE(KvMailIndex::Parse(document, kvtest::ReadFile(Account(address) + "/MailRs.Cfg"), error)) << error;
        return document;
    }
    // A received message as the receive dialog hands it over: parsed, then stored.
    bool Receive(TKvMailStore& store, const std::string& bytes, const std::string& uid, int mailNo,
                 std::unique_ptr<TKvMimeObj>* kept = nullptr)
    {
        auto mail = std::make_unique<TKvMimeObj>();
        // One content-id map is shared by every Receive in a test.
        LoadMailFromBytes(*mail, bytes, contentIds_);
        // Returns whether a new record was added; identical bytes already stored give false.
        bool added = store.StoreReceivedMail(bytes, uid, mailNo, *mail);
        // Hands the parsed object back when asked, so the test can inspect the MailInfo and
        // MailRecord that StoreReceivedMail filled in.
        if (kept) *kept = std::move(mail);
        return added;
    }

    kvtest::TempDir mails_;
    kvtest::TempDir view_;
    TKvMailStoreClock clock_;
    // Starts well above zero, so a first write is never held back by a zero timestamp.
    std::int64_t ms_ = 100000;
    TKvContentIdMap contentIds_;
};

}  // namespace

// ---- opening and rebuilding ----

TEST_F(MailStore, FolderWithoutIndexIsRebuiltAsUnreadInboxRecords)
{
    PutInbox("A.eml", Message("one"));
    PutInbox("B.eml", Message("two"));
    PutInbox("C.eml", MessageWithAttachment("three"));
    // Flush writes the rebuilt index now instead of waiting for a tick.
    Open()->Flush();

    // Opening creates the inbox, outbox and junk folders even when only the inbox existed.
    for (const char* folder : {"收件箱", "发件箱", "垃圾邮件箱"}) EXPECT_TRUE(fs::is_directory(Account() + "/" + folder));
    const std::string text = kvtest::ReadFile(Account() + "/MailRs.Cfg");
    // The root element is named after the account address. Its raw text is checked here because
    // the name is not checked through a parser.
    EXPECT_THAT(text, HasSubstr("<user@example.com>"));
    EXPECT_THAT(text, HasSubstr("</user@example.com>"));
    pugi::xml_document index = ReadIndex();
    pugi::xml_node root = index.document_element();
    std::vector<std::string> boxes;
    for (pugi::xml_node box : root.children()) boxes.emplace_back(box.name());
    // Box elements come out in this order and spelling, whatever folders existed on disk.
    EXPECT_THAT(boxes, ElementsAre("ReciveBox", "RecycleBox", "SendBox"));
    std::vector<std::string> subjects;
    for (pugi::xml_node record : root.child("ReciveBox").children("MailRecord")) {
        EXPECT_THAT(AttributeNames(record), ElementsAre("HasRead", "AttachName", "Subject", "IsImportant", "From",
                                                        "Date", "Size", "MailFile"));
        // Files found without an index are rebuilt as unread and not important.
        EXPECT_STREQ(record.attribute("HasRead").value(), "False");
        EXPECT_STREQ(record.attribute("IsImportant").value(), "False");
        // The record date is the message's Date header converted to local time and written by
        // DateText.
        EXPECT_EQ(record.attribute("Date").value(), KvMailIndex::DateText(MessageDate()));
        subjects.emplace_back(record.attribute("Subject").value());
    }
    // Records follow file-name order A, B, C.
    EXPECT_THAT(subjects, ElementsAre("one", "two", "three"));
    pugi::xml_node third = root.child("ReciveBox").last_child();
    EXPECT_STREQ(third.attribute("AttachName").value(), "a.txt=12");
    // MailFile holds the full path of the message file, not just its name.
    EXPECT_EQ(third.attribute("MailFile").value(), Inbox() + "/C.eml");
}

TEST_F(MailStore, OutboxAndJunkFoldersAreIndexedIntoTheirBoxes)
{
    fs::create_directories(Account() + "/发件箱");
    fs::create_directories(Account() + "/垃圾邮件箱");
    kvtest::WriteFile(Account() + "/发件箱/S.eml", Message("sent"));
    kvtest::WriteFile(Account() + "/垃圾邮件箱/J.eml", Message("junk"));
    auto store = Open();
    // The outbox folder fills SendBox, and both tree names for sent mail read that same box.
    for (const char* tree : {"发件箱", "已发送邮件箱"}) {
        auto mails = store->ReadBox(tree);
        ASSERT_EQ(mails.size(), 1u) << tree;
        EXPECT_EQ(mails[0]->MailInfo.Subject, "sent");
    }
    auto junk = store->ReadBox("垃圾邮件箱");
    ASSERT_EQ(junk.size(), 1u);
    EXPECT_EQ(junk[0]->MailInfo.Subject, "junk");
    EXPECT_TRUE(store->ReadBox("收件箱").empty());
    // A tree name with no box behind it lists nothing rather than failing.
    EXPECT_TRUE(store->ReadBox("草稿箱").empty());
}

TEST_F(MailStore, AFileThatCannotBeReadIsSkippedAndTheRebuildGoesOn)
{
    PutInbox("A.eml", Message("one"));
    fs::create_symlink("/proc/self/mem", Inbox() + "/B.eml");  // opens, but every read fails
    PutInbox("C.eml", Message("three"));
    auto store = Open();
    auto mails = store->ReadBox("收件箱");
    // The unreadable B.eml gets no record, and the files before and after it are still indexed.
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0]->MailInfo.Subject, "one");
    EXPECT_EQ(mails[1]->MailInfo.Subject, "three");
    // Each skipped file adds one problem text that names the file.
    ASSERT_EQ(store->Problems().size(), 1u);
    EXPECT_THAT(store->Problems()[0], HasSubstr("B.eml"));
}

TEST_F(MailStore, ReadWriteReadGivesTheSameIndex)
{
    // The subjects hold non-ASCII text and XML special characters, so the round trip also covers
    // escaping.
    PutInbox("A.eml", MessageWithAttachment("第一封 镕"));
    PutInbox("B.eml", Message("two & <three> \"four\""));
    auto store = Open();
    auto mails = store->ReadBox("收件箱");
    // The second record is marked important so that a non-default mark must survive the round
    // trip.
    store->SetImportant(*mails[1], true);
    store->Flush();
    const std::string first = kvtest::ReadFile(Account() + "/MailRs.Cfg");
    mails.clear();
    // Both the listed objects and the store are dropped, so the next Open reads the file instead
    // of reusing the live store.
    store.reset();

    store = Open();
    // Save on a store that was read unchanged must reproduce the file byte for byte.
    store->Save();
    EXPECT_EQ(kvtest::ReadFile(Account() + "/MailRs.Cfg"), first);
    auto again = store->ReadBox("收件箱");
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0]->MailInfo.Subject, "第一封 镕");
    EXPECT_EQ(again[1]->MailInfo.Subject, "two & <three> \"four\"");
    EXPECT_TRUE(again[1]->MailInfo.IsImportant);
}

TEST_F(MailStore, AnyRootNameIsReadAndTheAddressIsWritten)
{
    // Each row writes an index whose root carries a different name, including one that is not the
    // account address.
    struct Row {
        const char* root;
    } rows[] = {{"user@example.com"}, {"Other"}, {"old.name@example.org"}};
    for (const Row& row : rows) {
        // Starts each row from an empty account folder, so the previous row's index cannot leak
        // in.
        fs::remove_all(Account());
        fs::create_directories(Inbox());
        kvtest::WriteFile(Account() + "/MailRs.Cfg",
                          std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- kept -->\n<") + row.root +
                              ">\n<ReciveBox><MailRecord Subject=\"s\" MailFile=\"x.eml\"/></ReciveBox>\n</" + row.root +
                              ">\n");
        auto store = Open();
        // A foreign root name is not a problem, and its records are read as they stand.
        EXPECT_TRUE(store->Problems().empty()) << row.root;
        EXPECT_EQ(store->ReadBox("收件箱").size(), 1u) << row.root;
        store->Save();
        // On saving, the root is renamed to the account address.
        EXPECT_THAT(kvtest::ReadFile(Account() + "/MailRs.Cfg"), HasSubstr("<user@example.com>")) << row.root;
    }
}

TEST_F(MailStore, DamagedIndexIsSetAsideAndRebuilt)
{
    PutInbox("A.eml", Message("one"));
    // The index breaks off inside an attribute value, so it cannot be parsed.
    kvtest::WriteFile(Account() + "/MailRs.Cfg", "<user@example.com><ReciveBox><MailRecord Subject=\"s");
    auto store = Open();
    ASSERT_EQ(store->Problems().size(), 1u);
    EXPECT_THAT(store->Problems()[0], HasSubstr("MailRs.Cfg.damaged"));
    // The unreadable index is moved aside byte for byte under the .damaged name, and the box is
    // rebuilt from the folder.
    EXPECT_EQ(kvtest::ReadFile(Account() + "/MailRs.Cfg.damaged"), "<user@example.com><ReciveBox><MailRecord Subject=\"s");
    EXPECT_EQ(store->ReadBox("收件箱").size(), 1u);
}

TEST_F(MailStore, EveryPathOfAReceiveIsTheUsersAloneWhateverTheUmask)
{
    // Under umask 022 new folders would come out 0755 and files 0644. The store must still leave
    // nothing open to group or others.
    kvtest::UmaskScope umask(022);
    auto store = Open();
    ASSERT_TRUE(Receive(*store, MessageWithAttachment("附件"), "U1", 1));
    ASSERT_TRUE(Receive(*store, Message("two"), "U2", 2));
    store->Flush();
    EXPECT_TRUE(fs::exists(Account() + "/MailRs.Cfg"));
    EXPECT_TRUE(fs::exists(Inbox() + "/UIDL"));
    // Covers the folders and files the receives created, the index and the UID list alike.
    EXPECT_EQ(kvtest::PathsNotPrivate(MailPath()), std::vector<std::string>{});
    // Preview pages and saved attachments in the cache folder are held to the same rule.
    EXPECT_EQ(kvtest::PathsNotPrivate(view_.Path() + "/Quillmate"), std::vector<std::string>{});
}

// An earlier version laid the store out under umask 022: folders 0755, files 0644. Once the store is opened, the mail
// folder and the account folder are the user's alone, and a user without rights opens nothing of it.
TEST_F(MailStore, AStoreAnEarlierVersionLeftOpenIsShutToOthersWhenOpened)
{
    // 0711 lets other users pass through the parent folder, so any access they are denied below
    // comes from the store's own modes.
    ASSERT_EQ(chmod(mails_.Path().c_str(), 0711), 0);  // a home folder others may pass through
    {
        kvtest::UmaskScope umask(022);
        PutInbox("A.eml", Message("one"));
        kvtest::WriteFile(Inbox() + "/UIDL", "U1\r\n");
        // Both sent and junk folders get a message, so every folder kind is present before the
        // open.
        for (const std::string box : {"发件箱", "垃圾邮件箱"}) {
            fs::create_directories(Account() + "/" + box);
            kvtest::WriteFile(Account() + "/" + box + "/B.eml", Message("two"));
        }
        // The index marks A.eml as read, so a rebuild, which would mark it unread, can be told
        // apart from a read.
        kvtest::WriteFile(Account() + "/MailRs.Cfg",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<user@example.com><ReciveBox><MailRecord "
                          "HasRead=\"True\" Subject=\"one\" MailFile=\"" + Inbox() + "/A.eml\"/></ReciveBox>"
                          "<RecycleBox/><SendBox/></user@example.com>\n");
    }
    std::vector<std::string> paths{MailPath()};
    for (const auto& entry : fs::recursive_directory_iterator(MailPath())) paths.push_back(entry.path().string());
    // Ten paths: the mail folder, the account folder, three box folders, A.eml, UIDL, two B.eml
    // files and the index file.
    ASSERT_EQ(paths.size(), 10u);
    EXPECT_EQ(Mode(Account()), 0755u);
    EXPECT_EQ(Mode(Inbox() + "/A.eml"), 0644u);
    const int before = ReadableByOthers(paths);
    if (before >= 0) {
        EXPECT_EQ(before, 10) << "the layout is open to others before the open";
    }

    auto store = Open();
    EXPECT_EQ(store->ReadBox("收件箱").size(), 1u) << "the index was read, not rebuilt";
    EXPECT_TRUE(store->Problems().empty());
    // Once opened, both the mail folder and the account folder are 0700, whatever they were.
    EXPECT_EQ(Mode(MailPath()), 0700u);
    EXPECT_EQ(Mode(Account()), 0700u);
    const int after = ReadableByOthers(paths);
    if (after >= 0) {
        EXPECT_EQ(after, 0) << "readable by others after the open";
    }
}

// Each damage leaves whole records before it, after it, or both; what can still be read keeps its marks.
TEST_F(MailStore, ADamagedIndexIsRebuiltWithTheMarksOfEveryRecordStillReadable)
{
    // Each row damages the index text at a given offset and names which of records A, B and C keep
    // their marks.
    struct Row {
        const char* name;
        std::function<std::string(const std::string& index, std::size_t second)> damage;
        std::vector<bool> kept;  // A, B, C
    } rows[] = {
        {"cut inside the second record",
         [](const std::string& index, std::size_t second) { return index.substr(0, second + 20); },
         {true, false, false}},
        {"second record broken",
         [](const std::string& index, std::size_t second) {
             // "<MailRecord " is 12 bytes, so "<<" lands just inside the second record's tag and
             // breaks only that record. A and C stay readable.
             return index.substr(0, second + 12) + "<<" + index.substr(second + 12);
         },
         {true, false, true}},
        {"garbage before the root",
         [](const std::string& index, std::size_t) { return "\x01\x02" + index; },
         {true, true, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from an empty mail folder, so the inbox is rebuilt and all three records
        // are marked afresh.
        fs::remove_all(mails_.Path() + "/Mails");
        PutInbox("A.eml", Message("one"));
        PutInbox("B.eml", Message("two"));
        PutInbox("C.eml", Message("three"));
        {
            auto store = Open();
            auto mails = store->ReadBox("收件箱");
            ASSERT_EQ(mails.size(), 3u);
            for (auto& mail : mails) {
                // Every record is set read and important, the opposite of a rebuild's defaults, so
                // any record whose marks are lost shows up as unread and not important.
                store->SetRead(*mail, true);
                store->SetImportant(*mail, true);
            }
            store->Flush();
        }
        const std::string index = kvtest::ReadFile(Account() + "/MailRs.Cfg");
        // Finds the second "<MailRecord" by searching again from one byte past the first.
        const std::size_t second = index.find("<MailRecord", index.find("<MailRecord") + 1);
        ASSERT_NE(second, std::string::npos);
        kvtest::WriteFile(Account() + "/MailRs.Cfg", row.damage(index, second));

        auto store = Open();
        // TakeProblems empties the list, which is why Problems() must then be empty.
        const std::vector<std::string> problems = store->TakeProblems();
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_THAT(problems[0], HasSubstr("MailRs.Cfg.damaged"));
        // The problem text reports how many records kept their marks: for example 1 for the cut
        // row, 2 for the broken row and 3 for the leading garbage.
        const int kept = static_cast<int>(std::count(row.kept.begin(), row.kept.end(), true));
        // The problem text must carry this count.
        EXPECT_THAT(problems[0], HasSubstr("已读和重要标记已按损坏的索引恢复（" + std::to_string(kept) + " 封）"));
        EXPECT_TRUE(store->Problems().empty()) << "told once";
        auto mails = store->ReadBox("收件箱");
        ASSERT_EQ(mails.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(mails[i]->MailInfo.UnRead, !row.kept[i]) << i;
            EXPECT_EQ(mails[i]->MailInfo.IsImportant, row.kept[i]) << i;
        }
        // The carried marks are written with the rebuilt index.
        mails.clear();
        store.reset();
        // Reopening after the store is dropped must read the rebuilt index with the carried marks,
        // raising no new problem.
        auto again = Open();
        EXPECT_TRUE(again->Problems().empty());
        auto reread = again->ReadBox("收件箱");
        ASSERT_EQ(reread.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(reread[i]->MailInfo.UnRead, !row.kept[i]) << i;
            EXPECT_EQ(reread[i]->MailInfo.IsImportant, row.kept[i]) << i;
        }
    }
}

TEST_F(MailStore, AnIndexOverItsCapIsSetAsideUnreadAndRebuilt)
{
    PutInbox("A.eml", Message("one"));
    fs::create_directories(Account());
    {
        // Sparse: it takes no room on the disk, and only its size is looked at.
        std::ofstream(Account() + "/MailRs.Cfg") << "<user@example.com>";
        // Grows the file to 256 MiB plus one byte, 268435457 bytes, just over the cap, so it is
        // set aside without being read.
        fs::resize_file(Account() + "/MailRs.Cfg", (std::uintmax_t{256} << 20) + 1);
    }
    auto store = Open();
    ASSERT_EQ(store->Problems().size(), 1u);
    EXPECT_THAT(store->Problems()[0], HasSubstr("超过 256.0 MB，未读取"));
    EXPECT_THAT(store->Problems()[0], HasSubstr("MailRs.Cfg.damaged"));
    // The set-aside file keeps its full size, so it was moved, not truncated.
    EXPECT_EQ(fs::file_size(Account() + "/MailRs.Cfg.damaged"), (std::uintmax_t{256} << 20) + 1);
    ASSERT_EQ(store->ReadBox("收件箱").size(), 1u);
}

TEST_F(MailStore, ALooseFileOverTheMessageCeilingIsSkippedAndNamed)
{
    // Lowers the per-message ceiling to 1 MB for this test. The guard unsets it on every way out
    // of the test.
    setenv("QUILLMATE_MAIL_CEILING_MB", "1", 1);
    const auto restore = qScopeGuard([] { unsetenv("QUILLMATE_MAIL_CEILING_MB"); });
    PutInbox("A.eml", Message("one"));
    // A first open writes an index holding only A, so B and C are loose files at the next open.
    Open()->Flush();
    // A body of 2 << 20 = 2097152 bytes passes the 1 MB ceiling. The problem text reports it as
    // 2.0 MB with the file's full path.
    PutInbox("B.eml", Message("big", std::string(2 << 20, 'x')));
    PutInbox("C.eml", Message("three"));
    auto store = Open();
    auto mails = store->ReadBox("收件箱");
    ASSERT_EQ(mails.size(), 2u);
    // The oversized file is skipped without a record, so C follows A directly.
    EXPECT_EQ(mails[1]->MailInfo.Subject, "three");
    ASSERT_EQ(store->Problems().size(), 1u);
    EXPECT_EQ(store->Problems()[0], "邮件文件过大（2.0 MB），未读取：" + Inbox() + "/B.eml");
}

TEST_F(MailStore, LooseInboxFilesAreListedAsUnreadAtOpen)
{
    PutInbox("A.eml", Message("one"));
    Open()->Flush();
    PutInbox("B.eml", Message("two"));
    // A leftover temporary file from an unfinished write; it must not be listed.
    PutInbox("stale.eml.kvtmp", "half a message");
    auto mails = Open()->ReadBox("收件箱");
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[1]->MailInfo.Subject, "two");
    EXPECT_TRUE(mails[1]->MailInfo.UnRead);
    // Opening removes the leftover temporary file.
    EXPECT_FALSE(fs::exists(Inbox() + "/stale.eml.kvtmp"));
}

// A name in the inbox folder is loose when no inbox record's file has that bare name, whatever its letter case and
// wherever the record says the file lies.
TEST_F(MailStore, LooseInboxFilesAreTheNamesNoRecordHolds)
{
    fs::create_directories(Inbox());
    kvtest::WriteFile(Account() + "/MailRs.Cfg",
                      "<?xml version=\"1.0\"?>\n<user@example.com><ReciveBox>"
                      "<MailRecord Subject=\"same name\" MailFile=\"" + Inbox() + "/A.eml\"/>"
                      "<MailRecord Subject=\"moved\" MailFile=\"/elsewhere/B.eml\"/>"
                      "<MailRecord Subject=\"other case\" MailFile=\"" + Inbox() + "/c.eml\"/>"
                      "</ReciveBox><RecycleBox><MailRecord Subject=\"junk\" MailFile=\"" + Inbox() + "/J.eml\"/>"
                      "</RecycleBox><SendBox/></user@example.com>\n");
    struct Row {
        const char* name;
        bool listed;
    } rows[] = {
        {"A.eml", false}, {"B.eml", false}, {"C.EML", false}, {"J.eml", true},
        {"D.Eml", true},  {"E.txt", false}, {"UIDL", false},
    };
    for (const Row& row : rows) PutInbox(row.name, Message(std::string("file ") + row.name));
    // A folder named like a message is neither listed nor removed.
    fs::create_directories(Inbox() + "/F.eml");
    PutInbox("G.eml.kvtmp", "half a message");

    std::vector<std::string> subjects;
    for (const auto& mail : Open()->ReadBox("收件箱")) subjects.push_back(mail->MailInfo.Subject);
    std::vector<std::string> expected = {"same name", "moved", "other case"};
    for (const Row& row : rows)
        if (row.listed) expected.push_back(std::string("file ") + row.name);
    EXPECT_THAT(subjects, ::testing::UnorderedElementsAreArray(expected));
    EXPECT_FALSE(fs::exists(Inbox() + "/G.eml.kvtmp"));
    EXPECT_TRUE(fs::is_directory(Inbox() + "/F.eml"));
}

TEST_F(MailStore, ABoxRemovedByHandListsEmpty)
{
    PutInbox("A.eml", Message("one"));
    Open()->Flush();
    pugi::xml_document index = ReadIndex();
    // Removes the whole inbox box from an otherwise valid index.
    index.document_element().remove_child("ReciveBox");
    index.save_file((Account() + "/MailRs.Cfg").c_str());
    // A missing box element lists empty, and the loose-file scan does not bring A.eml back.
    EXPECT_TRUE(Open()->ReadBox("收件箱").empty());
}

// ---- records ----

TEST_F(MailStore, DatesAreLocalTimeAsWrittenInEveryZone)
{
    struct Row {
        const char* zone;
        kv::TDateTime date;
        const char* text;
    } rows[] = {
        {"Asia/Shanghai", At(2024, 3, 5, 14, 7, 9, 123), "2024-03-05T14:07:09.123Z"},
        {"Asia/Shanghai", At(2024, 3, 5), "2024-03-05"},
        {"America/New_York", At(2024, 3, 5, 14, 7, 9, 123), "2024-03-05T14:07:09.123Z"},
        {"America/New_York", At(2024, 3, 5), "2024-03-05"},
        {"America/New_York", At(2024, 3, 10, 2, 30, 0, 0), "2024-03-10T02:30:00.000Z"},  // no such local time
    };
    // TZ is saved and restored at the end, because setenv and tzset change the zone for the whole
    // process.
    const char* zone = std::getenv("TZ");
    const std::string saved = zone ? zone : "";
    for (const Row& row : rows) {
        setenv("TZ", row.zone, 1);
        tzset();
        EXPECT_EQ(KvMailIndex::DateText(row.date), row.text) << row.zone;
        kv::TDateTime read = 0;
        ASSERT_TRUE(KvMailIndex::ParseDateText(row.text, read)) << row.text;
        // Compared through DateStamp rather than raw TDateTime values, so text that reads back to
        // the same stamp counts as equal.
        EXPECT_EQ(KvMailNames::DateStamp(read), KvMailNames::DateStamp(row.date)) << row.zone << " " << row.text;

        auto store = Open(std::string("tz") + row.zone[0] + "@example.com");
        TKvMailInfo info;
        info.Date = row.date;
        // AddRecord writes the Date attribute itself, and MailObject reads it back into MailInfo.
        pugi::xml_node record = store->AddRecord(KvMailIndex::kInbox, info);
        EXPECT_STREQ(record.attribute("Date").value(), row.text);
        EXPECT_EQ(KvMailNames::DateStamp(store->MailObject(record)->MailInfo.Date), KvMailNames::DateStamp(row.date));
    }
    if (zone) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();
}

TEST_F(MailStore, ReadingTakesTheDefaultsOfMissingAttributes)
{
    fs::create_directories(Account());
    // The first record has no attributes at all; the second has present but empty or malformed
    // values; the third uses other spellings of the booleans and a date without seconds.
    kvtest::WriteFile(Account() + "/MailRs.Cfg",
                      "<user@example.com><ReciveBox><MailRecord/>"
                      "<MailRecord HasRead=\"no\" IsImportant=\"Yes\" Subject=\"\" From=\"\" Date=\"bad\" Size=\"x\"/>"
                      "<MailRecord HasRead=\"1\" IsImportant=\"true\" Size=\"2048\" Date=\"2024-03-05T14:07\"/>"
                      "</ReciveBox></user@example.com>");
    auto mails = Open()->ReadBox("收件箱");
    ASSERT_EQ(mails.size(), 3u);
    struct Row {
        bool unRead, important;
        const char* subject;
        const char* from;
        kv::TDateTime date;
        std::int64_t size;
    } rows[] = {
        {false, false, "无主题", "未知", At(2030, 1, 2, 3, 4, 5), 0},
        {true, true, "", "", At(2030, 1, 2, 3, 4, 5), 0},
        {false, true, "无主题", "未知", At(2024, 3, 5, 14, 7), 2048},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const TKvMailInfo& info = mails[i]->MailInfo;
        EXPECT_EQ(info.UnRead, rows[i].unRead) << i;
        EXPECT_EQ(info.IsImportant, rows[i].important) << i;
        EXPECT_EQ(info.Subject, rows[i].subject) << i;
        EXPECT_EQ(info.From, rows[i].from) << i;
        EXPECT_EQ(KvMailNames::DateStamp(info.Date), KvMailNames::DateStamp(rows[i].date)) << i;
        EXPECT_EQ(info.Size, rows[i].size) << i;
        EXPECT_EQ(info.AttachName, "") << i;
        EXPECT_EQ(info.MailFile, "") << i;
    }
}

TEST_F(MailStore, BooleansReadByTheirFirstLetter)
{
    struct Row {
        const char* text;
        bool defaultValue, expected;
    } rows[] = {{"True", false, true}, {"yes", false, true}, {"False", true, false}, {"N", true, false},
                {"", true, true},      {"1", false, false},  {"0", true, true}};
    // Only the first letter counts: T or Y gives true, F or N gives false. Anything else,
    // including empty text and digits, gives the default.
    for (const Row& row : rows) EXPECT_EQ(KvMailIndex::ReadBool(row.text, row.defaultValue), row.expected) << row.text;
}

TEST_F(MailStore, AttachmentsAreListedUpToTheFirstEmptyEntry)
{
    auto store = Open();
    TKvMailInfo info;
    // The empty entry between the two semicolons ends the list, so b.pdf is never reached.
    info.AttachName = "a.txt=12;;b.pdf=34";
    info.Date = At(2024, 3, 5, 14, 7, 9, 123);
    auto mail = store->MailObject(store->AddRecord(KvMailIndex::kInbox, info));
    ASSERT_EQ(mail->Attachments.size(), 1u);
    // Each entry becomes name=size=path, and the path is built from the name, the record date, the
    // attachment's index and its size.
    EXPECT_EQ(mail->Attachments[0], "a.txt=12=" + KvMailNames::AttachmentPath("a.txt", info.Date, 0, 12));
}

TEST_F(MailStore, AMissingMailFileIsFoundByItsNameInItsBox)
{
    PutInbox("ABC.eml", Message("moved"));
    fs::create_directories(Account());
    kvtest::WriteFile(Account() + "/MailRs.Cfg",
                      "<user@example.com><ReciveBox>"
                      "<MailRecord MailFile=\"C:\\Program Files\\Quillmate\\Mails\\user@example.com\\收件箱\\ABC.eml\"/>"
                      "<MailRecord MailFile=\"/old/place/GONE.eml\"/>"
                      "</ReciveBox></user@example.com>");
    auto mails = Open()->ReadBox("收件箱");
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0]->MailInfo.MailFile, Inbox() + "/ABC.eml");
    // When no file of that name exists in the box, the path is kept as written.
    EXPECT_EQ(mails[1]->MailInfo.MailFile, "/old/place/GONE.eml");
}

// ---- marks and deletion ----

TEST_F(MailStore, MarksGoIntoTheRecord)
{
    PutInbox("A.eml", Message("one"));
    auto store = Open();
    auto mails = store->ReadBox("收件箱");
    // Flushing first clears the rebuilt index's changes, so Dirty() below reflects only the marks.
    store->Flush();
    store->SetRead(*mails[0], true);
    store->SetImportant(*mails[0], true);
    EXPECT_TRUE(store->Dirty());
    EXPECT_FALSE(mails[0]->MailInfo.UnRead);
    store->Flush();
    pugi::xml_document index = ReadIndex();
    pugi::xml_node record = index.document_element().child("ReciveBox").child("MailRecord");
    EXPECT_STREQ(record.attribute("HasRead").value(), "True");
    EXPECT_STREQ(record.attribute("IsImportant").value(), "True");
}

TEST_F(MailStore, DeleteRemovesFilePreviewAttachmentsAndInboxRecord)
{
    const std::string bytes = MessageWithAttachment("with file");
    PutInbox("A.eml", bytes);
    PutInbox("B.eml", Message("stays"));
    auto store = Open();
    auto mails = store->ReadBox("收件箱");
    const TKvMailInfo info = mails[0]->MailInfo;
    const std::string preview = KvMailNames::PreviewPagePath(info.Subject, info.Date);
    // The third "="-separated field of the entry is the path of the saved attachment file.
    const std::string attachment = kv::GetToken(mails[0]->Attachments.at(0), 3, "=");
    ASSERT_TRUE(fs::exists(preview));
    ASSERT_TRUE(fs::exists(attachment));

    // The listed box is the inbox, so the record is removed along with the message file, preview
    // page and saved attachments.
    store->DeleteMail(*mails[0], "收件箱");
    EXPECT_FALSE(fs::exists(Inbox() + "/A.eml"));
    EXPECT_FALSE(fs::exists(preview));
    EXPECT_FALSE(fs::exists(attachment));
    // The object's attachment list is emptied along with the files.
    EXPECT_TRUE(mails[0]->Attachments.empty());
    auto left = store->ReadBox("收件箱");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->MailInfo.Subject, "stays");
}

TEST_F(MailStore, DeletingWhileTheJunkBoxIsListedKeepsTheInboxRecord)
{
    PutInbox("A.eml", Message("one"));
    auto store = Open();
    auto mails = store->ReadBox("收件箱");
    // With the junk box listed, the file is deleted but the inbox record is kept.
    store->DeleteMail(*mails[0], "垃圾邮件箱");
    EXPECT_FALSE(fs::exists(Inbox() + "/A.eml"));
    EXPECT_EQ(store->ReadBox("收件箱").size(), 1u);

    // A second delete with the account address as the listed box then removes the record.
    store->DeleteMail(*store->ReadBox("收件箱")[0], kAddress);  // the account node shows the inbox
    EXPECT_TRUE(store->ReadBox("收件箱").empty());
}

// ---- receiving ----

TEST_F(MailStore, ReceivedMailIsStoredRecordedThenItsIdAppended)
{
    auto store = Open();
    std::unique_ptr<TKvMimeObj> mail;
    const std::string bytes = Message("new");
    EXPECT_TRUE(Receive(*store, bytes, "UID-1", 1, &mail));
    EXPECT_EQ(kvtest::ReadFile(mail->MailInfo.MailFile), bytes);
    EXPECT_EQ(fs::path(mail->MailInfo.MailFile).filename().string(),
              KvMailNames::MailFileName(mail->MailInfo.From, "new", mail->MailInfo.Date, 1));
    EXPECT_STREQ(mail->MailRecord.attribute("HasRead").value(), "False");
    // Each UID is written with a CRLF ending after the message and its record are stored.
    EXPECT_EQ(kvtest::ReadFile(Inbox() + "/UIDL"), "UID-1\r\n");
    EXPECT_TRUE(store->Uidl().Contains("UID-1"));
}

TEST_F(MailStore, UidsCompareWithLetterCase)
{
    fs::create_directories(Inbox());
    kvtest::WriteFile(Inbox() + "/UIDL", "u1\r\n");
    auto store = Open();
    EXPECT_TRUE(store->Uidl().Contains("u1"));
    EXPECT_FALSE(store->Uidl().Contains("U1"));
    Receive(*store, Message("upper"), "U1", 1);
    // A UID containing a line break is not appended, so the file holds only the two clean UIDs.
    Receive(*store, Message("bad id"), "a\r\nb", 2);
    EXPECT_EQ(kvtest::ReadFile(Inbox() + "/UIDL"), "u1\r\nU1\r\n");
}

TEST_F(MailStore, AnIdAppendedToAFileWhoseLastLineHasNoEndStartsALineOfItsOwn)
{
    fs::create_directories(Inbox());
    // The last line has no line ending, yet it is still read as a UID.
    kvtest::WriteFile(Inbox() + "/UIDL", "U1");
    auto store = Open();
    EXPECT_TRUE(store->Uidl().Contains("U1"));
    Receive(*store, Message("two"), "U2", 2);
    // A CRLF is written before the new UID, so "U1" and "U2" do not join.
    EXPECT_EQ(kvtest::ReadFile(Inbox() + "/UIDL"), "U1\r\nU2\r\n");
}

TEST_F(MailStore, ANameHeldByOtherBytesTakesTheNextFreeName)
{
    auto store = Open();
    std::unique_ptr<TKvMimeObj> first, second, again;
    EXPECT_TRUE(Receive(*store, Message("same", "first body"), "u1", 1, &first));
    // Same subject and message number give the same file name, so the second body, whose bytes
    // differ, takes the next free name.
    EXPECT_TRUE(Receive(*store, Message("same", "second body"), "u2", 1, &second));
    EXPECT_NE(first->MailInfo.MailFile, second->MailInfo.MailFile);
    EXPECT_EQ(kvtest::ReadFile(first->MailInfo.MailFile), Message("same", "first body"));
    EXPECT_EQ(kvtest::ReadFile(second->MailInfo.MailFile), Message("same", "second body"));

    // Bytes identical to a stored message add nothing and return false. The object is pointed at
    // the existing file and record.
    EXPECT_FALSE(Receive(*store, Message("same", "first body"), "u3", 1, &again));
    EXPECT_EQ(again->MailInfo.MailFile, first->MailInfo.MailFile);
    // Compares pugixml handles, so both point at the same record node.
    EXPECT_EQ(again->MailRecord, first->MailRecord);
    EXPECT_EQ(store->ReadBox("收件箱").size(), 2u);
}

TEST_F(MailStore, AProcessKilledBeforeAnySaveLosesNoMessage)
{
    PutInbox("A.eml", Message("old"));
    Open()->Flush();
    // The store runs in a child process that is killed with no chance to flush, so only what the
    // receive itself put on disk survives.
    EXPECT_EXIT(
        {
            auto store = Open();
            Receive(*store, Message("arrived"), "u9", 1);
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    // The index on disk holds only "old". "arrived" comes back as a loose inbox file, unread, and
    // its UID was already appended.
    auto mails = Open()->ReadBox("收件箱");
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[1]->MailInfo.Subject, "arrived");
    EXPECT_TRUE(mails[1]->MailInfo.UnRead);
    EXPECT_EQ(kvtest::ReadFile(Inbox() + "/UIDL"), "u9\r\n");
}

TEST_F(MailStore, ReceiveRecordsSurviveASwitchToAnotherAccountAndBack)
{
    TKvMailPageStore page(MailPath(), clock_);
    page.OpenMailStore("a@example.com");
    page.FillMailList("收件箱");
    // The receive holds its own shared pointer, so switching the page to another account does not
    // end the store it writes to.
    std::shared_ptr<TKvMailStore> receiving = page.SharedStore();  // the receive keeps the store it began with

    Receive(*receiving, Message("for A one"), "a1", 1);
    page.OpenMailStore("b@example.com");
    EXPECT_EQ(page.Store()->Address(), "b@example.com");
    Receive(*receiving, Message("for A two"), "a2", 2);
    // Account b's inbox shows nothing of what was received for a.
    EXPECT_TRUE(page.FillMailList("收件箱").empty());
    receiving.reset();  // the receive ends

    page.OpenMailStore("a@example.com");
    const auto& mails = page.FillMailList("收件箱");
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0]->MailInfo.Subject, "for A one");
    EXPECT_EQ(mails[1]->MailInfo.Subject, "for A two");
    EXPECT_TRUE(page.Store()->ReadBox("收件箱").size() == 2u);
    // Account b's folder got no records from the receive.
    EXPECT_EQ(TKvMailStore::Open(MailPath(), "b@example.com", clock_)->ReadBox("收件箱").size(), 0u);
}

TEST_F(MailStore, OneStoreIsOpenPerAccountFolder)
{
    auto first = Open();
    auto second = Open();
    // While one is alive, a second Open for the same folder returns the same object; another
    // address gets another object.
    EXPECT_EQ(first.get(), second.get());
    EXPECT_NE(first.get(), Open("other@example.com").get());
}

TEST_F(MailStore, PageListsDeletesAndForgetsItsObjects)
{
    PutInbox("A.eml", Message("one"));
    PutInbox("B.eml", Message("two"));
    TKvMailPageStore page(MailPath(), clock_);
    page.OpenMailStore(kAddress);
    const auto& mails = page.FillMailList("收件箱");
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(page.ListedBox(), "收件箱");
    // Deleting through the page also drops the object from the page's list.
    page.DeleteMail(mails[0].get(), "收件箱");
    ASSERT_EQ(page.MailObjects().size(), 1u);
    EXPECT_EQ(page.MailObjects()[0]->MailInfo.Subject, "two");
    page.ClearMailObjects();
    EXPECT_TRUE(page.MailObjects().empty());
}

// ---- saving ----

TEST_F(MailStore, WritesComeAtMostOnceASecond)
{
    PutInbox("A.eml", Message("one"));
    auto store = Open();
    auto mails = store->ReadBox("收件箱");
    // Opening rebuilt the index, so the first tick writes it and WaitForWrites lets the writer
    // finish.
    store->Tick();  // the rebuilt index
    store->WaitForWrites();
    EXPECT_FALSE(store->Dirty());

    // Only 10 ms after the last write, so the tick holds the change back and the file still says
    // unread.
    ms_ += 10;
    store->SetRead(*mails[0], true);
    store->Tick();
    store->WaitForWrites();
    EXPECT_TRUE(store->Dirty());
    EXPECT_STREQ(ReadIndex().document_element().child("ReciveBox").child("MailRecord").attribute("HasRead").value(),
                 "False");

    // 10 + 990 ms makes a full second since the last write, so this tick writes the mark and
    // removes the temporary file.
    ms_ += 990;
    store->Tick();
    store->WaitForWrites();
    EXPECT_FALSE(store->Dirty());
    EXPECT_STREQ(ReadIndex().document_element().child("ReciveBox").child("MailRecord").attribute("HasRead").value(),
                 "True");
    EXPECT_FALSE(fs::exists(Account() + "/MailRs.Cfg.kvtmp"));
}

// The elements, attributes and texts of a document or element, one line each, for comparing two indexes.
std::string Dump(pugi::xml_node node, int depth = 0)
{
    // Each line holds the node type number, the name, the value in brackets and the attributes in
    // order. Children follow, indented one space deeper.
    std::string text;
    for (pugi::xml_node child : node.children()) {
        text += std::string(static_cast<std::size_t>(depth), ' ') + std::to_string(child.type()) + " " + child.name() +
                " [" + child.value() + "]";
        for (pugi::xml_attribute attribute : child.attributes())
            text += std::string(" ") + attribute.name() + "=\"" + attribute.value() + "\"";
        text += "\n" + Dump(child, depth + 1);
    }
    return text;
}

TEST_F(MailStore, TheWriterWritesTheIndexAsTheStoreHoldsItAfterEveryKindOfChange)
{
    fs::create_directories(Inbox());
    // A foreign root, a comment, a missing mark, a record in RecycleBox and an unknown element.
    // The in-memory tree must keep them all, and the written file must match it after each step.
    kvtest::WriteFile(Account() + "/MailRs.Cfg",
                      "<?xml version=\"1.0\"?>\n<!-- by hand -->\n<Other>\n<ReciveBox>"
                      "<MailRecord HasRead=\"True\" Subject=\"a\" MailFile=\"" + Inbox() + "/A.eml\"/>"
                      "<MailRecord Subject=\"b\" MailFile=\"" + Inbox() + "/B.eml\"/>"
                      "<MailRecord HasRead=\"False\" Subject=\"c\" IsImportant=\"False\" MailFile=\"" + Inbox() +
                          "/C.eml\"/></ReciveBox>\n"
                      "<RecycleBox><MailRecord Subject=\"junk\" MailFile=\"J.eml\"/></RecycleBox>\n"
                      "<SendBox/><Extra kept=\"yes\">text</Extra>\n</Other>\n");
    // A loose file, so the first step also covers a record added at open.
    PutInbox("D.eml", Message("loose"));
    auto store = Open();
    auto inbox = [&] { return store->ReadBox("收件箱"); };
    std::vector<std::unique_ptr<TKvMimeObj>> kept;
    struct Step {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"opened, a loose file added", [] {}},
        {"read mark", [&] { kept = inbox(); store->SetRead(*kept[1], true); }},
        {"mark that adds its attribute", [&] { kept = store->ReadBox("垃圾邮件箱"); store->SetImportant(*kept[0], true); }},
        {"two marks of one record", [&] { kept = inbox(); store->SetRead(*kept[2], true); store->SetRead(*kept[2], false); }},
        {"received", [&] { Receive(*store, Message("new one"), "u1", 1); }},
        {"deleted from the middle", [&] { kept = inbox(); store->DeleteMail(*kept[1], "收件箱"); }},
        {"received after a delete", [&] { Receive(*store, Message("new two"), "u2", 2); }},
        {"the last one deleted, another marked", [&] {
             kept = inbox();
             store->DeleteMail(*kept.back(), "收件箱");
             store->SetImportant(*kept[0], true);
         }},
        {"a box of its own", [&] {
             TKvMailInfo info;
             info.Subject = "elsewhere";
             store->AddRecord("OtherBox", info);
         }},
    };
    for (const Step& step : steps) {
        // Each step is given a full second, so every tick writes, and file and memory are compared
        // after the writer finishes.
        step.change();
        ms_ += 1000;
        store->Tick();
        store->WaitForWrites();
        EXPECT_FALSE(store->Dirty()) << step.name;
        // Root().root() is the in-memory document node, the same level that ReadIndex returns.
        EXPECT_EQ(Dump(ReadIndex()), Dump(store->Root().root())) << step.name;
    }
    // Four records: A, B, C and D, plus two received, minus two deleted.
    EXPECT_EQ(inbox().size(), 4u);
}

// Changes made while the writer replays and writes earlier ones, with no wait between ticks, all reach the file.
TEST_F(MailStore, ChangesMadeWhileTheWriterWorksAllReachTheIndex)
{
    PutInbox("A.eml", Message("one"));
    auto store = Open();
    // Ticks come a second apart without waiting for the writer, so changes made while it works
    // must still be written later.
    for (int round = 0; round < 60; ++round) {
        Receive(*store, Message("round " + std::to_string(round)), "u" + std::to_string(round), round + 1);
        auto mails = store->ReadBox("收件箱");
        store->SetRead(*mails[static_cast<std::size_t>(round) % mails.size()], round % 2 == 0);
        store->SetImportant(*mails.back(), true);
        // One delete every third round, 20 of the 60.
        if (round % 3 == 2) store->DeleteMail(*mails[mails.size() / 2], "收件箱");
        ms_ += 1000;
        store->Tick();
    }
    store->Flush();
    EXPECT_FALSE(store->Dirty());
    EXPECT_EQ(Dump(ReadIndex()), Dump(store->Root().root()));
    // 1 starting message plus 60 received, minus 20 deleted, makes 41.
    EXPECT_EQ(store->ReadBox("收件箱").size(), 41u);
}

TEST_F(MailStore, AFailedWriteIsReportedAndTriedAgain)
{
    PutInbox("A.eml", Message("one"));
    auto store = Open();
    store->Flush();
    const std::string index = Account() + "/MailRs.Cfg";
    fs::remove(index);
    // A folder sits where the index file belongs, so writing it fails until the folder is removed.
    fs::create_directories(index + "/blocker");  // a folder in the file's place
    std::vector<std::string> reported;
    TKvMailStore::OnSaveError = [&](const std::string& text) { reported.push_back(text); };

    auto mails = store->ReadBox("收件箱");
    store->SetRead(*mails[0], true);
    // A direct Flush throws instead of reporting, and the change stays pending.
    EXPECT_THROW(store->Flush(), Exception);
    EXPECT_TRUE(store->Dirty());

    ms_ += 1000;
    store->Tick();  // hands the snapshot to the writer, which fails
    store->WaitForWrites();
    store->Tick();  // learns of it: dirty again, told once, not written again within the second
    // The failure reaches OnSaveError only once.
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_TRUE(store->Dirty());

    // With the blocker removed, the next second's write succeeds without a second report.
    fs::remove_all(index);
    ms_ += 1000;
    store->Tick();
    store->WaitForWrites();
    store->Tick();
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_FALSE(store->Dirty());
    EXPECT_STREQ(ReadIndex().document_element().child("ReciveBox").child("MailRecord").attribute("HasRead").value(),
                 "True");
    // OnSaveError is a static hook, so it is cleared before the test ends; otherwise it would
    // outlive `reported`.
    TKvMailStore::OnSaveError = nullptr;
}
