#include "platform/table/index_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/os/case_fold.h"
#include "platform/table/memo_file.h"
#include "platform/table/notices.h"
#include "platform/table/table.h"

namespace korvex::table::detail {

namespace {

// Rebuilds one operation may start when rows it reaches disagree with their
// entries; past that a disagreeing row is only stepped over, so a table that
// another program keeps changing cannot hold a reader in a loop.
constexpr int kMaxRebuilds = 2;

bool sameName(std::string_view a, std::string_view b) {
    return os::equalNoCaseAscii(a, b);
}

// An index name of this system: the file name of "<NAME>.kix" beside the
// table, as the table definitions write them (8 letters, digits or "_" at
// most, the file names of the system). Anything else in a list anyone with
// write access to the data folder may change could name a file elsewhere.
constexpr std::size_t kMaxIndexName = 8;

bool isIndexName(std::string_view name) {
    if (name.empty() || name.size() > kMaxIndexName)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

// A refused name as the log shows it: bytes outside printable ASCII as \xNN.
std::string shown(std::string_view name) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "\"";
    for (char ch : name.substr(0, 40)) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c > 0x7E) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    if (name.size() > 40)
        out += "...";
    return out + '"';
}

// The cause an IndexDamaged error gives, without the file's path.
std::string damageOf(const std::string& message) {
    const std::string mark = " is damaged: ";
    const auto at = message.find(mark);
    return at == std::string::npos ? message : message.substr(at + mark.size());
}

void (*indexUpdateHook)(std::size_t) = nullptr;

// Records change `change` as held by an index. A change too far above the
// ones done to have a bit is left out: the index then looks as if it missed
// it, and is rebuilt once the changes before it are done.
void markChange(IndexCoverage& cov, std::uint64_t change) {
    if (change == 0 || change <= cov.changesDone)
        return;
    const std::uint64_t above = change - cov.changesDone;
    if (above > 64)
        return;
    cov.changesAbove |= std::uint64_t{1} << (above - 1);
    while (cov.changesAbove & 1) {
        ++cov.changesDone;
        cov.changesAbove >>= 1;
    }
}

// Table rows as they are in the file now: the header's count, cut to the
// records the file really holds (an outside writer may raise the count first).
struct TableNow {
    std::uint32_t count = 0;
    std::uint64_t stamp = 0;
};

}  // namespace

// ---------------------------------------------------------------- the list

std::filesystem::path IndexSet::listPath() const {
    std::filesystem::path p = table_->path();
    p.replace_extension(".kixl");
    return p;
}

std::vector<IndexDef> IndexSet::readList(std::vector<std::string>* refused) const {
    std::vector<IndexDef> out;
    std::ifstream in(listPath(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        auto tab = line.find('\t');
        if (tab == std::string::npos || tab == 0)
            continue;  // not a line of ours
        std::string name = line.substr(0, tab);
        if (!isIndexName(name)) {
            if (refused)
                refused->push_back(std::move(name));
            continue;
        }
        out.push_back({std::move(name), line.substr(tab + 1)});
    }
    return out;
}

void IndexSet::writeList(const std::vector<IndexDef>& list) const {
    std::string text;
    for (const auto& d : list)
        text += d.name + '\t' + d.expression + '\n';
    // Written beside and renamed over, so that a reader sees the old list or
    // the new one, never half of one.
    std::filesystem::path tmp = listPath();
    tmp += ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out)
            throw TableError(ErrorCode::IoError, tmp.string() + ": cannot write the index list");
    }
    std::error_code ec;
    std::filesystem::rename(tmp, listPath(), ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        throw TableError(ErrorCode::IoError, listPath().string() + ": cannot write the index list");
    }
}

void IndexSet::attach(const std::vector<IndexDef>& requested, const IndexSet* before) {
    std::vector<std::string> refused;
    std::vector<IndexDef> list = readList(&refused);
    std::vector<IndexDef> wanted;  // requested, with expressions from the list where left out
    // Names refused are left out of the list when it is written again.
    bool listChanged = !refused.empty();
    refusalsReported_ = before && before->refusalsReported_;
    if (!refused.empty() && !refusalsReported_) {
        std::string names;
        for (const std::string& n : refused)
            names += (names.empty() ? "" : ", ") + shown(n);
        notify(
            {ErrorCode::InvalidArgument, table_->what(),
             "Nombres de índice rechazados en " + listPath().filename().string() + ": " + names +
                 " (no son nombres de índice); la tabla se abre con los índices de su definición"});
        refusalsReported_ = true;
    }
    for (const IndexDef& r : requested) {
        if (!isIndexName(r.name))
            throw TableError(ErrorCode::InvalidArgument,
                             table_->what() + ": " + shown(r.name) + " is not an index name");
        auto it = std::find_if(list.begin(), list.end(),
                               [&](const IndexDef& d) { return sameName(d.name, r.name); });
        IndexDef d = r;
        if (d.expression.empty()) {
            if (it == list.end())
                throw TableError(ErrorCode::NotFound,
                                 table_->what() + ": no index " + r.name + " in its index list");
            d.expression = it->expression;
        } else if (it == list.end()) {
            list.push_back(d);
            listChanged = true;
        } else if (it->expression != d.expression) {
            // The caller's definition is the owner's: it replaces the listed
            // one, and the file is rebuilt when its header names the old key.
            it->expression = d.expression;
            listChanged = true;
        }
        wanted.push_back(std::move(d));
    }
    // Compile the caller's first: their mistakes are errors; a listed key that
    // no longer fits the table is left out (it cannot be kept current).
    for (const IndexDef& d : wanted)
        KeyExpr::compile(d.expression, table_->fields());
    if (listChanged && !table_->isReadOnly()) {
        // Under the header lock, read again: two programs adding different
        // indexes at once both end up in the list.
        const bool locked = table_->lockHeader(LockWait::untilGranted());
        try {
            std::vector<IndexDef> now = readList();
            for (const IndexDef& d : list) {
                auto it = std::find_if(now.begin(), now.end(),
                                       [&](const IndexDef& n) { return sameName(n.name, d.name); });
                bool requestedHere =
                    std::any_of(wanted.begin(), wanted.end(),
                                [&](const IndexDef& w) { return sameName(w.name, d.name); });
                if (it == now.end())
                    now.push_back(d);
                else if (requestedHere)
                    it->expression = d.expression;
            }
            writeList(now);
            list = std::move(now);
        } catch (...) {
            if (locked)
                table_->unlockHeader();
            throw;
        }
        if (locked)
            table_->unlockHeader();
    }

    entries_.clear();
    orders_.clear();
    const std::filesystem::path dir = table_->path().parent_path();
    for (const IndexDef& d : list) {
        std::optional<KeyExpr> expr;
        try {
            expr = KeyExpr::compile(d.expression, table_->fields());
        } catch (const TableError&) {
            continue;
        }
        Entry e{d.name, std::move(*expr), dir / (d.name + kIndexExtension), std::nullopt};
        entries_.push_back(std::move(e));
    }
    for (const IndexDef& w : wanted) {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (sameName(entries_[i].name, w.name)) {
                orders_.push_back(i);
                break;
            }
    }
    for (Entry& e : entries_) {
        std::error_code ec;
        e.created = !std::filesystem::exists(e.path, ec);
        if (before)
            for (const Entry& b : before->entries_)
                if (sameName(b.name, e.name)) {
                    e.reported = b.reported;
                    e.created = e.created || b.created;
                    e.missingAtOpening = b.missingAtOpening;
                }
        e.missingAtOpening = e.missingAtOpening || e.created;
        e.file.emplace(IndexFile::attach(e.path, e.expr));
    }
    // Every handle of the table lists the same first index, so they all meet
    // on its lock; one lock for a row's entries in every index.
    lock_.reset();
    if (!entries_.empty()) {
        lock_ = std::make_shared<IndexSetLock>(entries_.front().path);
        for (Entry& e : entries_)
            e.file->shareLock(lock_);
    }
    for (Entry& e : entries_)
        bringUpToDate(e);
}

int IndexSet::findOrder(std::string_view name) const {
    for (std::size_t i = 0; i < orders_.size(); ++i)
        if (sameName(entries_[orders_[i]].name, name))
            return static_cast<int>(i) + 1;
    return 0;
}

std::string IndexSet::keyOf(int order, std::string_view record) const {
    const Entry& e = entry(order);
    return e.expr.evaluate({reinterpret_cast<const std::uint8_t*>(record.data()), record.size()});
}

std::vector<IndexDef> IndexSet::all() const {
    std::vector<IndexDef> out;
    for (const Entry& e : entries_)
        out.push_back({e.name, e.expr.text()});
    return out;
}

// ---------------------------------------------------------------- repair

// An index found damaged by any operation is rebuilt from the table, and the
// operation is not repeated: the rebuild read the table as it is now, which
// already holds whatever the operation was to add.
template <class F>
void IndexSet::guarded(Entry& e, F&& op) {
    try {
        op();
    } catch (const TableError& x) {
        if (x.code() != ErrorCode::IndexDamaged)
            throw;
        repair(e, damageOf(x.what()));
    }
}

void IndexSet::repair(Entry& e, const std::string& why) {
    if (!e.reported && !e.created) {
        notify({ErrorCode::IndexDamaged, table_->what(),
                "Se reconstruyó el índice " + e.name + " (" + e.path.filename().string() +
                    ") desde la tabla: " + why});
        e.reported = true;
    }
    rebuild(e);
}

bool IndexSet::deferring() const {
    return table_->isExclusive() || table_->isFileLocked();
}

// Cheap: the table's modification time against the stamp of the header the
// index's last operation read. A stamp is only ever recorded together with
// coverage of every record the table had then (else 0), so an unchanged file
// means an unchanged count too. The change sequence is read again only when
// the index header, the table's time or its size moved since the last look
// found them current: a change numbered since then whose writer finished has
// changed the index header, and one still on its way is as if not begun yet.
// (One whose writer was killed within the file system's timestamp resolution
// of that look is found by whoever opens or writes the index next.)
bool IndexSet::isCurrent(Entry& e) {
    const IndexCoverage cov = e.file->lastCoverage();
    const Table::FileState now = table_->fileState();
    if (now.stamp != cov.stamp || cov.changesAbove != 0) {
        e.checked = false;
        return false;
    }
    const std::uint64_t counter = e.file->lastChangeCounter();
    if (e.checked && e.checkedCounter == counter && e.checkedSize == now.size)
        return true;
    e.checked = table_->changeSequence() == cov.changesDone;
    e.checkedCounter = counter;
    e.checkedSize = now.size;
    return e.checked;
}

// An index misses a change when a number up to the table's sequence is
// neither recorded in it nor still held by its writer: that writer was killed
// after its row and before this index. Read the sequence before calling, so
// that every number in it was taken with its change lock already held.
bool IndexSet::lostChange(const IndexCoverage& cov, std::uint64_t sequence) const {
    if (sequence < cov.changesDone)
        return true;  // the table's numbering is not the one recorded
    if (sequence == cov.changesDone)
        return false;
    std::uint64_t missing = sequence - cov.changesDone;
    for (std::uint64_t bits = cov.changesAbove, c = cov.changesDone + 1; bits != 0 && c <= sequence;
         bits >>= 1, ++c)
        if (bits & 1)
            --missing;
    if (missing == 0)
        return false;
    std::uint64_t held = 0;
    for (std::uint64_t c : table_->changesInFlight(cov.changesDone + 1, sequence)) {
        const std::uint64_t bit = c - cov.changesDone - 1;
        if (bit >= 64 || !((cov.changesAbove >> bit) & 1))
            ++held;
    }
    return held < missing;
}

bool IndexSet::bringUpToDate(Entry& e) {
    bool needRebuild = false;
    std::string damage;  // why, when the rebuild is a repair
    bool added = false;
    try {
        IndexFile::WriteLock lock(*e.file);
        IndexCoverage cov = e.file->coverage();
        // The sequence first, then the stamp, then the count: a write that
        // lands between makes them older than the table, and the next look
        // repairs again.
        const std::uint64_t sequence = table_->changeSequence();
        const std::uint64_t stamp = table_->modificationStamp();
        const std::uint32_t count = table_->headerCount();
        if (count < cov.records) {
            needRebuild = true;  // packed, zapped or replaced by another program
        } else if (lostChange(cov, sequence)) {
            needRebuild = true;
            damage = "a change was interrupted (a writer stopped between its row and this index)";
        } else if (count > cov.records) {
            // Rows appended by a writer that did not add them (another
            // program, or appends held back under a file lock).
            const int length = table_->recordLength();
            const std::size_t perBlock = std::max<std::size_t>(1, (64 * 1024) / length);
            std::string block(perBlock * static_cast<std::size_t>(length), '\0');
            std::string key(static_cast<std::size_t>(e.expr.keyLength()), '\0');
            std::uint32_t covered = cov.records;
            for (std::uint32_t r = cov.records + 1; r <= count;) {
                const std::size_t n = std::min<std::size_t>(perBlock, count - r + 1);
                const std::size_t got = preadSome(table_->fd_, block.data(), n * length,
                                                  table_->recordOffset(r), table_->what());
                const std::size_t whole = got / static_cast<std::size_t>(length);
                for (std::size_t i = 0; i < whole; ++i, ++r) {
                    const auto* bytes =
                        reinterpret_cast<const std::uint8_t*>(block.data()) + i * length;
                    e.expr.evaluate({bytes, static_cast<std::size_t>(length)},
                                    reinterpret_cast<std::uint8_t*>(key.data()));
                    e.file->insert(key, r);
                    covered = r;
                }
                if (whole < n)
                    break;  // the count runs ahead of the data: the rest later
            }
            cov.records = covered;
            cov.stamp = covered == count ? stamp : 0;
            e.file->setCoverage(cov);
            added = true;
        } else if (stamp != cov.stamp) {
            // The table changed and the index was not told. An engine write
            // tells it before it lets its table lock go, so while anyone else
            // holds one the change may be theirs, on its way: leave it.
            if (!table_->lockedByOthers(Table::kLockBase + 1, 0))
                needRebuild = true;
        }
    } catch (const TableError& x) {
        if (x.code() != ErrorCode::IndexDamaged && x.code() != ErrorCode::NotFound)
            throw;
        needRebuild = true;
        if (x.code() == ErrorCode::IndexDamaged)
            damage = damageOf(x.what());
    }
    if (needRebuild && !damage.empty())
        repair(e, damage);
    else if (needRebuild)
        rebuild(e);
    e.created = false;
    return needRebuild || added;
}

void IndexSet::rebuild(Entry& e) {
    e.file->rebuild([&](KeyList& keys) {
        // Which changes the rows read below hold, before reading them: every
        // one numbered by now whose writer is done (or gone) is in them; one
        // still held is recorded by its writer when it reaches this index.
        const std::uint64_t sequence = table_->changeSequence();
        const std::vector<std::uint64_t> held =
            sequence > 0 ? table_->changesInFlight(1, sequence) : std::vector<std::uint64_t>{};
        IndexCoverage cov;
        cov.changesDone = held.empty() ? sequence : held.front() - 1;
        for (std::uint64_t c = cov.changesDone + 1; c <= sequence && c - cov.changesDone <= 64; ++c)
            if (!std::binary_search(held.begin(), held.end(), c))
                cov.changesAbove |= std::uint64_t{1} << (c - cov.changesDone - 1);
        const std::uint64_t stamp = table_->modificationStamp();
        std::uint32_t count = table_->headerCount();
        struct stat st {};
        if (::fstat(table_->fd_, &st) == 0) {
            const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
            const std::uint64_t room =
                size > static_cast<std::uint64_t>(table_->headerLength())
                    ? (size - table_->headerLength()) / table_->recordLength()
                    : 0;
            if (room < count)
                count = static_cast<std::uint32_t>(room);
        }
        keys.reserve(count);
        const int length = table_->recordLength();
        const std::size_t perBlock = std::max<std::size_t>(1, (256 * 1024) / length);
        std::string block(perBlock * static_cast<std::size_t>(length), '\0');
        for (std::uint32_t r = 1; r <= count;) {
            const std::size_t n = std::min<std::size_t>(perBlock, count - r + 1);
            preadAll(table_->fd_, block.data(), n * length, table_->recordOffset(r),
                     table_->what());
            for (std::size_t i = 0; i < n; ++i, ++r) {
                const auto* bytes =
                    reinterpret_cast<const std::uint8_t*>(block.data()) + i * length;
                e.expr.evaluate({bytes, static_cast<std::size_t>(length)}, keys.addInPlace(r));
            }
        }
        cov.records = count;
        cov.stamp = count == table_->headerCount() ? stamp : 0;
        return cov;
    });
}

// ---------------------------------------------------------------- maintenance

void IndexSet::checkFits(std::string_view record) const {
    keyBuf_.resize(kMaxKeyLength);
    for (const Entry& e : entries_) {
        if (!e.expr.evaluate({reinterpret_cast<const std::uint8_t*>(record.data()), record.size()},
                             reinterpret_cast<std::uint8_t*>(keyBuf_.data())))
            throw TableError(
                ErrorCode::ValueDoesNotFit,
                table_->what() + ": a number is too wide for the key of index " + e.name);
    }
}

void IndexSet::appended(std::uint32_t recno, std::string_view record) {
    if (entries_.empty())
        return;
    if (deferring()) {
        pending_ = true;
        return;
    }
    const std::uint64_t stamp = table_->modificationStamp();
    const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(record.data()),
                                              record.size()};
    IndexSetLock::Hold hold(lock_.get());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (indexUpdateHook)
            indexUpdateHook(i);
        guarded(e, [&] {
            std::string key = e.expr.evaluate(bytes);
            IndexFile::WriteLock lock(*e.file);
            e.file->insert(key, recno);
            IndexCoverage cov = e.file->coverage();
            // Coverage moves only over a gapless run: rows before this one that
            // the index lacks are added by the next catch-up, which the old
            // stamp calls for.
            if (cov.records + 1 == recno) {
                cov.records = recno;
                cov.stamp = stamp;
            } else if (cov.records < recno) {
                cov.stamp = 0;
            } else if (cov.records == table_->headerCount()) {
                cov.stamp = stamp;  // a catch-up took it already
            }
            e.file->setCoverage(cov);
        });
    }
}

void IndexSet::changed(std::uint32_t recno, std::string_view oldRecord, std::string_view newRecord,
                       std::uint64_t change) {
    if (entries_.empty())
        return;
    if (change == 0) {
        changedUnderHeldChange(recno, oldRecord, newRecord);
        return;
    }
    const std::uint64_t stamp = table_->modificationStamp();
    const std::uint32_t count = table_->headerCount();
    auto span = [](std::string_view s) {
        return std::span<const std::uint8_t>{reinterpret_cast<const std::uint8_t*>(s.data()),
                                             s.size()};
    };
    IndexSetLock::Hold hold(lock_.get());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (indexUpdateHook)
            indexUpdateHook(i);
        guarded(e, [&] {
            std::string oldKey = e.expr.evaluate(span(oldRecord));
            std::string newKey = e.expr.evaluate(span(newRecord));
            IndexFile::WriteLock lock(*e.file);
            if (oldKey != newKey) {
                e.file->remove(oldKey, recno);
                e.file->insert(newKey, recno);
            }
            // Even with its key unchanged the index records the table's new
            // time, so that no reader takes this write for one behind its back,
            // and the change's number: the time alone would also hide a change
            // another writer was killed in the middle of.
            IndexCoverage cov = e.file->coverage();
            cov.stamp = cov.records == count ? stamp : 0;
            markChange(cov, change);
            e.file->setCoverage(cov);
        });
    }
}

// A rewrite under the file lock or exclusive use: only an index whose key
// changed is touched (no page, no header otherwise); the change number and
// the table's time are recorded once for all of them by settle().
void IndexSet::changedUnderHeldChange(std::uint32_t recno, std::string_view oldRecord,
                                      std::string_view newRecord) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        const std::size_t length = static_cast<std::size_t>(e.expr.keyLength());
        oldKey_.resize(length);
        newKey_.resize(length);
        e.expr.evaluate({reinterpret_cast<const std::uint8_t*>(oldRecord.data()), oldRecord.size()},
                        reinterpret_cast<std::uint8_t*>(oldKey_.data()));
        e.expr.evaluate({reinterpret_cast<const std::uint8_t*>(newRecord.data()), newRecord.size()},
                        reinterpret_cast<std::uint8_t*>(newKey_.data()));
        if (oldKey_ == newKey_)
            continue;
        if (indexUpdateHook)
            indexUpdateHook(i);
        guarded(e, [&] {
            IndexFile::WriteLock lock(*e.file);
            e.file->remove(oldKey_, recno);
            e.file->insert(newKey_, recno);
        });
    }
}

void IndexSet::settle(std::uint64_t change) {
    if (entries_.empty())
        return;
    const std::uint64_t stamp = table_->modificationStamp();
    const std::uint32_t count = table_->headerCount();
    IndexSetLock::Hold hold(lock_.get());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (indexUpdateHook)
            indexUpdateHook(i);
        guarded(e, [&] {
            IndexFile::WriteLock lock(*e.file);
            IndexCoverage cov = e.file->coverage();
            cov.stamp = cov.records == count ? stamp : 0;
            markChange(cov, change);
            e.file->setCoverage(cov);
        });
    }
}

void IndexSet::reset() {
    pending_ = false;
    for (Entry& e : entries_)
        rebuild(e);
}

void IndexSet::flush() {
    if (!pending_)
        return;
    for (Entry& e : entries_)
        bringUpToDate(e);
    pending_ = false;
}

void IndexSet::setUpdateHookForTests(void (*hook)(std::size_t)) {
    indexUpdateHook = hook;
}

void IndexSet::reindex() {
    pending_ = false;
    for (Entry& e : entries_)
        rebuild(e);
}

void IndexSet::reindex(int order) {
    // Appends held back are in the table already: the rebuild reads them, and
    // the other indexes still get them at the next flush.
    rebuild(entry(order));
}

// ---------------------------------------------------------------- navigation

IndexSet::Verdict IndexSet::verify(Entry& e, const std::string& key, std::uint32_t recno) {
    if (recno > table_->count_)
        table_->readHeaderCount();
    if (recno > table_->count_)
        return Verdict::Rebuild;  // an entry for a row that is gone
    table_->loadCurrent(recno);
    keyBuf_.resize(static_cast<std::size_t>(e.expr.keyLength()));
    std::string_view row = table_->current_.bytes();
    e.expr.evaluate({reinterpret_cast<const std::uint8_t*>(row.data()), row.size()},
                    reinterpret_cast<std::uint8_t*>(keyBuf_.data()));
    if (keyBuf_ == key)
        return Verdict::Ok;
    // Not this key any more. An engine writer changes the row and then its
    // entries, both under the record's lock: while it is held, the row is on
    // its way to its new place. Once free, an entry still there was left
    // behind by a writer that does not keep the indexes.
    if (table_->lockedByOthers(Table::kLockBase + 1 + static_cast<off_t>(recno), 1))
        return Verdict::Skip;
    IndexFile& f = *e.file;
    if (f.seekAt(key, recno) && f.key() == key && f.recno() == recno)
        return Verdict::Rebuild;
    return Verdict::Skip;
}

// From the index's position on, the first entry whose row is current, not
// hidden, and (for a seek) begins with `prefix`. After a rebuild the walk
// starts again where it began (`restart` puts the index there): rows the old
// tree lacked may come before the entry that called for it.
template <class Restart>
bool IndexSet::land(Entry& e, Dir dir, const std::string* prefix, int& rebuilds,
                    Restart&& restart) {
    IndexFile& f = *e.file;
    std::string& key = landKey_;
    for (;;) {
        if (!f.positioned())
            return false;
        key.assign(f.key());
        const std::uint32_t recno = f.recno();
        if (prefix && key.compare(0, prefix->size(), *prefix) != 0)
            return false;
        Verdict v = verify(e, key, recno);
        if (v == Verdict::Ok) {
            if (table_->showDeleted() || !table_->current_.isDeleted())
                return true;
            if (dir == Dir::Forward ? f.next() : f.prev())
                continue;
            return false;
        }
        if (v == Verdict::Rebuild && rebuilds < kMaxRebuilds) {
            ++rebuilds;
            rebuild(e);
            if (!restart())
                return false;
            continue;
        }
        // Step past (key, recno) wherever the index holds it now.
        if (dir == Dir::Forward) {
            f.seekAt(key, recno + 1);
        } else {
            f.seekAt(key, recno);
            if (!f.prev())
                return false;
        }
    }
}

// An operation over an index that is behind its table repairs it first and
// is done again; a damaged one is rebuilt and the operation done again.
template <class F>
bool IndexSet::navigate(Entry& e, F&& op) {
    for (int attempt = 0;; ++attempt) {
        try {
            bool result = op();
            if (attempt == 0 && !isCurrent(e) && bringUpToDate(e))
                continue;
            return result;
        } catch (const TableError& x) {
            if (x.code() != ErrorCode::IndexDamaged || attempt >= kMaxRebuilds)
                throw;
            repair(e, damageOf(x.what()));
        }
    }
}

bool IndexSet::seek(int order, std::string_view key, SeekRule rule) {
    Entry& e = entry(order);
    const std::size_t length = static_cast<std::size_t>(e.expr.keyLength());
    std::string& probe = probe_;
    probe.assign(key);
    if (rule == SeekRule::Exact) {
        if (probe.size() > length)
            return false;
        probe.resize(length, ' ');
    } else if (probe.size() > length) {
        return false;  // longer than every key: nothing begins with it
    }
    int rebuilds = 0;
    auto start = [&] {
        e.file->seek(probe);
        return true;
    };
    return navigate(e, [&] {
        start();
        return land(e, Dir::Forward, &probe, rebuilds, start);
    });
}

bool IndexSet::first(int order) {
    Entry& e = entry(order);
    int rebuilds = 0;
    auto start = [&] { return e.file->first(); };
    return navigate(e, [&] {
        start();
        return land(e, Dir::Forward, nullptr, rebuilds, start);
    });
}

bool IndexSet::last(int order) {
    Entry& e = entry(order);
    int rebuilds = 0;
    auto start = [&] { return e.file->last(); };
    return navigate(e, [&] {
        start();
        return land(e, Dir::Backward, nullptr, rebuilds, start);
    });
}

// Puts the index on the current record's entry, by the record's key as it is
// now (goTo(), or a write that moved it, leave the index elsewhere).
void IndexSet::placeAt(Entry& e) {
    IndexFile& f = *e.file;
    std::string_view row = table_->current_.bytes();
    keyBuf_.resize(static_cast<std::size_t>(e.expr.keyLength()));
    e.expr.evaluate({reinterpret_cast<const std::uint8_t*>(row.data()), row.size()},
                    reinterpret_cast<std::uint8_t*>(keyBuf_.data()));
    if (f.positioned() && f.recno() == table_->recno_ && f.key() == keyBuf_)
        return;
    f.seekAt(keyBuf_, table_->recno_);
}

// A step goes on from the current record's key, also after a repair: the
// rows the old tree lacked may come right after it.
bool IndexSet::next(int order) {
    Entry& e = entry(order);
    int rebuilds = 0;
    // The record the step starts from: land() loads the rows it checks.
    std::string& fromRow = stepFrom_;
    fromRow.assign(table_->current_.bytes());
    const std::uint32_t fromRecno = table_->recno_;
    auto start = [&] {
        IndexFile& f = *e.file;
        keyBuf_.resize(static_cast<std::size_t>(e.expr.keyLength()));
        e.expr.evaluate({reinterpret_cast<const std::uint8_t*>(fromRow.data()), fromRow.size()},
                        reinterpret_cast<std::uint8_t*>(keyBuf_.data()));
        f.seekAt(keyBuf_, fromRecno);
        // On the record's entry: step over it. Not there (a row the index
        // lacks): the entry after its key is the next one already.
        if (f.positioned() && f.recno() == fromRecno && f.key() == keyBuf_)
            f.next();
        return f.positioned();
    };
    for (int attempt = 0;; ++attempt) {
        try {
            placeAt(e);
            IndexFile& f = *e.file;
            if (f.positioned() && f.recno() == fromRecno && f.key() == keyBuf_)
                f.next();
            if (land(e, Dir::Forward, nullptr, rebuilds, start))
                return true;
            // At the end: rows appended behind the index may follow.
            if (attempt == 0 && !isCurrent(e) && bringUpToDate(e)) {
                restore(fromRow, fromRecno);
                continue;
            }
            return false;
        } catch (const TableError& x) {
            if (x.code() != ErrorCode::IndexDamaged || attempt >= kMaxRebuilds)
                throw;
            repair(e, damageOf(x.what()));
            restore(fromRow, fromRecno);
        }
    }
}

bool IndexSet::prev(int order) {
    Entry& e = entry(order);
    int rebuilds = 0;
    std::string& fromRow = stepFrom_;
    fromRow.assign(table_->current_.bytes());
    const std::uint32_t fromRecno = table_->recno_;
    auto start = [&] {
        IndexFile& f = *e.file;
        keyBuf_.resize(static_cast<std::size_t>(e.expr.keyLength()));
        e.expr.evaluate({reinterpret_cast<const std::uint8_t*>(fromRow.data()), fromRow.size()},
                        reinterpret_cast<std::uint8_t*>(keyBuf_.data()));
        f.seekAt(keyBuf_, fromRecno);
        return f.prev();
    };
    for (int attempt = 0;; ++attempt) {
        try {
            placeAt(e);
            IndexFile& f = *e.file;
            if (!f.prev())
                return false;
            return land(e, Dir::Backward, nullptr, rebuilds, start);
        } catch (const TableError& x) {
            if (x.code() != ErrorCode::IndexDamaged || attempt >= kMaxRebuilds)
                throw;
            repair(e, damageOf(x.what()));
            restore(fromRow, fromRecno);
        }
    }
}

// Back on the record a step started from, as it was read then.
void IndexSet::restore(const std::string& row, std::uint32_t recno) {
    table_->current_.assign(row);
    table_->recno_ = recno;
    table_->atEof_ = table_->atBof_ = false;
}

}  // namespace korvex::table::detail
