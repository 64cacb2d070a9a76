#pragma once
// A DBF table on a local path, opened shared (the default) or exclusively.
//
// Files are dBase III / FoxPro 2 tables that standard readers open: version
// 0x03 (0xF5 with memo fields), a FoxPro-style ".fpt" memo file beside the
// table, the Windows-ANSI code-page mark. The field layout always comes from
// the file's own header.
//
// Sharing. Every write goes straight to the file (pwrite), so what another
// process reads next is the new value; nothing is cached between calls except
// the current record, which is read again when its lock is taken (and by
// refresh()). Appends under this handle's file lock are the exception: nobody
// else may append or lock a row then, so they reach the file in blocks of
// 64 KB (the rows, then the count), and at the latest when any other call of
// this handle reads or writes the table, or the lock is let go, or the handle
// closed. A process killed under the lock loses the rows of its last block,
// never half a row. Locks are open-file-description byte-range locks far beyond any
// table data, so readers that do not lock are never disturbed:
//   kLockBase + 0          opening: every shared handle holds a read lock,
//                          exclusive use a write lock (each refuses the other)
//   kLockBase + 1          header: taken for an append and memo allocation
//   kLockBase + 1 + recno  record lock
//   kLockBase + 1 .. + 2^32  file lock (covers the header and every record,
//                          so it conflicts with any record lock or append)
//   kLockBase + 2^32 + 2   change numbering: held while a writer takes the
//                          next number of the change sequence (below)
//   kLockBase + 2^33 + n   change n: held by its writer from before its row
//                          bytes until every index has the change (rewrites
//                          under the file lock or exclusive use share one
//                          number, held until the lock is let go)
// A record write without a lock takes the record lock for that one write
// (with the handle's LockWait) and reads the record again first.
//
// Every record write (append, field change, delete mark, recall) goes through
// one place and is told to each RecordObserver after it reached the file,
// while the lock that guarded it is still held.
//
// Index files. A table knows its indexes by "<TABLE>.kixl" beside it (one
// "NAME<TAB>key" line each), written when a caller opens it with indexes the
// list lacks; every opening reads it, so every write through the engine keeps
// every index of the table current, opened by the caller or not. The caller's
// list only decides the order numbers: order 1 is the first index it gave,
// order 0 physical order. An index is a cache of its table, repaired whenever
// it is found behind (see index_set.cpp):
//   - rows appended by a writer that does not touch the indexes are added on
//     opening and when a seek, top or bottom finds the table longer;
//   - a table that changed while the index was not told (its modification time
//     is not the one the index recorded, and no engine write is in progress)
//     rebuilds the index, and so does a missing or damaged file or a row
//     reached through the index whose key is no longer the entry's;
//   - a process killed in the middle of an index change leaves a page that
//     disagrees with the index header (or the in-change mark), and the next
//     reader that reaches it, or the next writer, rebuilds;
//   - a writer killed between its row and its last index: every change of a
//     row is numbered (the change sequence, bytes 16..23 of the table header,
//     a part standard readers leave alone), the number written before the
//     row, and each index records which numbers it holds. An index missing a
//     number whose writer is gone (its change lock free) is rebuilt by
//     whoever opens or writes it next; no later writer can hide the gap.
// Lock order: a table lock (record, header or file lock) is taken before the
// index lock and never waited for while it is held. The index lock is one for
// every index of the table (byte 0 of the first index file): a change takes it
// once for all its entries, and an append holds it from before its row until
// its last entry, so that another handle's change of the new row reaches the
// indexes after it. Appends made under this handle's file lock or exclusive
// use are added to the indexes when the lock is let go (or the handle closed);
// rewrites there change only the indexes whose key moved, at once, and every
// index records their one change number and the table's time then (or at
// this handle's next key-order call), a page write per index for them all.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/decimal.h"
#include "platform/table/errors.h"
#include "platform/table/lock_wait.h"
#include "platform/table/record.h"
#include "platform/table/schema.h"
#include "platform/table/table_def.h"
#include "platform/table/value.h"

namespace korvex::table {

namespace detail {
class MemoFile;
class IndexSet;
}  // namespace detail

// How seek() compares: Prefix finds the first key that begins with the text
// given (a shorter text finds a whole group); Exact pads the text with blanks
// to the key's length and finds only that key.
enum class SeekRule { Prefix, Exact };

class RecordObserver {
  public:
    virtual ~RecordObserver() = default;
    // A record was appended as record `recno`.
    virtual void onAppend(std::uint32_t recno, std::string_view record) = 0;
    // Record `recno` changed (fields, or the deleted mark in byte 0).
    virtual void onChange(std::uint32_t recno, std::string_view oldRecord,
                          std::string_view newRecord) = 0;
    // Zap or pack renumbered the records: rebuild from the table.
    virtual void onReset() {}
};

enum class OpenMode { Shared, Exclusive };
enum class CreateMode { FailIfExists, Replace };

class Table {
  public:
    static constexpr off_t kLockBase = off_t{1} << 50;

    // Throws NotFound (no such file), HeldExclusively (exclusive use elsewhere,
    // or, for Exclusive, any other opening), NotATable (not a table, or a
    // damaged header: counts that do not match the file, an impossible field),
    // MemoDamaged (memo fields without a sound memo file), IoError.
    static Table open(const std::filesystem::path& path, OpenMode mode = OpenMode::Shared);
    // Opens the table with an ordered list of index files ("<NAME>.kix" beside
    // the table); those missing or stale are built from the table now. An
    // IndexDef with an empty expression takes it from the table's list file
    // (NotFound when it has none). The first index given is order 1 and is the
    // order in use. InvalidArgument when an expression does not compile.
    static Table open(const std::filesystem::path& path, const std::vector<IndexDef>& indexes,
                      OpenMode mode = OpenMode::Shared);
    // open(path, {{"STO1", ""}, {"STO3", ""}}): a braced list is taken as
    // indexes, not as a TableDef.
    static Table open(const std::filesystem::path& path, std::initializer_list<IndexDef> indexes,
                      OpenMode mode = OpenMode::Shared) {
        return open(path, std::vector<IndexDef>(indexes), mode);
    }
    // The same with the owner's definition: every index of `def`, in its order.
    static Table open(const std::filesystem::path& path, const TableDef& def,
                      OpenMode mode = OpenMode::Shared);
    // Writes an empty table (and its memo file when the schema has memo
    // fields). Replace rewrites an existing table in place, refused with
    // HeldExclusively while anyone has it open. Field names are upper-cased.
    static void create(const std::filesystem::path& path, const Schema& schema,
                       CreateMode mode = CreateMode::FailIfExists);
    // The table of `def` with its (empty) index files and index list.
    static void create(const std::filesystem::path& path, const TableDef& def,
                       CreateMode mode = CreateMode::FailIfExists);
    // The memo file name that goes with a table: same stem, ".fpt" (".FPT"
    // beside an upper-case extension).
    static std::filesystem::path memoPathFor(const std::filesystem::path& tablePath);

    Table(Table&& other) noexcept;
    Table& operator=(Table&& other) noexcept;
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    // Releases every lock and the file. A closed handle refuses every call.
    void close();
    bool isOpen() const { return fd_ >= 0; }

    // ---- the file
    const std::filesystem::path& path() const { return path_; }
    bool isExclusive() const { return mode_ == OpenMode::Exclusive; }
    bool isReadOnly() const { return readOnly_; }
    const std::vector<FieldLayout>& fields() const { return layout_->fields(); }
    const std::shared_ptr<const Layout>& layout() const { return layout_; }
    int fieldIndex(std::string_view name) const { return layout_->index(name); }
    bool hasField(std::string_view name) const { return layout_->find(name) >= 0; }
    int recordLength() const { return layout_->recordLength(); }
    int headerLength() const { return headerLength_; }
    unsigned char version() const { return version_; }
    unsigned char codePage() const { return codePage_; }
    std::string lastUpdate();                // "yyyymmdd" from the header, read now
    std::filesystem::path memoPath() const;  // empty without memo fields

    // ---- index order. With an order in use, first(), last(), next() and
    // prev() follow the key order (equal keys in record order) and hide
    // deleted records as in physical order; goTo() and writes keep the
    // position, and a record whose key changed goes on from its new place.
    int orderCount() const;               // indexes the caller opened
    int order() const { return order_; }  // 0: physical
    // 0 is physical order; InvalidArgument past orderCount(). The current
    // record stays current.
    void setOrder(int position);
    // By index name, without regard to case; "" is physical. NotFound when
    // the caller did not open an index of that name.
    void setOrder(std::string_view indexName);
    std::string orderName() const;  // "" in physical order
    int orderKeyLength() const;     // 0 in physical order
    // The key of the current record in the order in use.
    std::string currentKey() const;
    // Every index the table keeps current, opened by the caller or not.
    std::vector<IndexDef> indexes() const;
    // Seeks in the order in use (InvalidArgument in physical order). Found:
    // on the first record, in key order, that is not hidden and whose key
    // matches; else at eof. Build keys with SeekKey (seek_key.h) so that they
    // hold exactly the bytes the key expression gives.
    bool seek(std::string_view key, SeekRule rule = SeekRule::Prefix);
    bool found() const { return found_; }  // what the last seek() said
    // Rebuilds every index of the table from its records.
    void reindex();
    // Rebuilds the index at order `position` (1-based) from the records;
    // InvalidArgument past orderCount().
    void reindex(int position);
    // Whether this opening made the index at `position` (its file was
    // missing) or rebuilt it as damaged, foreign or interrupted.
    bool indexRebuiltByOpening(int position) const;
    // Called before each index a write updates (with the number of indexes
    // already updated), for the tests that stop a writer between two; null
    // in programs.
    static void setIndexUpdateHookForTests(void (*hook)(std::size_t indexesDone));

    // ---- navigation in physical order (or in the order in use, see above)
    // The record count in the header, read now (appends of others included).
    std::uint32_t recCount();
    // The current record number; recCount()+1 at the end of the file, 0 at
    // its beginning (before the first record).
    std::uint32_t recno() const;
    bool eof() const { return atEof_; }
    bool bof() const { return atBof_; }
    // Goes to record `recno` whether deleted or not; NotFound when there is no
    // such record.
    void goTo(std::uint32_t recno);
    // These skip deleted records unless showDeleted(); each returns whether it
    // stands on a record (false: at eof, or at bof for prev()).
    bool first();
    bool last();
    bool next();
    bool prev();
    // Reads the current record again from the file.
    void refresh();
    void setShowDeleted(bool show) { showDeleted_ = show; }
    bool showDeleted() const { return showDeleted_; }

    // ---- the current record (blank at eof and bof)
    const Record& record() const { return current_; }
    std::string_view rawRecord() const { return current_.bytes(); }
    bool isDeleted() const { return current_.isDeleted(); }
    bool isBlank(std::string_view field) const { return current_.isBlank(field); }
    std::string getString(std::string_view field) const;  // memo: its text
    std::string getString(int field) const;
    Decimal getDecimal(std::string_view field) const { return current_.getDecimal(field); }
    Decimal getDecimal(int field) const { return current_.getDecimal(field); }
    double getDouble(std::string_view field) const { return current_.getDouble(field); }
    double getDouble(int field) const { return current_.getDouble(field); }
    bool getBool(std::string_view field) const { return current_.getBool(field); }
    bool getBool(int field) const { return current_.getBool(field); }
    std::string getDate(std::string_view field) const { return current_.getDate(field); }
    std::string getDate(int field) const { return current_.getDate(field); }
    std::string getMemo(std::string_view field) const { return getMemo(fieldIndex(field)); }
    std::string getMemo(int field) const;
    Value get(std::string_view field) const { return get(fieldIndex(field)); }
    Value get(int field) const;  // memo: Value::text of its contents

    // ---- writes to the current record, each straight to the file
    // NotFound at eof/bof; Locked when the record lock cannot be had;
    // ValueDoesNotFit leaves the record as it was.
    void setString(std::string_view field, std::string_view value);
    void setString(int field, std::string_view value);
    void setDecimal(std::string_view field, const Decimal& value);
    void setDecimal(int field, const Decimal& value);
    void setDouble(std::string_view field, double value);
    void setDouble(int field, double value);
    void setInt(std::string_view field, std::int64_t value);
    void setInt(int field, std::int64_t value);
    void setBool(std::string_view field, bool value);
    void setBool(int field, bool value);
    void setDate(std::string_view field, std::string_view yyyymmdd);
    void setDate(int field, std::string_view yyyymmdd);
    void set(std::string_view field, const Value& value);
    void set(int field, const Value& value);  // memo fields take Text values
    void setMemo(std::string_view field, std::string_view text);
    void setMemo(int field, std::string_view text);
    // Writes several fields at once: `updated` is record() with changes. The
    // caller holds the record's lock (or the file lock, or exclusive use), so
    // that nobody changed the record since it was read; else Locked.
    void write(const Record& updated);
    void deleteRecord();
    void recall();

    // ---- appends: under the header lock, at the record count read again;
    // the new record becomes current. Returns its number. Locked when refused.
    Record blankRecord() const { return Record(layout_); }
    std::uint32_t append();  // a blank record
    std::uint32_t append(const Record& record);

    // ---- locks. The LockWait of a call without one is the handle's own
    // (setLockWait; try once unless set). A granted record lock reads the
    // record again when it is the current one; a file lock reads the current
    // record again. Exclusive use grants every lock.
    void setLockWait(LockWait wait) { lockWait_ = std::move(wait); }
    const LockWait& lockWait() const { return lockWait_; }
    [[nodiscard]] bool lockRecord();  // the current record
    [[nodiscard]] bool lockRecord(std::uint32_t recno);
    [[nodiscard]] bool lockRecord(std::uint32_t recno, const LockWait& wait);
    [[nodiscard]] bool lockFile();
    [[nodiscard]] bool lockFile(const LockWait& wait);
    void unlockRecord(std::uint32_t recno);
    void unlockFile();  // keeps the record locks taken by themselves
    void unlockAll();
    bool isRecordLocked(std::uint32_t recno) const;
    bool isFileLocked() const { return fileLocked_; }

    // ---- reading every record without moving: `fn` gets each record (deleted
    // ones only with showDeleted()) and returns false to stop. Reads in blocks,
    // so a scan never loads the table whole.
    void scan(const std::function<bool(std::uint32_t recno, const Record& record)>& fn);
    // The same rows as scan(), for reading many rows fast: `fn(recno, row)`,
    // any callable returning bool, is called in place (inlined, no Record),
    // `row` being the record's bytes, valid only during the call. Read its
    // fields through a RawField or NumberField made before the scan.
    template <class Fn>
    void scanRows(Fn&& fn);

    // ---- maintenance, under exclusive use (else InvalidArgument)
    void zap();   // removes every record and memo
    void pack();  // removes the deleted records for good

    // ---- observers (not owned; remove before destroying them)
    void addObserver(RecordObserver* observer);
    void removeObserver(RecordObserver* observer);

  private:
    friend class detail::IndexSet;
    // The rows of a scan, read block by block: the rows the header counts
    // when it begins. NotATable when the file holds fewer.
    class ScanBlocks {
      public:
        explicit ScanBlocks(Table& table);
        // Reads the next block; its number of rows, 0 after the last.
        std::size_t next();
        std::uint32_t firstRecno() const { return first_; }
        const char* data() const { return block_.data(); }

      private:
        Table& table_;
        std::size_t length_ = 0;
        std::size_t perBlock_ = 0;
        std::uint32_t total_ = 0;
        std::uint32_t first_ = 0;
        std::uint64_t nextRecno_ = 1;  // wide, so the last row of a full count ends the loop
        std::string block_;
    };

    Table() = default;
    void attachIndexes(const std::vector<IndexDef>& requested);
    void flushIndexes() noexcept;
    // Records the change held over rewrites under the file lock or exclusive
    // use in every index, and lets its number go.
    void settleRowChanges() noexcept;
    std::uint32_t headerCount() const;  // the count in the header, read now
    std::uint64_t modificationStamp() const;
    // The file's modification time (as modificationStamp) and size, in one fstat.
    struct FileState {
        std::uint64_t stamp = 0;
        std::uint64_t size = 0;
    };
    FileState fileState() const;
    bool lockedByOthers(off_t start, off_t len) const;
    // The change sequence: the number of the last row change begun.
    std::uint64_t changeSequence() const;
    // Numbers a change of a row (0 without indexes) and holds its change lock.
    std::uint64_t beginRowChange();
    void endRowChange(std::uint64_t change) noexcept;
    // Changes numbered from..to whose writers hold their change lock (this
    // handle's own excepted), in ascending order.
    std::vector<std::uint64_t> changesInFlight(std::uint64_t from, std::uint64_t to) const;
    void requireOpen() const;
    void requireWritable() const;
    void requireCurrent() const;
    std::string what() const;  // the file name, for messages
    void readHeaderCount();
    void readRecord(std::uint32_t recno, Record& into) const;
    void loadCurrent(std::uint32_t recno);
    void toEof();
    void toBof();
    std::uint64_t recordOffset(std::uint32_t recno) const;
    bool holdsWriteLock(std::uint32_t recno) const;
    bool setLock(short type, off_t start, off_t len, bool wait) const;
    bool lockHeader(const LockWait& wait);
    void unlockHeader();
    void stampHeader(std::uint32_t count) const;
    // Appends made under the file lock wait here, to reach the file in
    // blocks; every read or write of this handle writes them first.
    void writeHeldRows() const;
    // The one place where records reach the file.
    void commit(std::uint32_t recno, const Record& updated);
    std::uint32_t appendBytes(const Record& record);
    void change(const std::function<void(Record&)>& edit);

    std::filesystem::path path_;
    int fd_ = -1;
    OpenMode mode_ = OpenMode::Shared;
    bool readOnly_ = false;
    std::shared_ptr<const Layout> layout_;
    int headerLength_ = 0;
    unsigned char version_ = 0x03;
    unsigned char codePage_ = 0;
    std::unique_ptr<detail::MemoFile> memo_;
    std::uint32_t count_ = 0;
    mutable std::string heldRows_;  // appended rows not yet in the file, from heldFrom_
    mutable std::uint32_t heldFrom_ = 0;
    std::uint32_t recno_ = 0;
    bool atEof_ = true;
    bool atBof_ = true;
    bool showDeleted_ = false;
    Record current_{nullptr};
    std::set<std::uint32_t> recordLocks_;
    bool fileLocked_ = false;
    LockWait lockWait_ = LockWait::tryOnce();
    std::vector<RecordObserver*> observers_;
    std::unique_ptr<detail::IndexSet> indexes_;
    std::uint64_t heldChange_ = 0;  // the change number of rewrites under the file lock
    int order_ = 0;
    bool found_ = false;
};

template <class Fn>
void Table::scanRows(Fn&& fn) {
    ScanBlocks blocks(*this);
    const std::size_t length = static_cast<std::size_t>(recordLength());
    while (const std::size_t n = blocks.next()) {
        const char* bytes = blocks.data();
        std::uint32_t recno = blocks.firstRecno();
        for (std::size_t i = 0; i < n; ++i, ++recno, bytes += length) {
            if (!showDeleted_ && bytes[0] == '*')
                continue;
            if (!fn(recno, std::string_view(bytes, length)))
                return;
        }
    }
}

// Puts a handle back in the index order it had, however the reading in
// between ends. A destructor never throws: should that fail, the handle keeps
// the order set last.
class OrderKept {
  public:
    explicit OrderKept(Table& t) : table_(t), order_(t.order()) {}
    ~OrderKept() {
        try {
            table_.setOrder(order_);
        } catch (...) {
        }
    }
    OrderKept(const OrderKept&) = delete;
    OrderKept& operator=(const OrderKept&) = delete;

  private:
    Table& table_;
    int order_;
};

// Copies a table file and its memo file to `to` (for backups), under the
// source's file lock so that the copy is one consistent state; Locked when the
// lock is refused. The memo copy is named Table::memoPathFor(to).
void copyTable(const std::filesystem::path& from, const std::filesystem::path& to,
               const LockWait& wait = LockWait::tryOnce());

enum class CopyTarget {
    Replace,       // a file already at the target is overwritten
    MustNotExist,  // a file already at the target is refused (IoError) and left as it is
};
// The same from a handle whose file lock (or exclusive use) the caller holds,
// so that it can copy and go on to change the table under that one lock; the
// copy is flushed to disk before this returns. InvalidArgument when the
// handle holds neither (a read-only file needs no lock); IoError when a file
// cannot be read or written.
void copyTable(Table& from, const std::filesystem::path& to, CopyTarget target);

}  // namespace korvex::table
