/*
 * Keeps a private copy of the mail index that a background thread holds in step with the store,
 * and provides the buffers an index file is read into. TLargeText maps anonymous memory, which is
 * aligned to 2 MiB and advised for huge pages when the text is big enough, and ReadFile fills one
 * buffer with a file's exact contents. The store queues batches of TChange through TWriter::Post
 * under the mutex. Run takes each whole batch, replays it on copy_ outside the lock, then
 * serialises copy_ and passes the bytes to the write callback. WaitIdle and the destructor depend
 * on the workWanted_, busy_ and stop_ flags, which Run sets and clears under the same mutex.
 */
#include "KvMailStoreWriter.h"

#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 2u << 20 is 2 MiB; a text at least this long takes the huge-page path in TLargeText.
constexpr std::size_t kHugePage = 2u << 20;

// Returns the child at the zero-based place, or a null node when the parent has fewer children;
// AppendRecord finds its box this way.
pugi::xml_node NthChild(pugi::xml_node parent, std::size_t place)
{
    pugi::xml_node child = parent.first_child();
    for (; child && place > 0; --place) child = child.next_sibling();
    return child;
}

void AppendAttributes(pugi::xml_node node, const std::vector<std::pair<std::string, std::string>>& attributes)
{
    for (const auto& [name, value] : attributes) node.append_attribute(name.c_str()) = value.c_str();
}

}  // namespace

// ---- the large text ----

TKvMailStore::TLargeText::TLargeText(std::size_t size) : size_(size)
{
    const bool huge = size >= kHugePage;
    // A huge text maps its size rounded up to whole huge pages plus one spare page, so data_ can
    // be slid forward to a 2 MiB boundary. For example, 3 MiB maps 6 MiB: the shift is under 2 MiB
    // and the advised 4 MiB still fits. A small text maps at least one byte, because a zero-length
    // mmap fails.
    mapped_ = huge ? (size + 2 * kHugePage - 1) / kHugePage * kHugePage : std::max<std::size_t>(size, 1);
    mapping_ = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping_ == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<char*>(mapping_);
    if (!huge) return;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(data_);
    // Moves data_ to the next multiple of kHugePage, or leaves it in place when the mapping
    // already starts on one; mapping_ keeps the real start for munmap.
    data_ += (kHugePage - at % kHugePage) % kHugePage;
    ::madvise(data_, (size + kHugePage - 1) / kHugePage * kHugePage, MADV_HUGEPAGE);
}

TKvMailStore::TLargeText::~TLargeText() { ::munmap(mapping_, mapped_); }

std::unique_ptr<TKvMailStore::TLargeText> TKvMailStore::TLargeText::ReadFile(const std::string& path, std::uint64_t limit,
                                                                            bool* tooLarge)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    auto closeFile = qScopeGuard([fd] { ::close(fd); });
    // Each attempt stats the file again and rewinds it, so a file whose size changed during the
    // read is read again from the start, at most three times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat info {};
        if (::fstat(fd, &info) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return nullptr;
        if (static_cast<std::uint64_t>(info.st_size) > limit) {
            if (tooLarge) *tooLarge = true;
            return nullptr;
        }
        auto text = std::make_unique<TLargeText>(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < text->Size()) {
            ssize_t n = ::read(fd, text->Data() + done, text->Size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return nullptr;
            // Reaching end of file before the stat size means the file shrank; the check after the
            // loop then fails and the next attempt begins.
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        char more;
        ssize_t extra;
        // Reading one more byte tells a file that grew (extra is 1) apart from one read exactly to
        // its end (extra is 0).
        do extra = ::read(fd, &more, 1);
        while (extra < 0 && errno == EINTR);
        if (extra < 0) return nullptr;
        if (done == text->Size() && extra == 0) return text;
    }
    return nullptr;
}

// ---- changes ----

TKvMailStore::TChange::TAttributes TKvMailStore::TChange::AttributesOf(pugi::xml_node node)
{
    TAttributes attributes;
    for (pugi::xml_attribute attribute : node.attributes()) attributes.emplace_back(attribute.name(), attribute.value());
    return attributes;
}

// ---- the writer ----

TKvMailStore::TWriter::TWriter(TWriteFile write) : write_(std::move(write)), thread_([this] { Run(); }) {}

// Setting stop_ under the lock and waking Run lets the thread finish any batch already posted
// before join returns, because Run leaves only when no work is wanted.
TKvMailStore::TWriter::~TWriter()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void TKvMailStore::TWriter::Post(std::vector<TChange> changes, bool write)
{
    {
        std::lock_guard lock(mutex_);
        // Changes pile up in order across calls until Run takes them. writeWanted_ stays set, so a
        // single write request in any merged call gets the whole batch written.
        if (pending_.empty())
            pending_ = std::move(changes);
        else
            std::move(changes.begin(), changes.end(), std::back_inserter(pending_));
        workWanted_ = true;
        writeWanted_ = writeWanted_ || write;
    }
    changed_.notify_all();
}

void TKvMailStore::TWriter::WaitIdle()
{
    std::unique_lock lock(mutex_);
    // Returns only after every change posted so far has been replayed and, where asked, written;
    // busy_ covers the batch Run has already taken off pending_.
    changed_.wait(lock, [this] { return !workWanted_ && !busy_; });
}

std::string TKvMailStore::TWriter::TakeError()
{
    std::lock_guard lock(mutex_);
    return std::exchange(error_, std::string());
}

void TKvMailStore::TWriter::Run()
{
    // Background work: a writer woken by a tick never takes the processor from the window's thread.
    sched_param batch{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
    std::unique_lock lock(mutex_);
    for (;;) {
        // A stop request takes effect only once pending work has been drained.
        changed_.wait(lock, [this] { return stop_ || workWanted_; });
        if (!workWanted_) return;
        std::vector<TChange> changes = std::move(pending_);
        // A moved-from vector is left in an unspecified state; clearing it makes the next Post see
        // it as empty.
        pending_.clear();
        const bool write = writeWanted_;
        workWanted_ = writeWanted_ = false;
        busy_ = true;
        // Replay and the write run without the lock, so Post can queue the next batch meanwhile;
        // only this thread touches copy_ and records_.
        lock.unlock();
        for (TChange& change : changes) Replay(change);
        changes.clear();
        std::string error = write ? write_(KvMailIndex::Serialize(copy_)) : std::string();
        lock.lock();
        busy_ = false;
        // Only a failed write overwrites error_; a later success keeps the earlier error until
        // TakeError collects it.
        if (!error.empty()) error_ = error;
        changed_.notify_all();
    }
}

void TKvMailStore::TWriter::Replay(TChange& change)
{
    using TKind = TChange::TKind;
    pugi::xml_node root = copy_.document_element();
    // The lookup happens before the switch, and only SetMark and RemoveRecord use its result.
    auto record = records_.find(change.Record);
    switch (change.Kind) {
    case TKind::Load: {
        std::string ignored;
        records_.clear();
        // copy_ is reset before copyText_ is replaced, because a document parsed in place points
        // into the old bytes.
        copy_.reset();
        copyText_ = std::move(change.Bytes);
        const bool parsed = copyText_ ? KvMailIndex::ParseInPlace(copy_, copyText_->Data(), copyText_->Size(), ignored)
                                      : KvMailIndex::Parse(copy_, change.Text, ignored);
        // A parse failure leaves an empty copy, so no records are mapped and later changes to them
        // are ignored.
        if (!parsed) copy_.reset();
        std::size_t i = 0;
        TChange::ForEachRecord(copy_.document_element(), [&](pugi::xml_node node) {
            // Identities are paired with the copy's records in document order; nodes beyond the
            // end of Records get no mapping.
            if (i < change.Records.size()) records_.emplace(change.Records[i++], node);
        });
        break;
    }
    case TKind::RenameRoot:
        root.set_name(change.Text.c_str());
        break;
    case TKind::AppendBox:
        root.append_child(change.Text.c_str());
        break;
    case TKind::AppendRecord: {
        pugi::xml_node node = NthChild(root, change.Box).append_child(KvMailIndex::kRecord);
        AppendAttributes(node, change.Attributes);
        // Maps the store's node identity to the new node, so later SetMark and RemoveRecord
        // changes can find it.
        records_[change.Record] = node;
        break;
    }
    case TKind::SetMark:
        if (record != records_.end()) KvMailIndex::SetMark(record->second, change.Text.c_str(), change.Mark);
        break;
    case TKind::RemoveRecord:
        if (record == records_.end()) break;
        record->second.parent().remove_child(record->second);
        records_.erase(record);
        break;
    }
}
