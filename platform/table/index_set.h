#pragma once
// The index files of one open table: every index the table keeps current, the
// order numbers the caller gave, and key-order navigation over the table.
// Internal to the engine (Table owns one); callers use Table's index calls.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/index/index_file.h"
#include "platform/table/index/key_expr.h"
#include "platform/table/table_def.h"

namespace korvex::table {
class Table;
enum class SeekRule;
}  // namespace korvex::table

namespace korvex::table::detail {

class IndexSet {
  public:
    explicit IndexSet(Table* table) : table_(table) {}
    void setTable(Table* table) { table_ = table; }

    // Reads the table's list file, adds the requested indexes it lacks (and
    // writes it again then), opens every index and brings it up to date.
    // Names in the list that are not index names are left out and reported
    // (once per opening: `before` is the set this one replaces, if any).
    void attach(const std::vector<IndexDef>& requested, const IndexSet* before = nullptr);
    bool empty() const { return entries_.empty(); }

    int orderCount() const { return static_cast<int>(orders_.size()); }
    const std::string& orderName(int order) const { return entry(order).name; }
    int keyLength(int order) const { return entry(order).expr.keyLength(); }
    int findOrder(std::string_view name) const;  // 0 when not opened
    std::string keyOf(int order, std::string_view record) const;
    std::vector<IndexDef> all() const;

    // ---- maintenance, from Table's one write path
    // Refuses a record with a number too wide for a key (ValueDoesNotFit).
    void checkFits(std::string_view record) const;
    void appended(std::uint32_t recno, std::string_view record);
    // `change`: the row change's number in the table's change sequence.
    void changed(std::uint32_t recno, std::string_view oldRecord, std::string_view newRecord,
                 std::uint64_t change);
    // `change` 0: a rewrite under the file lock or exclusive use, whose
    // number settle() records once for every rewrite of that lock.
    void settle(std::uint64_t change);
    // Holds every index of the table against other writers and readers, from
    // before a row's bytes until its last entry (a null lock without indexes).
    IndexSetLock* writeLock() const { return lock_.get(); }
    void reset();             // zap or pack renumbered the records
    void flush();             // appends held back under the file lock or exclusive use
    void reindex();           // every index, from the table
    void reindex(int order);  // that one, from the table
    // Made or repaired (damaged, foreign, interrupted) by this opening.
    bool rebuiltByOpening(int order) const {
        const Entry& e = entry(order);
        return e.missingAtOpening || e.reported;
    }
    static void setUpdateHookForTests(void (*hook)(std::size_t indexesDone));

    // ---- navigation in order `order` (1-based); each leaves the table on the
    // record found (loaded), or returns false for the caller to place it.
    bool seek(int order, std::string_view key, SeekRule rule);
    bool first(int order);
    bool last(int order);
    bool next(int order);
    bool prev(int order);

  private:
    struct Entry {
        std::string name;
        KeyExpr expr;
        std::filesystem::path path;
        std::optional<IndexFile> file;
        bool created = false;   // the file was made by this opening: its first build is no repair
        bool reported = false;  // a repair of this file was reported in this opening
        bool missingAtOpening = false;  // its file did not exist when this opening began
        // The index header (by its change counter) and the table's size at
        // the last look that found the index current at the table's stamp.
        bool checked = false;
        std::uint64_t checkedCounter = 0;
        std::uint64_t checkedSize = 0;
    };
    enum class Dir { Forward, Backward };
    enum class Verdict { Ok, Skip, Rebuild };

    Entry& entry(int order) { return entries_[orders_.at(static_cast<std::size_t>(order - 1))]; }
    const Entry& entry(int order) const {
        return entries_[orders_.at(static_cast<std::size_t>(order - 1))];
    }
    std::filesystem::path listPath() const;
    // `refused`, when given, gets the names left out.
    std::vector<IndexDef> readList(std::vector<std::string>* refused = nullptr) const;
    void writeList(const std::vector<IndexDef>& list) const;

    template <class F>
    void guarded(Entry& e, F&& op);
    bool isCurrent(Entry& e);
    // True when it added rows or rebuilt the index.
    bool bringUpToDate(Entry& e);
    void rebuild(Entry& e);
    // Rebuilds an index found damaged, foreign or interrupted, and says so.
    void repair(Entry& e, const std::string& why);
    bool lostChange(const IndexCoverage& cov, std::uint64_t sequence) const;
    bool deferring() const;
    void changedUnderHeldChange(std::uint32_t recno, std::string_view oldRecord,
                                std::string_view newRecord);

    template <class Restart>
    bool land(Entry& e, Dir dir, const std::string* prefix, int& rebuilds, Restart&& restart);
    Verdict verify(Entry& e, const std::string& key, std::uint32_t recno);
    void placeAt(Entry& e);
    void restore(const std::string& row, std::uint32_t recno);
    template <class F>
    bool navigate(Entry& e, F&& op);

    Table* table_;
    std::vector<Entry> entries_;
    std::shared_ptr<IndexSetLock> lock_;  // byte 0 of the first index file, for all of them
    std::vector<std::size_t> orders_;     // order n is entries_[orders_[n - 1]]
    bool pending_ = false;                // appends not yet in the indexes
    bool refusalsReported_ = false;
    mutable std::string keyBuf_;
    std::string oldKey_;
    std::string newKey_;
    // Kept between calls so that a seek allocates nothing.
    std::string probe_;
    std::string landKey_;
    std::string stepFrom_;
};

}  // namespace korvex::table::detail
