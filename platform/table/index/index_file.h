#pragma once
// One index file: a B+tree of fixed-length keys to record numbers, kept beside
// its table as <index name>.kix ("DIA1.kix"). Entries are ordered by key, as
// unsigned bytes, then by record number, so duplicate keys stay in record order.
//
// Sharing: every operation runs under a byte-range lock on byte 0 of the file
// (open-file-description locks, waited for): shared for reading, exclusive for
// a change. Pages are written before the header and carry the change counter
// of their change, so a page newer than the header is the work of a writer
// killed before its header; a change of several pages also sets the header's
// in-change flag before its first page write and clears it after its last.
// Either is found damaged by the next reader that reaches it. Pages read are
// cached per handle for as long as the header's change counter stays the same.
//
// Every content error (bad header, a header for another expression, a page that
// fails its checks, a truncated file, an interrupted change) is a
// TableError(IndexDamaged); the owner of the table rebuilds the index then.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/table/index/header_view.h"
#include "platform/table/index/index_page.h"
#include "platform/table/index/key_expr.h"

namespace korvex::table {

inline constexpr const char* kIndexExtension = ".kix";

// open(2) without access-time updates where the process may ask for that (it
// owns the file): every read of a table or index would otherwise write its
// inode again. Elsewhere (EPERM) an ordinary open.
int openWithoutAccessTimes(const char* path, int flags, unsigned mode = 0);

// What part of its table an index covers: the table's record count and the
// table's change stamp at the last time the index was brought up to date, and
// which of the table's numbered row changes it holds: every one up to
// changesDone, and those above it whose bits are set in changesAbove (bit 0:
// changesDone + 1).
struct IndexCoverage {
    std::uint32_t records = 0;
    std::uint64_t stamp = 0;
    std::uint64_t changesDone = 0;
    std::uint64_t changesAbove = 0;
    bool operator==(const IndexCoverage&) const = default;
};

// Keys and record numbers gathered for a build, kept flat: a rebuild of a
// million rows must not cost a million allocations.
class KeyList {
  public:
    explicit KeyList(int keyLength) : keyLength_(keyLength) {}
    void reserve(std::size_t n);
    // Throws TableError(InvalidArgument) when key is not keyLength() bytes.
    void add(std::string_view key, std::uint32_t recno);
    // Room at the end for the key of `recno`, keyLength() bytes the caller
    // writes in place (a rebuild evaluates each key straight into the list).
    // Throws TableError(InvalidArgument) for a record number no entry can have.
    std::uint8_t* addInPlace(std::uint32_t recno);
    std::size_t size() const { return recnos_.size(); }
    int keyLength() const { return keyLength_; }
    std::string_view key(std::size_t i) const {
        return {keys_.data() + i * static_cast<std::size_t>(keyLength_),
                static_cast<std::size_t>(keyLength_)};
    }
    std::uint32_t recno(std::size_t i) const { return recnos_[i]; }

  private:
    int keyLength_;
    std::string keys_;
    std::vector<std::uint32_t> recnos_;
};

// One lock for every index file of a table: byte 0 of the first of them, on
// a descriptor of its own. A file given it (IndexFile::shareLock) takes it in
// place of its own byte 0, so that a change of several files (a row's entries
// in each index) takes and lets go one lock instead of one a file. Takes by
// the same handle nest: only the first and the last reach the kernel.
class IndexSetLock {
  public:
    // Throws TableError(IoError) when the file cannot be opened.
    explicit IndexSetLock(const std::filesystem::path& firstIndex);
    ~IndexSetLock();
    IndexSetLock(const IndexSetLock&) = delete;
    IndexSetLock& operator=(const IndexSetLock&) = delete;
    void acquire(bool exclusive);
    void release() noexcept;

    // Holds it exclusively over several changes.
    class Hold {
      public:
        explicit Hold(IndexSetLock* lock) : lock_(lock) {
            if (lock_)
                lock_->acquire(true);
        }
        ~Hold() {
            if (lock_)
                lock_->release();
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

      private:
        IndexSetLock* lock_;
    };

  private:
    std::filesystem::path path_;
    int fd_ = -1;
    int depth_ = 0;
    bool exclusive_ = false;
};

enum class SeekResult {
    Found,  // on the first entry whose key begins with the sought bytes
    After,  // none begins with them: on the first entry above them
    End,    // none begins with them and none is above: past the last entry
};

class IndexFile {
  public:
    // Opens an existing index file. Throws TableError(NotFound) when it does
    // not exist, IndexDamaged when it is not an intact index of `expr`.
    static IndexFile open(const std::filesystem::path& path, const KeyExpr& expr);
    // Creates the file, or rewrites an existing (perhaps damaged) one in place
    // so that other processes that have it open see the new tree.
    static IndexFile build(const std::filesystem::path& path, const KeyExpr& expr,
                           const KeyList& entries, IndexCoverage coverage);

    IndexFile(IndexFile&& other) noexcept;
    IndexFile& operator=(IndexFile&& other) noexcept;
    IndexFile(const IndexFile&) = delete;
    IndexFile& operator=(const IndexFile&) = delete;
    ~IndexFile();

    const std::filesystem::path& path() const { return path_; }
    int keyLength() const { return static_cast<int>(keyLength_); }
    const std::string& expression() const { return expression_; }

    // Opens the file, creating it empty when missing, without checking it: the
    // table layer then rebuilds it with the gathering rebuild below.
    static IndexFile attach(const std::filesystem::path& path, const KeyExpr& expr);

    // Replaces every entry (exclusive lock; sorted bulk load).
    void rebuild(const KeyList& entries, IndexCoverage coverage);
    // Replaces every entry with what `gather` collects while the exclusive lock
    // is held, whatever state the file is in (damaged, built for another key,
    // empty). Reading the table under the lock means that a change another
    // process makes meanwhile waits for the new tree and is applied to it.
    void rebuild(const std::function<IndexCoverage(KeyList&)>& gather);

    // Changes, each under the exclusive lock unless a WriteLock is held.
    // insert is false when (key, recno) is there already, remove when it is not.
    bool insert(std::string_view key, std::uint32_t recno);
    bool remove(std::string_view key, std::uint32_t recno);
    void setCoverage(IndexCoverage coverage);

    // Holds the exclusive lock over several changes (one in-change period).
    class WriteLock {
      public:
        explicit WriteLock(IndexFile& index);
        ~WriteLock();
        WriteLock(const WriteLock&) = delete;
        WriteLock& operator=(const WriteLock&) = delete;

      private:
        IndexFile& index_;
    };

    // Fresh from the header, under the shared lock.
    IndexCoverage coverage();
    std::uint64_t entryCount();
    std::uint64_t changeCounter();
    // The coverage in the header as the last operation of this handle read it
    // (no file access): right after a seek it is the index's present state.
    IndexCoverage lastCoverage() const {
        return {header_.coveredRecords, header_.tableStamp, header_.changesDone,
                header_.changesAbove};
    }
    // The change counter of that same header: every change of the index, by
    // any handle, and every rebuild gives it another value.
    std::uint64_t lastChangeCounter() const { return header_.changeCounter; }

    // Navigation. The position is this handle's own; a change made meanwhile
    // (by this or another handle) does not lose it: the next step goes on from
    // the entry after (or before) the one it was on.
    // seek: a key shorter than keyLength() finds the first key that begins with
    // it; one longer is compared whole, so it never matches.
    SeekResult seek(std::string_view key);
    // On the first entry at or after (key, recno), key being keyLength() bytes;
    // false at the end.
    bool seekAt(std::string_view key, std::uint32_t recno);
    bool first();
    bool last();
    bool next();  // false, at the end, when there is no next entry
    bool prev();  // false, at the beginning, when there is no previous entry
    bool atEnd() const { return state_ == State::End; }
    bool atBeginning() const { return state_ == State::Beginning; }
    bool positioned() const { return state_ == State::On; }
    std::string_view key() const { return curKey_; }  // valid when positioned()
    std::uint32_t recno() const { return curRecno_; }

    // Walks the whole tree and checks its shape, order, sibling links and entry
    // count; throws IndexDamaged at the first fault.
    void verify();

    // Called before each page write of a change, for the tests that stop a
    // writer in the middle of one; null in programs.
    static void setPageWriteHookForTests(void (*hook)(std::uint32_t pageNo));

    // Every operation from now on locks `lock` instead of this file's byte 0.
    // All handles of the file must agree: the table's index set gives every
    // one of its files the lock of its first file.
    void shareLock(std::shared_ptr<IndexSetLock> lock) { setLock_ = std::move(lock); }

    // Most pages this handle keeps cached (the cache is dropped when full).
    void setCacheLimit(std::size_t pages) { cacheLimit_ = pages; }

  private:
    struct Page {
        std::array<std::uint8_t, index_page::kPageSize> b{};
        std::uint32_t no = 0;
    };
    class Guard;
    enum class State { Beginning, On, End };
    struct Pos {
        std::uint32_t page = 0;
        std::uint32_t slot = 0;
    };
    struct PathStep {
        std::uint32_t page;
        std::uint32_t child;  // index of the child taken: 0 = first child
    };

    IndexFile(const std::filesystem::path& path, int fd, const KeyExpr& expr);

    struct NeedLock {};
    template <class F>
    auto reading(F&& body) -> decltype(body());
    bool headerUnchanged();
    SeekResult seekBody(std::string_view key);
    bool seekAtBody(std::string_view key, std::uint32_t recno);
    bool firstBody();
    bool lastBody();
    bool nextBody();
    bool prevBody();
    void lock(bool exclusive, bool readHeader = true);
    void unlock(bool commit);
    void refreshHeader();
    [[noreturn]] void damaged(const std::string& why) const;
    const Page& page(std::uint32_t no);
    Page& cacheSlot(std::uint32_t no);  // the cached page, a blank one when there is none
    void dropCache();
    Page& pageForWrite(std::uint32_t no);
    void writePage(const Page& p);
    std::uint32_t allocatePage();
    void freePage(std::uint32_t no);
    void beginChange();
    void endChange();
    void writeHeader();
    void rebuildWith(const KeyList* given, IndexCoverage coverage,
                     const std::function<IndexCoverage(KeyList&)>* gather);
    void bulkLoad(const KeyList& entries, IndexCoverage coverage, std::uint64_t counter);

    int compare(const std::uint8_t* entry, const std::uint8_t* key, std::uint32_t recno) const;
    Pos lowerBound(const std::uint8_t* key, std::uint32_t recno, std::vector<PathStep>* path);
    bool settle(Pos& pos);
    bool stepBack(Pos& pos);
    void take(const Pos& pos);
    void relocate();
    void insertIntoParent(std::vector<PathStep>& path, std::size_t level, const std::uint8_t* sep,
                          std::uint32_t sepRecno, std::uint32_t right);
    void removeChild(std::vector<PathStep>& path, std::size_t level);

    std::filesystem::path path_;
    int fd_ = -1;
    std::uint32_t keyLength_ = 0;
    std::string expression_;
    index_page::Header header_;
    bool headerKnown_ = false;
    HeaderView view_;  // the header page, mapped where the file is on a local disk
    std::uint8_t headerBytes_[index_page::kHeaderBytes] = {};
    std::uint64_t diskCounter_ = 0;  // the change counter of the header on disk
    // By page number: a seek looks up a page at every level of the tree, and a
    // hash table of a million-row index costs a cache miss more per level.
    std::vector<std::unique_ptr<Page>> cache_;
    std::size_t cached_ = 0;
    std::size_t cacheLimit_ = 65536;
    std::shared_ptr<IndexSetLock> setLock_;
    int lockDepth_ = 0;
    bool exclusive_ = false;
    bool changing_ = false;
    bool broken_ = false;
    bool cacheOnly_ = false;            // a read served from the cache without the lock
    std::vector<std::uint32_t> dirty_;  // pages changed under the held lock, not yet written

    State state_ = State::Beginning;
    std::string curKey_;
    std::uint32_t curRecno_ = 0;
    Pos pos_;
    std::uint64_t posCounter_ = 0;
};

}  // namespace korvex::table
