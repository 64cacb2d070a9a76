#include "platform/table/index/index_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <unordered_set>
#include <utility>

#include "platform/table/errors.h"

namespace korvex::table {

using namespace index_page;

namespace {

constexpr std::uint32_t kNoRecno = 0xFFFFFFFFu;

void (*pageWriteHook)(std::uint32_t) = nullptr;

[[noreturn]] void ioError(const std::string& what, const std::filesystem::path& path) {
    throw TableError(ErrorCode::IoError, what + " " + path.string() + ": " + std::strerror(errno));
}

using PageBytes = std::array<std::uint8_t, kPageSize>;

std::uint8_t pageType(const PageBytes& b) {
    return b[4];
}
std::uint32_t pageCount16(const PageBytes& b) {
    return load16(b.data() + 6);
}
std::uint32_t nextOf(const PageBytes& b) {
    return load32(b.data() + 8);
}
std::uint32_t prevOf(const PageBytes& b) {
    return load32(b.data() + 12);
}
std::uint32_t child0Of(const PageBytes& b) {
    return load32(b.data() + 16);
}

// Byte 0 of an index file is its lock (shared to read, exclusive to change),
// held on the open file description so that two handles of one process
// exclude each other as two processes do.
void lockIndexByte(int fd, bool exclusive, const std::filesystem::path& path) {
    struct flock fl {};
    fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    while (fcntl(fd, F_OFD_SETLKW, &fl) != 0) {
        if (errno != EINTR)
            ioError("cannot lock index", path);
    }
}

void unlockIndexByte(int fd) noexcept {
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    fcntl(fd, F_OFD_SETLK, &fl);
}

}  // namespace

int openWithoutAccessTimes(const char* path, int flags, unsigned mode) {
    int fd = ::open(path, flags | O_NOATIME, mode);
    if (fd < 0 && errno == EPERM)
        fd = ::open(path, flags, mode);
    return fd;
}

// --- KeyList ---------------------------------------------------------------

void KeyList::reserve(std::size_t n) {
    keys_.reserve(n * static_cast<std::size_t>(keyLength_));
    recnos_.reserve(n);
}

void KeyList::add(std::string_view key, std::uint32_t recno) {
    if (key.size() != static_cast<std::size_t>(keyLength_))
        throw TableError(ErrorCode::InvalidArgument, "key of " + std::to_string(key.size()) +
                                                         " bytes for an index of " +
                                                         std::to_string(keyLength_));
    std::memcpy(addInPlace(recno), key.data(), key.size());
}

std::uint8_t* KeyList::addInPlace(std::uint32_t recno) {
    if (recno == 0 || recno == kNoRecno)
        throw TableError(ErrorCode::InvalidArgument, "bad record number " + std::to_string(recno));
    const std::size_t at = keys_.size();
    keys_.resize(at + static_cast<std::size_t>(keyLength_));
    recnos_.push_back(recno);
    return reinterpret_cast<std::uint8_t*>(keys_.data() + at);
}

// --- locking ---------------------------------------------------------------

// Takes the lock for one public operation. A change that ends with an
// exception leaves the in-change flag set on disk: the tree may be half
// written, and the next opening must rebuild it rather than trust it.
class IndexFile::Guard {
  public:
    Guard(IndexFile& f, bool exclusive) : f_(f), exceptions_(std::uncaught_exceptions()) {
        if (f_.cached_ > f_.cacheLimit_ && f_.dirty_.empty())
            f_.dropCache();
        f_.lock(exclusive);
    }
    ~Guard() { f_.unlock(std::uncaught_exceptions() == exceptions_); }

  private:
    IndexFile& f_;
    int exceptions_;
};

IndexSetLock::IndexSetLock(const std::filesystem::path& firstIndex) : path_(firstIndex) {
    fd_ = openWithoutAccessTimes(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0)
        ioError("cannot open index", path_);
}

IndexSetLock::~IndexSetLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

void IndexSetLock::acquire(bool exclusive) {
    if (depth_ > 0) {
        if (exclusive && !exclusive_)
            throw TableError(ErrorCode::InvalidArgument, "index change under a read lock");
        ++depth_;
        return;
    }
    lockIndexByte(fd_, exclusive, path_);
    depth_ = 1;
    exclusive_ = exclusive;
}

void IndexSetLock::release() noexcept {
    if (depth_ == 0 || --depth_ > 0)
        return;
    unlockIndexByte(fd_);
}

IndexFile::WriteLock::WriteLock(IndexFile& index) : index_(index) {
    index_.lock(true);
}
IndexFile::WriteLock::~WriteLock() {
    index_.unlock(true);
}

void IndexFile::lock(bool exclusive, bool readHeader) {
    if (lockDepth_ > 0) {
        if (exclusive && !exclusive_)
            throw TableError(ErrorCode::InvalidArgument, "index change under a read lock");
        ++lockDepth_;
        return;
    }
    if (setLock_) {
        setLock_->acquire(exclusive);
    } else {
        lockIndexByte(fd_, exclusive, path_);
    }
    lockDepth_ = 1;
    exclusive_ = exclusive;
    broken_ = false;
    if (!readHeader)
        return;
    try {
        refreshHeader();
        // A writer checks the page the last change wrote after its header
        // before it writes a header of its own, which would hide it.
        if (exclusive && header_.lastPage != 0)
            page(header_.lastPage);
    } catch (...) {
        unlock(false);
        throw;
    }
}

void IndexFile::unlock(bool commit) {
    if (!commit)
        broken_ = true;
    if (--lockDepth_ > 0)
        return;
    if (changing_) {
        if (!broken_) {
            try {
                endChange();
            } catch (...) {
                broken_ = true;
            }
        }
        if (broken_) {
            // Whatever reached the disk keeps the flag set there; trust nothing cached.
            changing_ = false;
            dirty_.clear();
            headerKnown_ = false;
            dropCache();
        }
    }
    if (setLock_) {
        setLock_->release();
        return;
    }
    unlockIndexByte(fd_);
}

// --- header and pages --------------------------------------------------------

IndexFile::IndexFile(const std::filesystem::path& path, int fd, const KeyExpr& expr)
    : path_(path),
      fd_(fd),
      keyLength_(static_cast<std::uint32_t>(expr.keyLength())),
      expression_(expr.canonical()) {
    if (expression_.size() > kMaxExpression) {
        ::close(fd_);
        fd_ = -1;
        throw TableError(ErrorCode::InvalidArgument, "key expression too long for an index file");
    }
    view_ = HeaderView::of(fd_, kHeaderBytes);
}

IndexFile::IndexFile(IndexFile&& o) noexcept {
    *this = std::move(o);
}

IndexFile& IndexFile::operator=(IndexFile&& o) noexcept {
    if (this == &o)
        return *this;
    if (fd_ >= 0)
        ::close(fd_);
    path_ = std::move(o.path_);
    fd_ = std::exchange(o.fd_, -1);
    keyLength_ = o.keyLength_;
    expression_ = std::move(o.expression_);
    header_ = std::move(o.header_);
    headerKnown_ = std::exchange(o.headerKnown_, false);
    view_ = std::move(o.view_);
    std::memcpy(headerBytes_, o.headerBytes_, sizeof headerBytes_);
    // The header's counter goes with the header it belongs to: left behind,
    // every page read after the move looked newer than its header (damaged).
    diskCounter_ = o.diskCounter_;
    cache_ = std::move(o.cache_);
    cached_ = std::exchange(o.cached_, 0);
    cacheLimit_ = o.cacheLimit_;
    setLock_ = std::move(o.setLock_);
    lockDepth_ = o.lockDepth_;
    exclusive_ = o.exclusive_;
    changing_ = o.changing_;
    broken_ = o.broken_;
    cacheOnly_ = o.cacheOnly_;
    dirty_ = std::exchange(o.dirty_, {});
    state_ = o.state_;
    curKey_ = std::move(o.curKey_);
    curRecno_ = o.curRecno_;
    pos_ = o.pos_;
    posCounter_ = o.posCounter_;
    return *this;
}

IndexFile::~IndexFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

void IndexFile::damaged(const std::string& why) const {
    throw TableError(ErrorCode::IndexDamaged, "index " + path_.string() + " is damaged: " + why);
}

void IndexFile::refreshHeader() {
    std::uint8_t bytes[kHeaderBytes];
    ssize_t n = ::pread(fd_, bytes, sizeof bytes, 0);
    if (n < 0)
        ioError("cannot read index", path_);
    if (headerKnown_ && n == static_cast<ssize_t>(sizeof bytes) &&
        std::memcmp(bytes, headerBytes_, sizeof bytes) == 0)
        return;
    headerKnown_ = false;
    Header h;
    std::string why;
    if (n == 0)
        damaged("file is empty");
    if (!decodeHeader(bytes, static_cast<std::size_t>(n), h, why))
        damaged(why);
    if (h.keyLength != keyLength_ || h.expression != expression_)
        damaged("built for key \"" + h.expression + "\" of " + std::to_string(h.keyLength) +
                " bytes, not \"" + expression_ + "\" of " + std::to_string(keyLength_));
    if (h.inChange)
        damaged("a change was interrupted");
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        ioError("cannot read index", path_);
    if (static_cast<std::uint64_t>(st.st_size) < std::uint64_t(h.pageCount) * kPageSize)
        damaged("file is truncated");
    dropCache();
    header_ = std::move(h);
    diskCounter_ = header_.changeCounter;
    std::memcpy(headerBytes_, bytes, sizeof bytes);
    headerKnown_ = true;
}

void IndexFile::writeHeader() {
    encodeHeader(header_, headerBytes_);
    if (::pwrite(fd_, headerBytes_, kHeaderBytes, 0) != static_cast<ssize_t>(kHeaderBytes))
        ioError("cannot write index", path_);
    diskCounter_ = header_.changeCounter;
}

// Pages changed under the lock are written when the lock is let go: no other
// process can read the index before then, and a held lock over many changes
// writes each page once.
void IndexFile::beginChange() {
    if (changing_)
        return;
    ++header_.changeCounter;
    changing_ = true;
}

void IndexFile::endChange() {
    std::sort(dirty_.begin(), dirty_.end());
    dirty_.erase(std::unique(dirty_.begin(), dirty_.end()), dirty_.end());
    auto writePages = [&] {
        for (std::uint32_t no : dirty_) {
            if (pageWriteHook)
                pageWriteHook(no);
            auto& b = cache_[no]->b;
            store64(b.data() + kStampAt, header_.changeCounter);
            sealPage(b.data(), no);
            if (::pwrite(fd_, b.data(), kPageSize, off_t(no) * kPageSize) !=
                static_cast<ssize_t>(kPageSize))
                ioError("cannot write index", path_);
        }
        dirty_.clear();
    };
    header_.inChange = 0;
    header_.lastPage = 0;
    if (dirty_.size() == 1) {
        // Most changes are one leaf (an entry added or moved for a row already
        // in the table). Header first, naming that page, then the page, which
        // carries the header's counter: killed between, the header is new (so
        // every other handle drops its cache) and the page old, and whoever
        // reaches the page, or changes the index next, finds it older than the
        // header says. One write fewer than the in-change flag costs.
        header_.lastPage = dirty_.front();
        writeHeader();
        writePages();
    } else if (!dirty_.empty()) {
        // Several pages can be left half written: the flag marks them first.
        header_.inChange = 1;
        writeHeader();
        writePages();
        header_.inChange = 0;
        writeHeader();
    } else {
        writeHeader();
    }
    changing_ = false;
}

const IndexFile::Page& IndexFile::page(std::uint32_t no) {
    if (no == 0 || no >= header_.pageCount)
        damaged("page " + std::to_string(no) + " outside the file");
    if (no < cache_.size() && cache_[no])
        return *cache_[no];
    if (cacheOnly_)
        throw NeedLock{};
    auto p = std::make_unique<Page>();
    p->no = no;
    ssize_t n = ::pread(fd_, p->b.data(), kPageSize, off_t(no) * kPageSize);
    if (n < 0)
        ioError("cannot read index", path_);
    if (n != static_cast<ssize_t>(kPageSize))
        damaged("file is truncated");
    std::string why;
    if (!checkPage(p->b.data(), no, keyLength_, header_.pageCount, why))
        damaged(why);
    // Newer than the header on disk, or not the page its header says was
    // written after it: the lock is held, so the writer that left it is gone.
    const std::uint64_t stamp = load64(p->b.data() + kStampAt);
    if (stamp > diskCounter_ || (no == header_.lastPage && stamp != diskCounter_))
        damaged("a change was interrupted");
    if (cache_.size() <= no)
        cache_.resize(std::size_t(no) + 1);
    cache_[no] = std::move(p);
    ++cached_;
    return *cache_[no];
}

IndexFile::Page& IndexFile::cacheSlot(std::uint32_t no) {
    if (cache_.size() <= no)
        cache_.resize(std::size_t(no) + 1);
    if (!cache_[no]) {
        cache_[no] = std::make_unique<Page>();
        cache_[no]->no = no;
        ++cached_;
    }
    return *cache_[no];
}

void IndexFile::dropCache() {
    cache_.clear();
    cached_ = 0;
}

IndexFile::Page& IndexFile::pageForWrite(std::uint32_t no) {
    page(no);
    return *cache_[no];
}

void IndexFile::setPageWriteHookForTests(void (*hook)(std::uint32_t)) {
    pageWriteHook = hook;
}

void IndexFile::writePage(const Page& p) {
    dirty_.push_back(p.no);
}

std::uint32_t IndexFile::allocatePage() {
    std::uint32_t no;
    if (header_.freeHead != 0) {
        no = header_.freeHead;
        const Page& f = page(no);
        if (pageType(f.b) != Free)
            damaged("free list reaches a page in use");
        header_.freeHead = nextOf(f.b);
    } else {
        if (header_.pageCount == 0xFFFFFFFFu)
            damaged("index file full");
        no = header_.pageCount++;
    }
    Page& fresh = cacheSlot(no);
    fresh.b.fill(0);
    return no;
}

void IndexFile::freePage(std::uint32_t no) {
    Page& p = cacheSlot(no);
    std::fill(p.b.begin(), p.b.end(), 0);
    p.b[4] = Free;
    store32(p.b.data() + 8, header_.freeHead);
    header_.freeHead = no;
    writePage(p);
}

// --- open and build -------------------------------------------------------------

IndexFile IndexFile::open(const std::filesystem::path& path, const KeyExpr& expr) {
    int fd = openWithoutAccessTimes(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            throw TableError(ErrorCode::NotFound, "index " + path.string() + " does not exist");
        ioError("cannot open index", path);
    }
    IndexFile f(path, fd, expr);
    Guard g(f, false);
    return f;
}

IndexFile IndexFile::build(const std::filesystem::path& path, const KeyExpr& expr,
                           const KeyList& entries, IndexCoverage coverage) {
    int fd = openWithoutAccessTimes(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        ioError("cannot create index", path);
    IndexFile f(path, fd, expr);
    f.rebuild(entries, coverage);
    return f;
}

IndexFile IndexFile::attach(const std::filesystem::path& path, const KeyExpr& expr) {
    int fd = openWithoutAccessTimes(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        ioError("cannot open index", path);
    return IndexFile(path, fd, expr);
}

void IndexFile::rebuild(const KeyList& entries, IndexCoverage coverage) {
    if (entries.keyLength() != static_cast<int>(keyLength_))
        throw TableError(ErrorCode::InvalidArgument,
                         "keys of another length for " + path_.string());
    rebuildWith(&entries, coverage, nullptr);
}

void IndexFile::rebuild(const std::function<IndexCoverage(KeyList&)>& gather) {
    rebuildWith(nullptr, {}, &gather);
}

void IndexFile::rebuildWith(const KeyList* given, IndexCoverage coverage,
                            const std::function<IndexCoverage(KeyList&)>* gather) {
    if (lockDepth_ > 0)
        throw TableError(ErrorCode::InvalidArgument, "rebuild under a held lock");
    lock(true, false);
    bool ok = false;
    try {
        // Whatever the old header says, only its change counter is taken over,
        // so that every other handle sees the new tree as a change.
        std::uint8_t bytes[kHeaderBytes];
        Header old;
        std::string why;
        ssize_t n = ::pread(fd_, bytes, sizeof bytes, 0);
        bool usable = n > 0 && decodeHeader(bytes, static_cast<std::size_t>(n), old, why);
        std::uint64_t counter =
            usable ? old.changeCounter + 1
                   : (static_cast<std::uint64_t>(
                          std::chrono::steady_clock::now().time_since_epoch().count()) ^
                      (static_cast<std::uint64_t>(::getpid()) << 40));
        if (gather) {
            KeyList entries(static_cast<int>(keyLength_));
            coverage = (*gather)(entries);
            if (entries.keyLength() != static_cast<int>(keyLength_))
                throw TableError(ErrorCode::InvalidArgument,
                                 "keys of another length for " + path_.string());
            bulkLoad(entries, coverage, counter);
        } else {
            bulkLoad(*given, coverage, counter);
        }
        ok = true;
    } catch (...) {
        unlock(false);
        throw;
    }
    unlock(ok);
    state_ = State::Beginning;
}

namespace {

// One entry of a build in sorting order: eight key bytes from `offset` on,
// read big-endian so that integer order is byte order, beside the entry's
// place in the list and its record number.
struct Sortable {
    std::uint64_t part;
    std::uint32_t at;
    std::uint32_t recno;
};

std::uint64_t keyPart(const std::uint8_t* key, std::uint32_t keyLength, std::uint32_t offset) {
    std::uint64_t p = 0;
    if (offset + 8 <= keyLength) {
        std::memcpy(&p, key + offset, 8);
        return __builtin_bswap64(p);
    }
    for (std::uint32_t b = 0; b < 8; ++b)
        p = p << 8 | (offset + b < keyLength ? key[offset + b] : 0);
    return p;
}

// Orders [begin, end) by `part`, keeping the order of equal ones: a radix
// sort of the bytes that differ (most keys begin alike: a year, a branch),
// least significant first, through `scratch` of the same size.
void stableSortByPart(Sortable* begin, Sortable* end, Sortable* scratch) {
    const std::size_t n = static_cast<std::size_t>(end - begin);
    if (n < 64) {
        std::stable_sort(begin, end,
                         [](const Sortable& a, const Sortable& b) { return a.part < b.part; });
        return;
    }
    std::array<std::array<std::size_t, 256>, 8> counts{};
    for (const Sortable* s = begin; s != end; ++s)
        for (int b = 0; b < 8; ++b)
            ++counts[b][(s->part >> (8 * b)) & 0xFF];
    Sortable* from = begin;
    Sortable* to = scratch;
    for (int b = 0; b < 8; ++b) {
        auto& c = counts[b];
        if (c[(begin->part >> (8 * b)) & 0xFF] == n)
            continue;  // one value for all: nothing to order by
        std::size_t at = 0;
        for (std::size_t& k : c) {
            const std::size_t here = k;
            k = at;
            at += here;
        }
        for (const Sortable* s = from; s != from + n; ++s)
            to[c[(s->part >> (8 * b)) & 0xFF]++] = *s;
        std::swap(from, to);
    }
    if (from != begin)
        std::copy(from, from + n, begin);
}

// Sorts a run whose entries tie on the key bytes before `offset` and are in
// record order: by eight key bytes at a time, each run that ties on them
// again by the next eight, so that no comparison reaches into the keys
// themselves (which a sort of a million entries would fetch from all over
// memory). The sorts keep the order of ties, so equal keys stay in record
// order.
void sortFrom(Sortable* begin, Sortable* end, Sortable* scratch, const KeyList& entries,
              std::uint32_t offset) {
    const auto kl = static_cast<std::uint32_t>(entries.keyLength());
    stableSortByPart(begin, end, scratch);
    const std::uint32_t next = offset + 8;
    if (next >= kl)
        return;
    for (Sortable* run = begin; run != end;) {
        Sortable* tie = run + 1;
        while (tie != end && tie->part == run->part)
            ++tie;
        if (tie - run > 1) {
            for (Sortable* s = run; s != tie; ++s)
                s->part = keyPart(reinterpret_cast<const std::uint8_t*>(entries.key(s->at).data()),
                                  kl, next);
            sortFrom(run, tie, scratch + (run - begin), entries, next);
        }
        run = tie;
    }
}

// The entries in key order, each (key, record) once.
std::vector<Sortable> sortedEntries(const KeyList& entries) {
    const auto kl = static_cast<std::uint32_t>(entries.keyLength());
    std::vector<Sortable> items(entries.size());
    bool recordOrder = true;
    for (std::uint32_t i = 0; i < items.size(); ++i) {
        items[i] = {keyPart(reinterpret_cast<const std::uint8_t*>(entries.key(i).data()), kl, 0), i,
                    entries.recno(i)};
        recordOrder = recordOrder && (i == 0 || items[i - 1].recno <= items[i].recno);
    }
    // A table's rows come in record order; a list given in another is put
    // in it first, as the sorts below keep it among equal keys.
    if (!recordOrder)
        std::stable_sort(items.begin(), items.end(),
                         [](const Sortable& a, const Sortable& b) { return a.recno < b.recno; });
    std::vector<Sortable> scratch(items.size());
    sortFrom(items.data(), items.data() + items.size(), scratch.data(), entries, 0);
    // Equal entries now sit side by side; only equal record numbers can be.
    items.erase(std::unique(items.begin(), items.end(),
                            [&](const Sortable& a, const Sortable& b) {
                                return a.recno == b.recno && entries.key(a.at) == entries.key(b.at);
                            }),
                items.end());
    return items;
}

}  // namespace

void IndexFile::bulkLoad(const KeyList& entries, IndexCoverage coverage, std::uint64_t counter) {
    const std::uint32_t kl = keyLength_;
    const std::vector<Sortable> order = sortedEntries(entries);

    // Pages are laid out level by level: leaves from page 1, then each
    // internal level, the root last.
    // Leaves are filled to nine tenths: rows added later with keys inside the
    // range (a customer's, an article's) find room, where full leaves would
    // split at the first entry each, a change of four pages instead of one.
    const std::uint32_t icap = internalCapacity(kl);
    const std::uint32_t lcap = std::max<std::uint32_t>(1, leafCapacity(kl) * 9 / 10);
    const std::uint32_t les = leafEntrySize(kl), ies = internalEntrySize(kl);
    std::size_t leaves = std::max<std::size_t>(1, (order.size() + lcap - 1) / lcap);
    std::vector<std::uint8_t> image;
    image.reserve(leaves * kPageSize * 102 / 100 + kPageSize);

    struct Child {
        std::uint32_t page;
        std::uint32_t first;  // index into order of its lowest entry
    };
    std::vector<Child> level;
    std::uint32_t pageNo = 1;
    for (std::size_t l = 0; l < leaves; ++l) {
        image.resize(image.size() + kPageSize);
        std::uint8_t* p = image.data() + image.size() - kPageSize;
        std::size_t begin = l * lcap, end = std::min(order.size(), begin + lcap);
        p[4] = Leaf;
        store16(p + 6, static_cast<std::uint16_t>(end - begin));
        store32(p + 8, l + 1 < leaves ? pageNo + 1 : 0);
        store32(p + 12, l > 0 ? pageNo - 1 : 0);
        std::uint8_t* e = p + kEntriesAt;
        for (std::size_t i = begin; i < end; ++i, e += les) {
            // The keys are read in sorted order, from all over the list.
            if (i + 16 < order.size())
                __builtin_prefetch(entries.key(order[i + 16].at).data());
            std::memcpy(e, entries.key(order[i].at).data(), kl);
            store32(e + kl, order[i].recno);
        }
        level.push_back({pageNo, static_cast<std::uint32_t>(begin)});
        ++pageNo;
    }
    std::uint32_t height = 1;
    while (level.size() > 1) {
        std::vector<Child> up;
        for (std::size_t c = 0; c < level.size(); c += icap + 1) {
            std::size_t end = std::min(level.size(), c + icap + 1);
            image.resize(image.size() + kPageSize);
            std::uint8_t* p = image.data() + image.size() - kPageSize;
            p[4] = Internal;
            store16(p + 6, static_cast<std::uint16_t>(end - c - 1));
            store32(p + 16, level[c].page);
            std::uint8_t* e = p + kEntriesAt;
            for (std::size_t j = c + 1; j < end; ++j, e += ies) {
                const Sortable& first = order[level[j].first];
                std::memcpy(e, entries.key(first.at).data(), kl);
                store32(e + kl, first.recno);
                store32(e + kl + 4, level[j].page);
            }
            up.push_back({pageNo, level[c].first});
            ++pageNo;
        }
        level = std::move(up);
        ++height;
        if (height > kMaxHeight)
            damaged("tree too deep");
    }

    Header h;
    h.keyLength = kl;
    h.expression = expression_;
    h.root = level.front().page;
    h.height = height;
    h.pageCount = pageNo;
    h.freeHead = 0;
    h.entries = order.size();
    h.coveredRecords = coverage.records;
    h.tableStamp = coverage.stamp;
    h.changesDone = coverage.changesDone;
    h.changesAbove = coverage.changesAbove;
    h.changeCounter = counter;
    h.inChange = 1;
    header_ = h;
    writeHeader();
    changing_ = true;
    dropCache();
    headerKnown_ = false;

    for (std::uint32_t i = 0; i + 1 < pageNo; ++i) {
        std::uint8_t* p = image.data() + std::size_t(i) * kPageSize;
        store64(p + kStampAt, counter);
        sealPage(p, i + 1);
    }
    // Written four pages at a time, not in large runs: the kernel caches a file
    // in pieces as large as the writes that made them, and every later write
    // of one page (an entry added) then costs as much as the whole piece. A
    // tree written in 1 MB runs slowed every append into it by a tenth.
    const std::size_t chunk = std::size_t(4) * kPageSize;
    for (std::size_t at = 0; at < image.size(); at += chunk) {
        std::size_t len = std::min(chunk, image.size() - at);
        if (::pwrite(fd_, image.data() + at, len, off_t(kPageSize) + off_t(at)) !=
            static_cast<ssize_t>(len))
            ioError("cannot write index", path_);
    }
    if (::ftruncate(fd_, off_t(pageNo) * kPageSize) != 0)
        ioError("cannot write index", path_);
    endChange();
    headerKnown_ = true;
}

// --- search ----------------------------------------------------------------------

namespace {

// memcmp's order, eight bytes at a time read as big-endian words: a search
// makes some twenty of these compares a seek, and the call to the library's
// memcmp with its length dispatch cost more than the bytes themselves.
inline int compareBytes(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t n) {
    for (; n >= 8; a += 8, b += 8, n -= 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y)
            return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
    }
    for (; n > 0; ++a, ++b, --n)
        if (*a != *b)
            return *a < *b ? -1 : 1;
    return 0;
}

}  // namespace

inline int IndexFile::compare(const std::uint8_t* entry, const std::uint8_t* key,
                              std::uint32_t recno) const {
    int c = compareBytes(entry, key, keyLength_);
    if (c != 0)
        return c;
    std::uint32_t r = load32(entry + keyLength_);
    return r < recno ? -1 : r > recno ? 1 : 0;
}

namespace {

// The first of `count` entries of `size` bytes for which below() is false, the
// entries below coming first. Halving without a branch on the compare, the
// next probes prefetched: in a large index the probes of a leaf are cache
// misses, and a search that branches on each compare waits for them in turn.
template <class Below>
std::uint32_t partitionPoint(const std::uint8_t* first, std::uint32_t count, std::uint32_t size,
                             Below below) {
    if (count == 0)
        return 0;
    const std::uint8_t* base = first;
    for (std::uint32_t n = count; n > 1;) {
        const std::uint32_t half = n / 2;
        __builtin_prefetch(base + (half / 2) * size);
        __builtin_prefetch(base + (half + half / 2) * size);
        base = below(base + half * size) ? base + half * size : base;
        n -= half;
    }
    return static_cast<std::uint32_t>((base - first) / size) + (below(base) ? 1 : 0);
}

}  // namespace

IndexFile::Pos IndexFile::lowerBound(const std::uint8_t* key, std::uint32_t recno,
                                     std::vector<PathStep>* path) {
    const std::uint32_t ies = internalEntrySize(keyLength_), les = leafEntrySize(keyLength_);
    std::uint32_t no = header_.root;
    for (std::uint32_t level = header_.height; level > 1; --level) {
        const Page& p = page(no);
        if (pageType(p.b) != Internal)
            damaged("tree shape is broken at page " + std::to_string(no));
        const std::uint8_t* e = p.b.data() + kEntriesAt;
        const std::uint32_t lo =
            partitionPoint(e, pageCount16(p.b), ies,
                           [&](const std::uint8_t* x) { return compare(x, key, recno) <= 0; });
        if (path)
            path->push_back({no, lo});
        no = lo == 0 ? child0Of(p.b) : load32(e + (lo - 1) * ies + keyLength_ + 4);
    }
    const Page& leaf = page(no);
    // The leaves of a large index are rarely in the processor's cache: asking
    // for every line of the page at once has them arrive together, instead of
    // one miss after another along the search.
    for (std::uint32_t at = 0; at < kPageSize; at += 64)
        __builtin_prefetch(leaf.b.data() + at);
    if (pageType(leaf.b) != Leaf)
        damaged("tree shape is broken at page " + std::to_string(no));
    const std::uint32_t lo =
        partitionPoint(leaf.b.data() + kEntriesAt, pageCount16(leaf.b), les,
                       [&](const std::uint8_t* x) { return compare(x, key, recno) < 0; });
    return {no, lo};
}

// Moves pos forward to the first real entry at or after it (skipping empty
// leaves); false at the end. Bounded, so a looping chain cannot hang a reader.
bool IndexFile::settle(Pos& pos) {
    for (std::uint32_t steps = 0;; ++steps) {
        if (steps > header_.pageCount)
            damaged("leaf chain loops");
        const Page& p = page(pos.page);
        if (pageType(p.b) != Leaf)
            damaged("leaf chain reaches page " + std::to_string(pos.page));
        if (pos.slot < pageCount16(p.b))
            return true;
        std::uint32_t next = nextOf(p.b);
        if (next == 0)
            return false;
        pos = {next, 0};
    }
}

void IndexFile::take(const Pos& pos) {
    const Page& p = page(pos.page);
    const std::uint8_t* e = p.b.data() + kEntriesAt + pos.slot * leafEntrySize(keyLength_);
    curKey_.assign(reinterpret_cast<const char*>(e), keyLength_);
    curRecno_ = load32(e + keyLength_);
    pos_ = pos;
    posCounter_ = header_.changeCounter;
    state_ = State::On;
}

// Steps pos back to the entry before it; false when there is none.
bool IndexFile::stepBack(Pos& pos) {
    for (std::uint32_t steps = 0; pos.slot == 0; ++steps) {
        if (steps > header_.pageCount)
            damaged("leaf chain loops");
        std::uint32_t prev = prevOf(page(pos.page).b);
        if (prev == 0)
            return false;
        const Page& p = page(prev);
        if (pageType(p.b) != Leaf)
            damaged("leaf chain reaches page " + std::to_string(prev));
        pos = {prev, pageCount16(p.b)};
    }
    --pos.slot;
    return true;
}

// A read whose header is unchanged since the last one is served from the
// cached pages without taking the lock: they are the tree as of that header.
// The first page not in the cache sends it back to the locked path.
// On a local disk the header is looked at through the mapping, with no system
// call. A file cut short shows zeros past its end there: a change, unless the
// cut spares the header's fields and key text (the pages beyond are then found
// missing when one is read, as when the header is read).
bool IndexFile::headerUnchanged() {
    if (!headerKnown_ || cached_ > cacheLimit_)
        return false;
    std::uint8_t bytes[kHeaderBytes];
    if (!view_.copy(bytes) &&
        ::pread(fd_, bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        return false;
    return std::memcmp(bytes, headerBytes_, sizeof bytes) == 0;
}

template <class F>
auto IndexFile::reading(F&& body) -> decltype(body()) {
    if (lockDepth_ == 0 && headerUnchanged()) {
        lockDepth_ = 1;
        exclusive_ = false;
        cacheOnly_ = true;
        try {
            auto result = body();
            cacheOnly_ = false;
            lockDepth_ = 0;
            return result;
        } catch (const NeedLock&) {
            cacheOnly_ = false;
            lockDepth_ = 0;
        } catch (...) {
            cacheOnly_ = false;
            lockDepth_ = 0;
            throw;
        }
    }
    Guard g(*this, false);
    return body();
}

SeekResult IndexFile::seek(std::string_view key) {
    return reading([&] { return seekBody(key); });
}

SeekResult IndexFile::seekBody(std::string_view key) {
    std::uint8_t probe[256] = {};  // keys are at most 240 bytes
    std::uint32_t recno = 0;
    if (key.size() <= keyLength_) {
        std::memcpy(probe, key.data(), key.size());
    } else {
        // Every stored key equal to its first bytes is below a longer text.
        std::memcpy(probe, key.data(), keyLength_);
        recno = kNoRecno;
    }
    Pos pos = lowerBound(probe, recno, nullptr);
    if (!settle(pos)) {
        state_ = State::End;
        return SeekResult::End;
    }
    take(pos);
    if (key.size() <= keyLength_ && std::memcmp(curKey_.data(), key.data(), key.size()) == 0)
        return SeekResult::Found;
    return SeekResult::After;
}

bool IndexFile::seekAt(std::string_view key, std::uint32_t recno) {
    if (key.size() != keyLength_)
        throw TableError(ErrorCode::InvalidArgument,
                         "key of " + std::to_string(key.size()) + " bytes for " + path_.string());
    return reading([&] { return seekAtBody(key, recno); });
}

bool IndexFile::seekAtBody(std::string_view key, std::uint32_t recno) {
    Pos pos = lowerBound(reinterpret_cast<const std::uint8_t*>(key.data()), recno, nullptr);
    if (!settle(pos)) {
        state_ = State::End;
        return false;
    }
    take(pos);
    return true;
}

bool IndexFile::first() {
    return reading([&] { return firstBody(); });
}

bool IndexFile::firstBody() {
    std::string probe(keyLength_, '\0');
    Pos pos = lowerBound(reinterpret_cast<const std::uint8_t*>(probe.data()), 0, nullptr);
    if (!settle(pos)) {
        state_ = State::End;
        return false;
    }
    take(pos);
    return true;
}

bool IndexFile::last() {
    return reading([&] { return lastBody(); });
}

bool IndexFile::lastBody() {
    std::string probe(keyLength_, '\xFF');
    Pos pos = lowerBound(reinterpret_cast<const std::uint8_t*>(probe.data()), kNoRecno, nullptr);
    if (!stepBack(pos)) {
        state_ = State::Beginning;
        return false;
    }
    take(pos);
    return true;
}

bool IndexFile::next() {
    if (state_ == State::End)
        return false;
    if (state_ == State::Beginning)
        return first();
    return reading([&] { return nextBody(); });
}

bool IndexFile::nextBody() {
    Pos pos = pos_;
    if (posCounter_ != header_.changeCounter) {
        // The tree changed since: find the entry again, or the one after it
        // when it has gone.
        pos = lowerBound(reinterpret_cast<const std::uint8_t*>(curKey_.data()), curRecno_, nullptr);
        if (settle(pos)) {
            const Page& p = page(pos.page);
            if (compare(p.b.data() + kEntriesAt + pos.slot * leafEntrySize(keyLength_),
                        reinterpret_cast<const std::uint8_t*>(curKey_.data()), curRecno_) == 0)
                ++pos.slot;
        }
    } else {
        ++pos.slot;
    }
    if (!settle(pos)) {
        state_ = State::End;
        return false;
    }
    take(pos);
    return true;
}

bool IndexFile::prev() {
    if (state_ == State::Beginning)
        return false;
    if (state_ == State::End)
        return last();
    return reading([&] { return prevBody(); });
}

bool IndexFile::prevBody() {
    Pos pos = pos_;
    if (posCounter_ != header_.changeCounter)
        pos = lowerBound(reinterpret_cast<const std::uint8_t*>(curKey_.data()), curRecno_, nullptr);
    if (!stepBack(pos)) {
        state_ = State::Beginning;
        return false;
    }
    take(pos);
    return true;
}

// --- changes ---------------------------------------------------------------------

bool IndexFile::insert(std::string_view key, std::uint32_t recno) {
    if (key.size() != keyLength_)
        throw TableError(ErrorCode::InvalidArgument,
                         "key of " + std::to_string(key.size()) + " bytes for " + path_.string());
    if (recno == 0 || recno == kNoRecno)
        throw TableError(ErrorCode::InvalidArgument, "bad record number " + std::to_string(recno));
    Guard g(*this, true);
    const auto* k = reinterpret_cast<const std::uint8_t*>(key.data());
    std::vector<PathStep> path;
    Pos pos = lowerBound(k, recno, &path);
    const std::uint32_t les = leafEntrySize(keyLength_);
    {
        const Page& leaf = page(pos.page);
        if (pos.slot < pageCount16(leaf.b) &&
            compare(leaf.b.data() + kEntriesAt + pos.slot * les, k, recno) == 0)
            return false;
    }
    beginChange();
    Page& leaf = pageForWrite(pos.page);
    std::uint32_t count = pageCount16(leaf.b);
    ++header_.entries;
    if (count < leafCapacity(keyLength_)) {
        std::uint8_t* at = leaf.b.data() + kEntriesAt + pos.slot * les;
        std::memmove(at + les, at, (count - pos.slot) * les);
        std::memcpy(at, k, keyLength_);
        store32(at + keyLength_, recno);
        store16(leaf.b.data() + 6, static_cast<std::uint16_t>(count + 1));
        writePage(leaf);
        return true;
    }
    // Split. An entry added past the end of the last leaf (keys that grow, as
    // dates and voucher numbers do) starts a new leaf and leaves the old one full.
    std::vector<std::uint8_t> all((count + 1) * les);
    const std::uint8_t* src = leaf.b.data() + kEntriesAt;
    std::memcpy(all.data(), src, pos.slot * les);
    std::memcpy(all.data() + pos.slot * les, k, keyLength_);
    store32(all.data() + pos.slot * les + keyLength_, recno);
    std::memcpy(all.data() + (pos.slot + 1) * les, src + pos.slot * les, (count - pos.slot) * les);
    std::uint32_t total = count + 1;
    std::uint32_t leftCount = (nextOf(leaf.b) == 0 && pos.slot == count) ? count : total / 2;

    std::uint32_t rightNo = allocatePage();
    Page& right = *cache_[rightNo];
    right.b[4] = Leaf;
    store16(right.b.data() + 6, static_cast<std::uint16_t>(total - leftCount));
    store32(right.b.data() + 8, nextOf(leaf.b));
    store32(right.b.data() + 12, leaf.no);
    std::memcpy(right.b.data() + kEntriesAt, all.data() + leftCount * les,
                (total - leftCount) * les);
    if (std::uint32_t after = nextOf(leaf.b); after != 0) {
        Page& a = pageForWrite(after);
        store32(a.b.data() + 12, rightNo);
        writePage(a);
    }
    std::memset(leaf.b.data() + kEntriesAt, 0, kPageSize - kEntriesAt);
    std::memcpy(leaf.b.data() + kEntriesAt, all.data(), leftCount * les);
    store16(leaf.b.data() + 6, static_cast<std::uint16_t>(leftCount));
    store32(leaf.b.data() + 8, rightNo);
    writePage(right);
    writePage(leaf);
    const std::uint8_t* sep = all.data() + leftCount * les;
    std::vector<std::uint8_t> sepKey(sep, sep + keyLength_);
    insertIntoParent(path, path.size(), sepKey.data(), load32(sep + keyLength_), rightNo);
    return true;
}

// Adds (sep, right) beside the child taken at path[level - 1]; level 0 means
// the split page was the root.
void IndexFile::insertIntoParent(std::vector<PathStep>& path, std::size_t level,
                                 const std::uint8_t* sep, std::uint32_t sepRecno,
                                 std::uint32_t rightNo) {
    const std::uint32_t ies = internalEntrySize(keyLength_);
    if (level == 0) {
        if (header_.height >= kMaxHeight)
            damaged("tree too deep");
        std::uint32_t rootNo = allocatePage();
        Page& root = *cache_[rootNo];
        root.b[4] = Internal;
        store16(root.b.data() + 6, 1);
        store32(root.b.data() + 16, header_.root);
        std::memcpy(root.b.data() + kEntriesAt, sep, keyLength_);
        store32(root.b.data() + kEntriesAt + keyLength_, sepRecno);
        store32(root.b.data() + kEntriesAt + keyLength_ + 4, rightNo);
        writePage(root);
        header_.root = rootNo;
        ++header_.height;
        return;
    }
    PathStep step = path[level - 1];
    Page& node = pageForWrite(step.page);
    std::uint32_t count = pageCount16(node.b);
    std::vector<std::uint8_t> entry(ies);
    std::memcpy(entry.data(), sep, keyLength_);
    store32(entry.data() + keyLength_, sepRecno);
    store32(entry.data() + keyLength_ + 4, rightNo);
    if (count < internalCapacity(keyLength_)) {
        std::uint8_t* at = node.b.data() + kEntriesAt + step.child * ies;
        std::memmove(at + ies, at, (count - step.child) * ies);
        std::memcpy(at, entry.data(), ies);
        store16(node.b.data() + 6, static_cast<std::uint16_t>(count + 1));
        writePage(node);
        return;
    }
    std::uint32_t total = count + 1;
    std::vector<std::uint8_t> all(total * ies);
    const std::uint8_t* src = node.b.data() + kEntriesAt;
    std::memcpy(all.data(), src, step.child * ies);
    std::memcpy(all.data() + step.child * ies, entry.data(), ies);
    std::memcpy(all.data() + (step.child + 1) * ies, src + step.child * ies,
                (count - step.child) * ies);
    std::uint32_t mid = total / 2;
    const std::uint8_t* up = all.data() + mid * ies;

    std::uint32_t newNo = allocatePage();
    Page& right = *cache_[newNo];
    right.b[4] = Internal;
    store16(right.b.data() + 6, static_cast<std::uint16_t>(total - mid - 1));
    store32(right.b.data() + 16, load32(up + keyLength_ + 4));
    std::memcpy(right.b.data() + kEntriesAt, up + ies, (total - mid - 1) * ies);
    std::memset(node.b.data() + kEntriesAt, 0, kPageSize - kEntriesAt);
    std::memcpy(node.b.data() + kEntriesAt, all.data(), mid * ies);
    store16(node.b.data() + 6, static_cast<std::uint16_t>(mid));
    writePage(right);
    writePage(node);
    insertIntoParent(path, level - 1, up, load32(up + keyLength_), newNo);
}

bool IndexFile::remove(std::string_view key, std::uint32_t recno) {
    if (key.size() != keyLength_)
        throw TableError(ErrorCode::InvalidArgument,
                         "key of " + std::to_string(key.size()) + " bytes for " + path_.string());
    Guard g(*this, true);
    const auto* k = reinterpret_cast<const std::uint8_t*>(key.data());
    std::vector<PathStep> path;
    Pos pos = lowerBound(k, recno, &path);
    const std::uint32_t les = leafEntrySize(keyLength_);
    {
        const Page& leaf = page(pos.page);
        if (pos.slot >= pageCount16(leaf.b) ||
            compare(leaf.b.data() + kEntriesAt + pos.slot * les, k, recno) != 0)
            return false;
    }
    beginChange();
    Page& leaf = pageForWrite(pos.page);
    std::uint32_t count = pageCount16(leaf.b);
    std::uint8_t* at = leaf.b.data() + kEntriesAt + pos.slot * les;
    std::memmove(at, at + les, (count - pos.slot - 1) * les);
    std::memset(leaf.b.data() + kEntriesAt + (count - 1) * les, 0, les);
    store16(leaf.b.data() + 6, static_cast<std::uint16_t>(count - 1));
    --header_.entries;
    if (count - 1 > 0 || path.empty()) {
        writePage(leaf);
        return true;
    }
    // An empty leaf leaves the tree: unlink it from its siblings and its parent.
    std::uint32_t prevNo = prevOf(leaf.b), nextNo = nextOf(leaf.b);
    if (prevNo) {
        Page& p = pageForWrite(prevNo);
        store32(p.b.data() + 8, nextNo);
        writePage(p);
    }
    if (nextNo) {
        Page& n = pageForWrite(nextNo);
        store32(n.b.data() + 12, prevNo);
        writePage(n);
    }
    freePage(leaf.no);
    removeChild(path, path.size());
    // A root left with a single child hands the tree down to it.
    while (header_.height > 1) {
        const Page& root = page(header_.root);
        if (pageCount16(root.b) > 0)
            break;
        std::uint32_t old = header_.root;
        header_.root = child0Of(root.b);
        --header_.height;
        freePage(old);
    }
    return true;
}

// Drops the child taken at path[level - 1] from its node.
void IndexFile::removeChild(std::vector<PathStep>& path, std::size_t level) {
    const std::uint32_t ies = internalEntrySize(keyLength_);
    PathStep step = path[level - 1];
    Page& node = pageForWrite(step.page);
    std::uint32_t count = pageCount16(node.b);
    std::uint8_t* entries = node.b.data() + kEntriesAt;
    if (count == 0) {
        // Its only child went: the node goes too.
        if (level == 1) {
            std::fill(node.b.begin(), node.b.end(), 0);
            node.b[4] = Leaf;
            writePage(node);
            header_.height = 1;
            return;
        }
        freePage(node.no);
        removeChild(path, level - 1);
        return;
    }
    std::uint32_t drop;
    if (step.child == 0) {
        store32(node.b.data() + 16, load32(entries + keyLength_ + 4));
        drop = 0;
    } else {
        drop = step.child - 1;
    }
    std::memmove(entries + drop * ies, entries + (drop + 1) * ies, (count - drop - 1) * ies);
    std::memset(entries + (count - 1) * ies, 0, ies);
    store16(node.b.data() + 6, static_cast<std::uint16_t>(count - 1));
    writePage(node);
}

void IndexFile::setCoverage(IndexCoverage coverage) {
    Guard g(*this, true);
    if (lastCoverage() == coverage)
        return;
    beginChange();
    header_.coveredRecords = coverage.records;
    header_.tableStamp = coverage.stamp;
    header_.changesDone = coverage.changesDone;
    header_.changesAbove = coverage.changesAbove;
}

IndexCoverage IndexFile::coverage() {
    Guard g(*this, false);
    return lastCoverage();
}

std::uint64_t IndexFile::entryCount() {
    Guard g(*this, false);
    return header_.entries;
}

std::uint64_t IndexFile::changeCounter() {
    Guard g(*this, false);
    return header_.changeCounter;
}

// --- verify ----------------------------------------------------------------------

void IndexFile::verify() {
    Guard g(*this, false);
    const std::uint32_t kl = keyLength_;
    std::unordered_set<std::uint32_t> seen;
    std::vector<std::uint32_t> leaves;
    std::uint64_t entries = 0;
    struct Bound {
        const std::uint8_t* key = nullptr;
        std::uint32_t recno = 0;
    };
    // Copies of separators, so bounds survive cache changes while walking.
    std::vector<std::vector<std::uint8_t>> keep;

    auto walk = [&](auto&& self, std::uint32_t no, std::uint32_t level, Bound lo,
                    Bound hi) -> void {
        if (!seen.insert(no).second)
            damaged("page " + std::to_string(no) + " is reached twice");
        const Page& p = page(no);
        std::uint32_t count = pageCount16(p.b);
        auto inRange = [&](const std::uint8_t* e) {
            if (lo.key && compare(e, lo.key, lo.recno) < 0)
                return false;
            if (hi.key && compare(e, hi.key, hi.recno) >= 0)
                return false;
            return true;
        };
        if (level == 1) {
            if (pageType(p.b) != Leaf)
                damaged("page " + std::to_string(no) + " should be a leaf");
            for (std::uint32_t i = 0; i < count; ++i)
                if (!inRange(p.b.data() + kEntriesAt + i * leafEntrySize(kl)))
                    damaged("page " + std::to_string(no) + " holds an entry outside its range");
            entries += count;
            leaves.push_back(no);
            return;
        }
        if (pageType(p.b) != Internal)
            damaged("page " + std::to_string(no) + " should be internal");
        PageBytes copy = p.b;
        keep.emplace_back(copy.begin(), copy.end());
        const std::uint8_t* e = keep.back().data() + kEntriesAt;
        const std::uint32_t ies = internalEntrySize(kl);
        for (std::uint32_t i = 0; i < count; ++i)
            if (!inRange(e + i * ies))
                damaged("page " + std::to_string(no) + " holds a separator outside its range");
        Bound left = lo;
        std::uint32_t child = child0Of(copy);
        for (std::uint32_t i = 0; i <= count; ++i) {
            Bound right = i < count ? Bound{e + i * ies, load32(e + i * ies + kl)} : hi;
            self(self, child, level - 1, left, right);
            if (i < count) {
                left = right;
                child = load32(e + i * ies + kl + 4);
            }
        }
    };
    walk(walk, header_.root, header_.height, Bound{}, Bound{});
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        const Page& p = page(leaves[i]);
        std::uint32_t wantPrev = i > 0 ? leaves[i - 1] : 0;
        std::uint32_t wantNext = i + 1 < leaves.size() ? leaves[i + 1] : 0;
        if (prevOf(p.b) != wantPrev || nextOf(p.b) != wantNext)
            damaged("leaf links broken at page " + std::to_string(leaves[i]));
        if (pageCount16(p.b) == 0 && leaves.size() > 1)
            damaged("empty leaf " + std::to_string(leaves[i]) + " left in the tree");
    }
    if (entries != header_.entries)
        damaged("header counts " + std::to_string(header_.entries) + " entries, tree holds " +
                std::to_string(entries));
}

}  // namespace korvex::table
