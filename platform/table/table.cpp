/*
 * Reads and writes a DBF table through one file descriptor, keeping one current record and
 * coordinating with other handles by byte-range locks. An edit goes through change or write into
 * commit, which writes the differing bytes, then updates the indexes and tells the observers. An
 * append writes its row before the header count, or collects rows in heldRows_ while the file lock
 * is held. Code that needs the file's true state therefore calls writeHeldRows first. With
 * indexes, each rewrite runs under a change number in the header, whose lock shows others that it
 * is still under way.
 */
#include "platform/table/table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

#include "platform/table/index_set.h"
#include "platform/table/memo_file.h"

namespace korvex::table {

using detail::preadAll;
using detail::preadSome;
using detail::pwriteAll;

namespace {

constexpr unsigned char kTerminator = 0x0D;
constexpr char kEndOfFile = 0x1A;
constexpr unsigned char kVersionPlain = 0x03;
constexpr unsigned char kVersionMemo = 0xF5;   // FoxPro 2 with an .fpt memo file
constexpr unsigned char kCodePageAnsi = 0x03;  // Windows ANSI (1252)
// From kLockBase + 1 this covers the header byte and one byte for each possible record: record n
// locks kLockBase + 1 + n, and n goes up to 4294967295. The byte at kLockBase itself stands for
// the use of the table, shared or exclusive.
constexpr off_t kFileLockLength = (off_t{1} << 32) + 1;
// Appends under the file lock are written in blocks this big.
constexpr std::size_t kHeldBlock = 64 * 1024;
// The first byte behind the file lock, so that rewriting a row does not have to wait for a holder
// of the file lock or the header byte.
constexpr off_t kChangeNumberLock = Table::kLockBase + 1 + kFileLockLength;
constexpr off_t kChangeLocks = Table::kLockBase + (off_t{1} << 33);
// Change numbers share lock bytes once they are 2 to the power 40 apart; changesInFlight splits
// its range where that wraps.
constexpr std::uint64_t kChangeLockMask = (std::uint64_t{1} << 40) - 1;
constexpr std::uint64_t kChangeSequenceAt = 16;  // reserved bytes of the header

off_t changeLockOf(std::uint64_t change) {
    return kChangeLocks + static_cast<off_t>(change & kChangeLockMask);
}

// Puts the bytes together one by one, so the result does not depend on the machine's byte order.
// The bytes 10 27 00 00 in hex give 10000.
std::uint32_t getLE32(const unsigned char* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

void putLE32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void putLE16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

bool knownVersion(unsigned char v) {
    switch (v) {
        case 0x03:  // dBase III, FoxPro without memo
        case 0x83:  // dBase III with memo
        case 0x8B:  // dBase IV with memo
        case 0xF5:  // FoxPro 2 with memo
        case 0xFB:  // FoxBASE
        case 0x30:  // Visual FoxPro
        case 0x31:
            return true;
        default:
            return false;
    }
}

// The date is local time. 2024 is stored as 124, which lastUpdate turns back into 2024.
void today(unsigned char out[3]) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    out[0] = static_cast<unsigned char>(tm.tm_year);  // years since 1900
    out[1] = static_cast<unsigned char>(tm.tm_mon + 1);
    out[2] = static_cast<unsigned char>(tm.tm_mday);
}

std::string headerBytes(const Layout& layout) {
    const auto& fs = layout.fields();
    // A 32-byte prefix, 32 bytes per field and the end mark: three fields give 129.
    const std::size_t headerLength = 32 + 32 * fs.size() + 1;
    // The zero fill matters: it ends names shorter than their 11 bytes, which open looks for, and
    // it starts the change number at 0.
    std::string h(headerLength, '\0');
    auto* p = reinterpret_cast<unsigned char*>(h.data());
    p[0] = layout.hasMemo() ? kVersionMemo : kVersionPlain;
    today(p + 1);
    putLE32(p + 4, 0);
    putLE16(p + 8, static_cast<std::uint32_t>(headerLength));
    putLE16(p + 10, static_cast<std::uint32_t>(layout.recordLength()));
    p[29] = kCodePageAnsi;
    for (std::size_t i = 0; i < fs.size(); ++i) {
        unsigned char* d = p + 32 + 32 * i;
        // At most 10 characters fit here with a closing zero, as the type follows at byte 11.
        std::memcpy(d, fs[i].def.name.data(), fs[i].def.name.size());
        d[11] = static_cast<unsigned char>(fs[i].def.type);
        putLE32(d + 12, static_cast<std::uint32_t>(fs[i].offset));
        d[16] = static_cast<unsigned char>(fs[i].def.length);
        d[17] = static_cast<unsigned char>(fs[i].def.decimals);
    }
    p[headerLength - 1] = kTerminator;
    return h;
}

int openFile(const std::filesystem::path& path, bool& readOnly) {
    readOnly = false;
    int fd = openWithoutAccessTimes(path.c_str(), O_RDWR | O_CLOEXEC);
    // Falls back to reading only when writing is refused by permissions or a read-only file
    // system. The flag is set only if that second try succeeds; other failures are reported as
    // they are.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        fd = openWithoutAccessTimes(path.c_str(), O_RDONLY | O_CLOEXEC);
        readOnly = fd >= 0;
    }
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            throw TableError(ErrorCode::NotFound, path.string() + ": no such table");
        throw systemError(path.string());
    }
    return fd;
}

// Open file description locks belong to the handle and not to the process, so two handles in one
// program exclude each other as two programs would. False means that somebody else holds the
// range; any other failure throws.
bool ofdLock(int fd, short type, off_t start, off_t len, bool wait) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    // The kernel wants a zero here for this kind of lock.
    fl.l_pid = 0;
    for (;;) {
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0)
            return true;
        // A signal may interrupt the wait; the request is simply made again.
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EACCES)
            return false;
        throw systemError("lock");
    }
}

// Upper or lower case extension to match the table's own.
std::filesystem::path withExtension(const std::filesystem::path& p, const char* lower,
                                    const char* upper) {
    // Upper case needs at least one capital and no small letter: DATA.DBF gives DATA.FPT, while
    // data.dbf, data.Dbf and a name without extension give .fpt.
    std::string ext = p.extension().string();
    bool up = !ext.empty() &&
              std::none_of(ext.begin(), ext.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
              std::any_of(ext.begin(), ext.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    std::filesystem::path out = p;
    out.replace_extension(up ? upper : lower);
    return out;
}

// The memo file beside a table, found without regard to case.
std::filesystem::path findMemo(const std::filesystem::path& table) {
    std::filesystem::path wanted = Table::memoPathFor(table);
    std::error_code ec;
    // The exact name wins; the folder is searched only when it is missing.
    if (std::filesystem::exists(wanted, ec))
        return wanted;
    std::string name = wanted.filename().string();
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    std::filesystem::path dir = table.parent_path().empty() ? "." : table.parent_path();
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (lower(e.path().filename().string()) == lower(name))
            return e.path();
    // With no match, or with a folder that cannot be listed, the expected path goes back, so the
    // caller's error names the file that was wanted.
    return wanted;
}

}  // namespace

// ---------------------------------------------------------------- opening

std::filesystem::path Table::memoPathFor(const std::filesystem::path& tablePath) {
    return withExtension(tablePath, ".fpt", ".FPT");
}

Table Table::open(const std::filesystem::path& path, OpenMode mode) {
    Table t;
    t.path_ = path;
    t.mode_ = mode;
    t.fd_ = openFile(path, t.readOnly_);
    try {
        // An exclusive lock is a write lock, which needs a descriptor open for writing, so this is
        // refused before the lock is tried.
        if (mode == OpenMode::Exclusive && t.readOnly_)
            throw TableError(ErrorCode::IoError, path.string() + ": read-only, no exclusive use");
        const bool exclusive = mode == OpenMode::Exclusive;
        // Shared users all hold a read lock on this byte, and exclusive use needs the write lock,
        // so either kind keeps the other out. Nobody waits here: a conflict throws at once.
        if (!ofdLock(t.fd_, exclusive ? F_WRLCK : F_RDLCK, kLockBase, 1, false))
            throw TableError(ErrorCode::HeldExclusively,
                             path.string() + (exclusive ? ": open elsewhere, no exclusive use"
                                                        : ": in exclusive use elsewhere"));

        unsigned char h[32];
        if (preadSome(t.fd_, h, sizeof h, 0, t.what()) != sizeof h)
            throw TableError(ErrorCode::NotATable, t.what() + ": too short for a table header");
        if (!knownVersion(h[0]))
            throw TableError(ErrorCode::NotATable, t.what() + ": not a table");
        t.version_ = h[0];
        t.codePage_ = h[29];
        const std::uint32_t count = getLE32(h + 4);
        const std::uint32_t headerLength = std::uint32_t{h[8]} | (std::uint32_t{h[9]} << 8);
        const std::uint32_t recordLength = std::uint32_t{h[10]} | (std::uint32_t{h[11]} << 8);
        // The size after the count: appends write their record before the count,
        // so a size taken first could be behind a count that others just raised.
        struct stat st {};
        if (::fstat(t.fd_, &st) != 0)
            throw systemError(t.what());
        const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
        // 65 bytes is the least a header can have: the prefix, one field and the end mark.
        if (headerLength < 32 + 32 + 1 || headerLength > size)
            throw TableError(ErrorCode::NotATable, t.what() + ": header length is damaged");
        std::string header(headerLength, '\0');
        preadAll(t.fd_, header.data(), headerLength, 0, t.what());
        const auto* p = reinterpret_cast<const unsigned char*>(header.data());

        std::vector<FieldLayout> fields;
        std::size_t at = 32;
        // Walks the 32-byte field entries up to the end mark. Both bounds checks are needed, one
        // before the mark is read and one before a whole entry is.
        for (;;) {
            if (at >= headerLength)
                throw TableError(ErrorCode::NotATable, t.what() + ": field list has no end mark");
            if (p[at] == kTerminator)
                break;
            if (at + 32 > headerLength)
                throw TableError(ErrorCode::NotATable, t.what() + ": field list has no end mark");
            const unsigned char* d = p + at;
            std::size_t nameLength = 0;
            while (nameLength < 11 && d[nameLength] != 0)
                ++nameLength;
            // No zero within 11 bytes counts as damage, just as an empty name does.
            if (nameLength == 0 || nameLength > 10)
                throw TableError(ErrorCode::NotATable, t.what() + ": a field has a damaged name");
            FieldLayout f;
            f.def.name.assign(reinterpret_cast<const char*>(d), nameLength);
            switch (d[11]) {
                case 'C':
                case 'N':
                case 'F':
                case 'D':
                case 'L':
                case 'M':
                    f.def.type = static_cast<FieldType>(d[11]);
                    break;
                default:
                    throw TableError(ErrorCode::NotATable,
                                     t.what() + ": field " + f.def.name +
                                         " has a type this engine does not read");
            }
            f.def.length = d[16];
            f.def.decimals = d[17];
            // Character fields carry no decimals; some writers leave the byte set.
            if (f.def.type == FieldType::Character)
                f.def.decimals = 0;
            fields.push_back(std::move(f));
            if (fields.size() > 255)
                throw TableError(ErrorCode::NotATable, t.what() + ": too many fields");
            at += 32;
        }
        if (fields.empty())
            throw TableError(ErrorCode::NotATable, t.what() + ": no fields");
        try {
            t.layout_ = Layout::fromFields(std::move(fields));
        } catch (const TableError& e) {
            // The layout's complaint is about the file and not about a caller's argument, so it is
            // passed on as NotATable.
            throw TableError(ErrorCode::NotATable, t.what() + ": " + e.what());
        }
        // Field positions are worked out from the widths. If the sum differs from the header's
        // record length, each row after the first would be read from the wrong place.
        if (static_cast<std::uint32_t>(t.layout_->recordLength()) != recordLength)
            throw TableError(ErrorCode::NotATable,
                             t.what() + ": record length does not match the fields");
        // Worked out in 64 bits, as count times length can pass 32. A header of 129 bytes with 10
        // records of 20 needs 329 bytes; a longer file is accepted, since the count alone decides
        // which rows exist.
        if (std::uint64_t{headerLength} + std::uint64_t{count} * recordLength > size)
            throw TableError(ErrorCode::NotATable,
                             t.what() + ": the file is shorter than its record count says");
        t.headerLength_ = static_cast<int>(headerLength);
        t.count_ = count;
        if (t.layout_->hasMemo()) {
            if (t.version_ == 0x83 || t.version_ == 0x8B)
                throw TableError(ErrorCode::MemoDamaged,
                                 t.what() + ": dBase memo files (.dbt) are not read");
            t.memo_ = std::make_unique<detail::MemoFile>(findMemo(path), t.readOnly_);
        }
        t.current_ = Record(t.layout_);
        // Without requested indexes this takes up the ones named in the table's index list, if
        // there is such a list. The order stays physical, so first() loads the first visible row
        // of the file.
        t.attachIndexes({});
        t.first();
    } catch (...) {
        // The index set works through this table, so it goes while the descriptor is still open.
        // The -1 then keeps the destructor from closing the descriptor a second time.
        t.indexes_.reset();
        ::close(t.fd_);
        t.fd_ = -1;
        throw;
    }
    return t;
}

Table Table::open(const std::filesystem::path& path, const std::vector<IndexDef>& indexes,
                  OpenMode mode) {
    Table t = open(path, mode);
    if (indexes.empty())
        return t;
    t.attachIndexes(indexes);
    // Attaching resets the order to physical; the first requested index becomes the order here,
    // and first() moves to its first row, as the plain open stood on the first row of the file.
    t.order_ = 1;
    t.first();
    return t;
}

Table Table::open(const std::filesystem::path& path, const TableDef& def, OpenMode mode) {
    return open(path, def.indexes, mode);
}

void Table::create(const std::filesystem::path& path, const TableDef& def, CreateMode mode) {
    create(path, def.fields, mode);
    if (!def.indexes.empty()) {
        // Opening builds the index files (a replaced table's old ones too) and
        // writes the index list.
        Table t = open(path, def.indexes, OpenMode::Exclusive);
        t.reindex();
    }
}

void Table::attachIndexes(const std::vector<IndexDef>& requested) {
    std::error_code ec;
    // The list beside the table names its indexes, so a handle that asks for none still keeps the
    // known ones up to date.
    std::filesystem::path list = path_;
    list.replace_extension(".kixl");
    if (requested.empty() && !std::filesystem::exists(list, ec))
        return;
    auto set = std::make_unique<detail::IndexSet>(this);
    set->attach(requested, indexes_.get());
    // The set in use is replaced only after attach has succeeded, so a failure leaves it working.
    // Positions may mean other indexes afterwards, hence the return to physical order.
    indexes_ = set->empty() ? nullptr : std::move(set);
    order_ = 0;
}

std::uint32_t Table::headerCount() const {
    // Rows held back are not in the file's count yet. The answer is what the file says and leaves
    // count_ alone.
    writeHeldRows();
    unsigned char c[4];
    preadAll(fd_, c, 4, 4, what());
    return getLE32(c);
}

std::uint64_t Table::modificationStamp() const {
    return fileState().stamp;
}

Table::FileState Table::fileState() const {
    // Writing held rows changes both time and size, so it has to come before they are read.
    writeHeldRows();
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        throw systemError(what());
    return {static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000u +
                static_cast<std::uint64_t>(st.st_mtim.tv_nsec),
            static_cast<std::uint64_t>(st.st_size)};
}

bool Table::lockedByOthers(off_t start, off_t len) const {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    fl.l_pid = 0;
    // Asks who would stand in the way without taking the lock. This handle's own locks do not show
    // up in the answer.
    if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0)
        throw systemError("lock");
    return fl.l_type != F_UNLCK;
}

std::uint64_t Table::changeSequence() const {
    unsigned char c[8];
    preadAll(fd_, c, 8, kChangeSequenceAt, what());
    return std::uint64_t{getLE32(c)} | std::uint64_t{getLE32(c + 4)} << 32;
}

std::uint64_t Table::beginRowChange() {
    // Zero means that no change was opened; endRowChange ignores it, so callers need not ask
    // whether there are indexes.
    if (!indexes_)
        return 0;
    const bool shared = !isExclusive();
    // Waited for: a writer holds it only to read, count and write 8 bytes.
    if (shared)
        setLock(F_WRLCK, kChangeNumberLock, 1, true);
    std::uint64_t change = 0;
    try {
        // If the header holds 41, this takes the lock of change 42, writes 42, frees the number
        // lock and returns 42. The lock of 42 stays held until endRowChange or settleRowChanges.
        change = changeSequence() + 1;
        if (change == 0)
            change = 1;
        // The change lock before the number is out: whoever reads the number
        // finds the change either finished or still held.
        if (shared)
            setLock(F_WRLCK, changeLockOf(change), 1, true);
        unsigned char c[8];
        putLE32(c, static_cast<std::uint32_t>(change));
        putLE32(c + 4, static_cast<std::uint32_t>(change >> 32));
        pwriteAll(fd_, c, 8, kChangeSequenceAt, what());
    } catch (...) {
        if (shared) {
            // The failure may have come before or after the change lock was taken; unlocking a
            // byte that is not held does no harm.
            if (change != 0)
                setLock(F_UNLCK, changeLockOf(change), 1, false);
            setLock(F_UNLCK, kChangeNumberLock, 1, false);
        }
        throw;
    }
    if (shared)
        setLock(F_UNLCK, kChangeNumberLock, 1, false);
    return change;
}

void Table::endRowChange(std::uint64_t change) noexcept {
    // In exclusive use no lock was taken in beginRowChange, so there is none to free.
    if (change == 0 || isExclusive())
        return;
    try {
        setLock(F_UNLCK, changeLockOf(change), 1, false);
    } catch (...) {
        // Closing the handle lets it go.
    }
}

std::vector<std::uint64_t> Table::changesInFlight(std::uint64_t from, std::uint64_t to) const {
    std::vector<std::uint64_t> out;
    if (from > to)
        return out;
    // This handle's own held change: its lock is invisible to its own probe.
    if (heldChange_ != 0 && heldChange_ >= from && heldChange_ <= to)
        out.push_back(heldChange_);
    if (isExclusive())
        return out;
    // Far more changes than could ever run side by side: the older ones are done.
    constexpr std::uint64_t kWidest = std::uint64_t{1} << 20;
    // For 1 to 2000000 the search starts at 951425, which leaves 1048576 numbers.
    if (to - from >= kWidest)
        from = to - kWidest + 1;
    // Each probe names one held lock; the ranges on both sides of it are
    // probed again. Few changes are ever on their way at once.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    // The byte of the last number would lie before that of the first, and no single range can
    // express that. The first part ends with the highest lock byte, the second starts again at the
    // lowest.
    if ((from & kChangeLockMask) > (to & kChangeLockMask)) {  // the lock numbers wrap
        ranges.push_back({from, from | kChangeLockMask});
        ranges.push_back({(from | kChangeLockMask) + 1, to});
    } else {
        ranges.push_back({from, to});
    }
    while (!ranges.empty()) {
        auto [lo, hi] = ranges.back();
        ranges.pop_back();
        if (lo > hi)
            continue;
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = changeLockOf(lo);
        fl.l_len = static_cast<off_t>(hi - lo + 1);
        if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0)
            throw systemError("lock");
        if (fl.l_type == F_UNLCK)
            continue;
        // The lock reported can start before the range or reach past it, and neighbouring bytes
        // held by one handle can come back as one lock, so it is cut to lo and hi. With 13 held in
        // 10 to 20, 13 is noted and 10 to 12 and 14 to 20 are asked next.
        const off_t at = std::max(fl.l_start, changeLockOf(lo));
        const std::uint64_t first = lo + static_cast<std::uint64_t>(at - changeLockOf(lo));
        const std::uint64_t last =
            fl.l_len == 0 ? hi
                          : std::min(hi, lo + static_cast<std::uint64_t>(fl.l_start + fl.l_len - 1 -
                                                                         changeLockOf(lo)));
        for (std::uint64_t c = first; c <= last; ++c)
            if (c != heldChange_)
                out.push_back(c);
        if (first > lo)
            ranges.push_back({lo, first - 1});
        if (last < hi)
            ranges.push_back({last + 1, hi});
    }
    // Ranges are taken from the back of the list, so numbers are not found in ascending order.
    std::sort(out.begin(), out.end());
    return out;
}

void Table::flushIndexes() noexcept {
    if (!indexes_)
        return;
    try {
        // Callers do this before they give up the file lock or close the handle. The change number
        // is settled afterwards even when the flush fails, so its lock does not outlive the call.
        indexes_->flush();
    } catch (...) {
        // The rows stay beyond the indexes' coverage: the next reader adds them.
    }
    settleRowChanges();
}

// Ends the one change number that commit keeps open across many rewrites under the file lock or
// exclusive use. Seeks, moves in index order and reindexing call this first; the next rewrite then
// draws a new number.
void Table::settleRowChanges() noexcept {
    if (heldChange_ == 0)
        return;
    const std::uint64_t change = heldChange_;
    // No longer this handle's open change: a repair below reads every row of
    // it, already written, and may record it as held.
    heldChange_ = 0;
    try {
        if (indexes_)
            indexes_->settle(change);
    } catch (...) {
        // An index left without the change's number is rebuilt by whoever
        // opens or writes it next, once the change lock below is free.
    }
    endRowChange(change);
}

// ---------------------------------------------------------------- index order

int Table::orderCount() const {
    return indexes_ ? indexes_->orderCount() : 0;
}

void Table::setOrder(int position) {
    requireOpen();
    // 0 is physical order and the indexes count from 1. The current record stays where it is; only
    // later moves follow the new order.
    if (position < 0 || position > orderCount())
        throw TableError(ErrorCode::InvalidArgument,
                         what() + ": no order " + std::to_string(position));
    order_ = position;
}

void Table::setOrder(std::string_view indexName) {
    requireOpen();
    if (indexName.empty()) {
        order_ = 0;
        return;
    }
    int n = indexes_ ? indexes_->findOrder(indexName) : 0;
    if (n == 0)
        throw TableError(ErrorCode::NotFound,
                         what() + ": no index " + std::string(indexName) + " opened");
    order_ = n;
}

std::string Table::orderName() const {
    return order_ > 0 ? indexes_->orderName(order_) : "";
}

int Table::orderKeyLength() const {
    return order_ > 0 ? indexes_->keyLength(order_) : 0;
}

std::string Table::currentKey() const {
    if (order_ == 0)
        return {};
    return indexes_->keyOf(order_, current_.bytes());
}

std::vector<IndexDef> Table::indexes() const {
    return indexes_ ? indexes_->all() : std::vector<IndexDef>{};
}

bool Table::seek(std::string_view key, SeekRule rule) {
    requireOpen();
    if (order_ == 0)
        throw TableError(ErrorCode::InvalidArgument, what() + ": a seek needs an index order");
    // The index has to take in this handle's open change before it is searched.
    settleRowChanges();
    found_ = indexes_->seek(order_, key, rule);
    if (!found_) {
        // The count is read anew because the position past the end is count plus one, and others
        // may have appended.
        readHeaderCount();
        toEof();
    }
    return found_;
}

void Table::setIndexUpdateHookForTests(void (*hook)(std::size_t)) {
    detail::IndexSet::setUpdateHookForTests(hook);
}

void Table::reindex() {
    requireOpen();
    settleRowChanges();
    // Without indexes this does nothing, while the form with a position throws, as no position is
    // valid then.
    if (indexes_)
        indexes_->reindex();
}

void Table::reindex(int position) {
    requireOpen();
    if (position < 1 || position > orderCount())
        throw TableError(ErrorCode::InvalidArgument, what() + ": no index at that order");
    settleRowChanges();
    indexes_->reindex(position);
}

bool Table::indexRebuiltByOpening(int position) const {
    if (position < 1 || position > orderCount())
        throw TableError(ErrorCode::InvalidArgument, what() + ": no index at that order");
    return indexes_->rebuiltByOpening(position);
}

void Table::create(const std::filesystem::path& path, const Schema& schema, CreateMode mode) {
    auto layout = Layout::fromSchema(schema);
    // Leaves out O_TRUNC because opening must not empty a file that others are using; ftruncate
    // does that once the lock is held.
    int flags = O_RDWR | O_CREAT | O_CLOEXEC | (mode == CreateMode::FailIfExists ? O_EXCL : 0);
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        if (errno == EEXIST)
            throw TableError(ErrorCode::InvalidArgument, path.string() + ": already exists");
        if (errno == ENOENT || errno == ENOTDIR)
            throw TableError(ErrorCode::NotFound, path.string() + ": no such folder");
        throw systemError(path.string());
    }
    try {
        // Rewriting in place under the exclusive-use lock: a table someone has
        // open is never pulled from under them.
        if (!ofdLock(fd, F_WRLCK, kLockBase, 1, false))
            throw TableError(ErrorCode::HeldExclusively, path.string() + ": open elsewhere");
        if (::ftruncate(fd, 0) != 0)
            throw systemError(path.string());
        std::string bytes = headerBytes(*layout);
        // An empty table is its header and the end-of-file byte; the first append writes over that
        // byte.
        bytes.push_back(kEndOfFile);
        pwriteAll(fd, bytes.data(), bytes.size(), 0, path.string());
        // The memo file is set up while the lock on the table is still held, so nobody can open
        // the table without it.
        if (layout->hasMemo())
            detail::MemoFile::create(memoPathFor(path));
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

Table::Table(Table&& o) noexcept {
    *this = std::move(o);
}

// Takes over the descriptor and with it each lock, as locks belong to the open file. What this
// handle held before is written out and closed first.
Table& Table::operator=(Table&& o) noexcept {
    if (this != &o) {
        close();
        path_ = std::move(o.path_);
        fd_ = o.fd_;
        // The source counts as closed from here on, so its destructor leaves the descriptor alone.
        o.fd_ = -1;
        mode_ = o.mode_;
        readOnly_ = o.readOnly_;
        layout_ = std::move(o.layout_);
        headerLength_ = o.headerLength_;
        version_ = o.version_;
        codePage_ = o.codePage_;
        memo_ = std::move(o.memo_);
        count_ = o.count_;
        heldRows_ = std::move(o.heldRows_);
        o.heldRows_.clear();
        heldFrom_ = o.heldFrom_;
        // The number moves along with the descriptor that holds its lock; only one of the two
        // handles may settle it.
        heldChange_ = o.heldChange_;
        o.heldChange_ = 0;
        recno_ = o.recno_;
        atEof_ = o.atEof_;
        atBof_ = o.atBof_;
        showDeleted_ = o.showDeleted_;
        current_ = std::move(o.current_);
        recordLocks_ = std::move(o.recordLocks_);
        fileLocked_ = o.fileLocked_;
        lockWait_ = std::move(o.lockWait_);
        observers_ = std::move(o.observers_);
        indexes_ = std::move(o.indexes_);
        // The index set keeps a pointer to its table, which would still lead to the old object.
        if (indexes_)
            indexes_->setTable(this);
        order_ = o.order_;
        found_ = o.found_;
    }
    return *this;
}

Table::~Table() {
    close();
}

// The order is fixed: held rows first, as the indexes may already have entries for them, then the
// indexes, which need the descriptor, and the descriptor last. A second call finds nothing left to
// do.
void Table::close() {
    if (fd_ >= 0) {
        try {
            writeHeldRows();
        } catch (...) {
            // Nothing to report to at closing: the rows are lost.
        }
        flushIndexes();
    }
    indexes_.reset();
    order_ = 0;
    memo_.reset();
    if (fd_ >= 0)
        ::close(fd_);  // drops every OFD lock of this handle
    fd_ = -1;
    recordLocks_.clear();
    fileLocked_ = false;
}

std::string Table::what() const {
    return path_.filename().string();
}

void Table::requireOpen() const {
    if (fd_ < 0)
        throw TableError(ErrorCode::InvalidArgument, "the table is closed");
}

void Table::requireWritable() const {
    requireOpen();
    if (readOnly_)
        throw TableError(ErrorCode::IoError, what() + ": the file is read-only");
}

void Table::requireCurrent() const {
    if (atEof_ || atBof_)
        throw TableError(ErrorCode::NotFound, what() + ": no current record");
}

std::string Table::lastUpdate() {
    requireOpen();
    // Writing held rows stamps today's date, so they have to be out before the date is read.
    writeHeldRows();
    unsigned char d[3];
    preadAll(fd_, d, 3, 1, what());
    // 24 reads as 2024, 99 as 1999 and 124 as 2024.
    int year = d[0] < 70 ? 2000 + d[0] : 1900 + d[0];  // some writers store two digits
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", year % 10000, d[1] % 100, d[2] % 100);
    return buf;
}

std::filesystem::path Table::memoPath() const {
    return memo_ ? memo_->path() : std::filesystem::path();
}

// ---------------------------------------------------------------- navigation

void Table::readHeaderCount() {
    // count_ already includes the rows held back while the header does not. Reading first would
    // set count_ back and the next append would reuse their numbers.
    writeHeldRows();
    unsigned char c[4];
    preadAll(fd_, c, 4, 4, what());
    count_ = getLE32(c);
}

std::uint32_t Table::recCount() {
    requireOpen();
    readHeaderCount();
    return count_;
}

std::uint32_t Table::recno() const {
    // An empty table is at both ends at once and falls through to count plus one, which is 1. Zero
    // is given only at the top of a table with rows.
    if (atBof_ && !atEof_)
        return 0;
    if (atEof_)
        return count_ + 1;
    return recno_;
}

std::uint64_t Table::recordOffset(std::uint32_t recno) const {
    // Records count from 1, so 0 must not get here. With a header of 129 and records of 20 bytes,
    // record 3 starts at 169; the product is taken in 64 bits.
    return static_cast<std::uint64_t>(headerLength_) +
           static_cast<std::uint64_t>(recno - 1) * static_cast<std::uint64_t>(recordLength());
}

void Table::readRecord(std::uint32_t recno, Record& into) const {
    // Read beside the record, so that a short read leaves it as it was; on the
    // stack, as every seek and step reads a row.
    writeHeldRows();
    const std::size_t length = static_cast<std::size_t>(recordLength());
    char onStack[2048];
    std::string onHeap;
    char* buf = onStack;
    if (length > sizeof onStack) {
        onHeap.resize(length);
        buf = onHeap.data();
    }
    if (preadSome(fd_, buf, length, recordOffset(recno), what()) != length)
        throw TableError(ErrorCode::NotATable,
                         what() + ": record " + std::to_string(recno) + " is cut short");
    into.assign(std::string_view(buf, length));
}

void Table::loadCurrent(std::uint32_t recno) {
    // Position and flags change only once the read has worked, so a failure leaves the old record
    // current.
    readRecord(recno, current_);
    recno_ = recno;
    atEof_ = atBof_ = false;
}

void Table::toEof() {
    current_.clear();
    // Builds on count_, so callers refresh it beforehand where others may have appended. With no
    // rows the table is at both ends, which next, prev and recno all allow for.
    recno_ = count_ + 1;
    atEof_ = true;
    atBof_ = count_ == 0;
}

void Table::toBof() {
    current_.clear();
    recno_ = 0;
    atBof_ = true;
    atEof_ = count_ == 0;
}

void Table::goTo(std::uint32_t recno) {
    requireOpen();
    // A number within the known count needs no look at the header; only one beyond it may be a row
    // appended by others. Deleted rows can be reached this way even when they are not shown.
    if (recno == 0 || recno > count_)
        readHeaderCount();
    if (recno == 0 || recno > count_)
        throw TableError(ErrorCode::NotFound, what() + ": no record " + std::to_string(recno));
    loadCurrent(recno);
}

bool Table::first() {
    requireOpen();
    if (order_ > 0) {
        settleRowChanges();
        // The index set loads the record itself when it finds one, so only the failure is handled
        // here.
        if (indexes_->first(order_))
            return true;
        readHeaderCount();
        toEof();
        return false;
    }
    readHeaderCount();
    // Deletion is known only from the row, so each one is loaded until a visible one turns up.
    for (std::uint32_t r = 1; r <= count_; ++r) {
        loadCurrent(r);
        if (showDeleted_ || !current_.isDeleted())
            return true;
    }
    toEof();
    return false;
}

bool Table::last() {
    requireOpen();
    if (order_ > 0) {
        settleRowChanges();
        if (indexes_->last(order_))
            return true;
        readHeaderCount();
        toEof();
        return false;
    }
    readHeaderCount();
    for (std::uint32_t r = count_; r >= 1; --r) {
        loadCurrent(r);
        if (showDeleted_ || !current_.isDeleted())
            return true;
    }
    toEof();
    return false;
}

bool Table::next() {
    requireOpen();
    if (order_ > 0) {
        settleRowChanges();
        if (atEof_)
            return false;
        // From before the first row, the next one is the first.
        if (atBof_)
            return first();
        if (indexes_->next(order_))
            return true;
        readHeaderCount();
        toEof();
        return false;
    }
    // The search starts one before its first candidate. At the end with 10 rows, r becomes 11, the
    // header is read again, and an eleventh row appended meanwhile is found. In index order a
    // handle at the end stays there.
    std::uint32_t r = atBof_ && !atEof_ ? 0 : (atEof_ ? count_ : recno_);
    for (;;) {
        ++r;
        // Only at the end is the header asked again: appends by others show up.
        if (r > count_)
            readHeaderCount();
        if (r > count_)
            break;
        loadCurrent(r);
        if (showDeleted_ || !current_.isDeleted())
            return true;
    }
    toEof();
    return false;
}

bool Table::prev() {
    requireOpen();
    if (atBof_ && !atEof_)
        return false;
    if (order_ > 0) {
        settleRowChanges();
        if (atEof_) {
            // A failed last() has left the handle at the end, so it is moved to the top to say
            // that nothing lies before it.
            if (last())
                return true;
            toBof();
            return false;
        }
        if (indexes_->prev(order_))
            return true;
        toBof();
        return false;
    }
    // At the end the search starts past the last row, so that row is the first candidate. From
    // record 1 the loop does not run and the handle goes to the top.
    std::uint32_t r = atEof_ ? count_ + 1 : recno_;
    while (r > 1) {
        --r;
        loadCurrent(r);
        if (showDeleted_ || !current_.isDeleted())
            return true;
    }
    toBof();
    return false;
}

void Table::refresh() {
    requireOpen();
    if (!atEof_ && !atBof_)
        loadCurrent(recno_);
}

Table::ScanBlocks::ScanBlocks(Table& table) : table_(table) {
    table_.requireOpen();
    length_ = static_cast<std::size_t>(table_.recordLength());
    // Writes held rows too, which next() depends on as it reads the file directly. The count is
    // fixed here: rows appended during the scan are not visited.
    table_.readHeaderCount();
    total_ = table_.count_;
    // As many whole rows as fit into 64 KiB: 655 at 100 bytes each. A longer row still gets a
    // block of one, and a small table a buffer no larger than its rows.
    perBlock_ = std::max<std::size_t>(1, (64 * 1024) / length_);
    block_.resize(std::min<std::size_t>(perBlock_, total_) * length_);
}

std::size_t Table::ScanBlocks::next() {
    if (nextRecno_ > total_)
        return 0;
    first_ = static_cast<std::uint32_t>(nextRecno_);
    // 1000 rows in blocks of 655 come as 655 and then 1000 - 656 + 1 = 345. first_ tells the
    // caller the record number of the first row in the block.
    const std::size_t n = static_cast<std::size_t>(
        std::min<std::uint64_t>(perBlock_, std::uint64_t{total_} - nextRecno_ + 1));
    if (preadSome(table_.fd_, block_.data(), n * length_, table_.recordOffset(first_),
                  table_.what()) != n * length_)
        throw TableError(ErrorCode::NotATable, table_.what() + ": the file is cut short");
    nextRecno_ += n;
    return n;
}

void Table::scan(const std::function<bool(std::uint32_t, const Record&)>& fn) {
    Record rec(layout_);
    scanRows([&](std::uint32_t recno, std::string_view row) {
        // The record is pointed at the row in the block buffer, so a callback that wants to keep
        // it must copy it. The current record is not moved.
        rec.viewOf(row.data());
        return fn(recno, rec);
    });
}

// ---------------------------------------------------------------- reading

std::string Table::getMemo(int field) const {
    requireOpen();
    std::uint32_t block = current_.memoBlock(field);
    // Block 0 stands for no text, so a row with an empty memo needs no memo file.
    if (block == 0)
        return {};
    if (!memo_)
        throw TableError(ErrorCode::MemoDamaged, what() + ": no memo file");
    return memo_->read(block);
}

std::string Table::getString(std::string_view field) const {
    return getString(fieldIndex(field));
}

std::string Table::getString(int field) const {
    if (current_.fields().at(static_cast<std::size_t>(field)).def.type == FieldType::Memo)
        return getMemo(field);
    return current_.getString(field);
}

Value Table::get(int field) const {
    // A field out of range skips the memo branch and is left to the record to judge.
    if (field >= 0 && static_cast<std::size_t>(field) < fields().size() &&
        fields()[static_cast<std::size_t>(field)].def.type == FieldType::Memo)
        return Value::text(getMemo(field));
    return current_.get(field);
}

// ---------------------------------------------------------------- locks

bool Table::setLock(short type, off_t start, off_t len, bool wait) const {
    return ofdLock(fd_, type, start, len, wait);
}

bool Table::holdsWriteLock(std::uint32_t recno) const {
    // Three ways to be allowed to write a row: exclusive use, the file lock, or a lock on the row
    // itself.
    return isExclusive() || fileLocked_ || recordLocks_.count(recno) != 0;
}

bool Table::isRecordLocked(std::uint32_t recno) const {
    return holdsWriteLock(recno);
}

bool Table::lockRecord() {
    requireOpen();
    requireCurrent();
    return lockRecord(recno_, lockWait_);
}

bool Table::lockRecord(std::uint32_t recno) {
    return lockRecord(recno, lockWait_);
}

bool Table::lockRecord(std::uint32_t recno, const LockWait& wait) {
    requireWritable();
    if (recno == 0 || recno > count_)
        readHeaderCount();
    if (recno == 0 || recno > count_)
        throw TableError(ErrorCode::NotFound, what() + ": no record " + std::to_string(recno));
    if (!holdsWriteLock(recno)) {
        // Record 1 locks the second byte after kLockBase; the first one belongs to the header.
        const off_t at = kLockBase + 1 + static_cast<off_t>(recno);
        if (!wait.run([&](bool blocking) { return setLock(F_WRLCK, at, 1, blocking); }))
            return false;
    }
    // Noted even when the file lock covers the row already, so that unlockFile leaves this row
    // locked.
    if (!isExclusive())
        recordLocks_.insert(recno);
    // What was read before the lock may be stale.
    if (!atEof_ && !atBof_ && recno_ == recno)
        loadCurrent(recno);
    return true;
}

bool Table::lockFile() {
    return lockFile(lockWait_);
}

bool Table::lockFile(const LockWait& wait) {
    requireWritable();
    if (!isExclusive() && !fileLocked_) {
        if (!wait.run([&](bool blocking) {
                return setLock(F_WRLCK, kLockBase + 1, kFileLockLength, blocking);
            }))
            return false;
        fileLocked_ = true;
    }
    // Others may have changed the current row up to the moment the lock was granted.
    refresh();
    return true;
}

void Table::unlockRecord(std::uint32_t recno) {
    requireOpen();
    if (recordLocks_.erase(recno) == 0)
        return;
    // Under the file lock the byte stays covered; unlocking it would open a
    // hole in the file lock.
    if (!fileLocked_)
        setLock(F_UNLCK, kLockBase + 1 + static_cast<off_t>(recno), 1, false);
}

void Table::unlockFile() {
    requireOpen();
    if (!fileLocked_)
        return;
    // Rows and index entries must be in their files before others may append, as count_ has run
    // ahead of the header.
    writeHeldRows();
    flushIndexes();
    // Unlock the gaps between the record locks this handle took itself, so
    // that they are never released for a moment.
    off_t from = kLockBase + 1;
    const off_t end = kLockBase + 1 + kFileLockLength;
    // With records 3 and 5 locked, this frees the header with 1 and 2, then 4, then all from 6 on.
    // It relies on recordLocks_ giving its numbers in ascending order.
    for (std::uint32_t r : recordLocks_) {
        const off_t at = kLockBase + 1 + static_cast<off_t>(r);
        if (at > from)
            setLock(F_UNLCK, from, at - from, false);
        from = at + 1;
    }
    if (end > from)
        setLock(F_UNLCK, from, end - from, false);
    fileLocked_ = false;
}

void Table::unlockAll() {
    requireOpen();
    writeHeldRows();
    // Without the file lock each rewrite has settled its own change, so there is nothing saved up.
    if (fileLocked_)
        flushIndexes();
    if (!isExclusive())
        setLock(F_UNLCK, kLockBase + 1, kFileLockLength, false);
    recordLocks_.clear();
    fileLocked_ = false;
}

bool Table::lockHeader(const LockWait& wait) {
    // The header byte lies inside the file lock, so whoever holds that has it already. It lets
    // appends and the handing out of memo blocks happen one at a time.
    if (isExclusive() || fileLocked_)
        return true;
    return wait.run([&](bool blocking) { return setLock(F_WRLCK, kLockBase + 1, 1, blocking); });
}

void Table::unlockHeader() {
    // Freeing the byte under the file lock would let other handles append in the middle of it.
    if (isExclusive() || fileLocked_)
        return;
    setLock(F_UNLCK, kLockBase + 1, 1, false);
}

// ---------------------------------------------------------------- writing

void Table::commit(std::uint32_t recno, const Record& updated) {
    writeHeldRows();
    // The old bytes come from current_, so recno must be the current record, read under the lock
    // the caller holds.
    std::string_view oldBytes = current_.bytes();
    std::string_view newBytes = updated.bytes();
    std::size_t from = 0, to = newBytes.size();
    // Narrows the write to the span from the first to the last differing byte. From AAAABBBB to
    // AAXABBYB that is five bytes at offset 2, XABBY. Without a difference nothing is written and
    // neither indexes nor observers hear of it.
    while (from < to && oldBytes[from] == newBytes[from])
        ++from;
    while (to > from && oldBytes[to - 1] == newBytes[to - 1])
        --to;
    if (from == to)
        return;
    if (indexes_)
        indexes_->checkFits(newBytes);
    // Under the file lock or exclusive use nobody else changes a row, so one
    // change number covers every rewrite until the lock is let go: the
    // indexes record it once then (settleRowChanges), and a writer killed
    // before leaves the number missing from them, to be repaired.
    const bool held = indexes_ && (fileLocked_ || isExclusive());
    if (held && heldChange_ == 0)
        heldChange_ = beginRowChange();
    const std::uint64_t change = held ? heldChange_ : beginRowChange();
    // oldBytes looks into current_, which is about to be overwritten, while indexes and observers
    // still need the old row.
    std::string oldCopy(oldBytes);
    try {
        // Only the bytes that changed: fields written by others under their own
        // record lock of other records are never touched, and neither are ours.
        pwriteAll(fd_, newBytes.data() + from, to - from, recordOffset(recno) + from, what());
        current_.assign(newBytes);
        if (indexes_)
            indexes_->changed(recno, oldCopy, current_.bytes(), held ? 0 : change);
    } catch (...) {
        if (!held)
            endRowChange(change);
        throw;
    }
    if (!held)
        endRowChange(change);
    // Observers run after the change has ended, so an exception from one of them leaves no change
    // lock behind.
    for (RecordObserver* o : observers_)
        o->onChange(recno, oldCopy, current_.bytes());
}

void Table::change(const std::function<void(Record&)>& edit) {
    requireWritable();
    requireCurrent();
    const std::uint32_t recno = recno_;
    bool autoLocked = false;
    // A lock taken here lasts for this one edit; one the caller had before stays in place, on
    // failure as well.
    if (!holdsWriteLock(recno)) {
        if (!lockRecord(recno, lockWait_))
            throw TableError(ErrorCode::Locked,
                             what() + ": record " + std::to_string(recno) + " is locked");
        autoLocked = true;
    }
    try {
        // Copied after locking, as lockRecord reads the row again and the edit must start from its
        // latest state. An edit that throws has touched only the copy.
        Record updated = current_;
        edit(updated);
        commit(recno, updated);
    } catch (...) {
        if (autoLocked)
            unlockRecord(recno);
        throw;
    }
    if (autoLocked)
        unlockRecord(recno);
}

void Table::write(const Record& updated) {
    requireWritable();
    requireCurrent();
    if (updated.bytes().size() != current_.bytes().size())
        throw TableError(ErrorCode::InvalidArgument, what() + ": record of another table");
    // Takes no lock of its own, unlike change: the record was prepared by the caller, so the lock
    // has to be older than the read it is based on.
    if (!holdsWriteLock(recno_))
        throw TableError(ErrorCode::Locked,
                         what() + ": record " + std::to_string(recno_) + " is not locked");
    commit(recno_, updated);
}

// The setters by name look up the position and call the one by number. Each of those is a full
// change with its own lock and write, so to set several fields together, use one change() call.
void Table::setString(std::string_view field, std::string_view value) {
    setString(fieldIndex(field), value);
}
void Table::setString(int field, std::string_view value) {
    // A memo field holds only a block number in the row; its text goes to the memo file.
    if (current_.fields().at(static_cast<std::size_t>(field)).def.type == FieldType::Memo)
        return setMemo(field, value);
    change([&](Record& r) { r.setString(field, value); });
}
void Table::setDecimal(std::string_view field, const Decimal& value) {
    setDecimal(fieldIndex(field), value);
}
void Table::setDecimal(int field, const Decimal& value) {
    change([&](Record& r) { r.setDecimal(field, value); });
}
void Table::setDouble(std::string_view field, double value) {
    setDouble(fieldIndex(field), value);
}
void Table::setDouble(int field, double value) {
    change([&](Record& r) { r.setDouble(field, value); });
}
void Table::setInt(std::string_view field, std::int64_t value) {
    setInt(fieldIndex(field), value);
}
void Table::setInt(int field, std::int64_t value) {
    change([&](Record& r) { r.setInt(field, value); });
}
void Table::setBool(std::string_view field, bool value) {
    setBool(fieldIndex(field), value);
}
void Table::setBool(int field, bool value) {
    change([&](Record& r) { r.setBool(field, value); });
}
void Table::setDate(std::string_view field, std::string_view v) {
    setDate(fieldIndex(field), v);
}
void Table::setDate(int field, std::string_view v) {
    change([&](Record& r) { r.setDate(field, v); });
}
void Table::set(std::string_view field, const Value& value) {
    set(fieldIndex(field), value);
}
void Table::set(int field, const Value& value) {
    if (current_.fields().at(static_cast<std::size_t>(field)).def.type == FieldType::Memo) {
        if (value.isNull())
            return setMemo(field, "");
        return setMemo(field, value.asText());
    }
    change([&](Record& r) { r.set(field, value); });
}
void Table::setMemo(std::string_view field, std::string_view text) {
    setMemo(fieldIndex(field), text);
}

void Table::setMemo(int field, std::string_view text) {
    if (current_.fields().at(static_cast<std::size_t>(field)).def.type != FieldType::Memo)
        throw TableError(ErrorCode::InvalidArgument, what() + ": not a memo field");
    if (!memo_)
        throw TableError(ErrorCode::MemoDamaged, what() + ": no memo file");
    change([&](Record& r) {
        const std::uint32_t old = r.memoBlock(field);
        // The row just lets go of its block; nothing here gives the old block back to the memo
        // file.
        if (text.empty())
            return r.setMemoBlock(field, 0);
        // When the text goes into the old block, the number stays, and commit then finds no
        // changed byte and leaves the row alone.
        if (memo_->writeInPlace(old, text))
            return;
        // New blocks: allocation is shared by every process, under the header lock.
        if (!lockHeader(lockWait_))
            throw TableError(ErrorCode::Locked, what() + ": the memo file is locked");
        std::uint32_t block;
        try {
            // The text is in the memo file before the row points to it, so a failure here leaves
            // the row with its old memo.
            block = memo_->append(text);
        } catch (...) {
            unlockHeader();
            throw;
        }
        unlockHeader();
        // Set after the header lock is free: the row itself is guarded by its own lock, which
        // change holds.
        r.setMemoBlock(field, block);
    });
}

void Table::deleteRecord() {
    // Only marks the row; its data stays in place, so recall can undo it until pack drops it.
    change([](Record& r) { r.setDeleted(true); });
}

void Table::recall() {
    change([](Record& r) { r.setDeleted(false); });
}

void Table::stampHeader(std::uint32_t count) const {
    // Date and count are neighbours in the header and go out in one write of seven bytes from
    // offset 1.
    unsigned char h[7];
    today(h);
    putLE32(h + 3, count);
    pwriteAll(fd_, h, sizeof h, 1, what());
}

void Table::writeHeldRows() const {
    if (heldRows_.empty())
        return;
    // Empties the buffer before writing, so that a call made from further down finds nothing held.
    std::string rows = std::move(heldRows_);
    heldRows_.clear();
    // 30 rows held from record 101 on end at 130, which becomes the count.
    const std::uint32_t last =
        heldFrom_ + static_cast<std::uint32_t>(rows.size() / recordLength()) - 1;
    rows.push_back(kEndOfFile);
    // The rows before the count, as a single append does.
    pwriteAll(fd_, rows.data(), rows.size(), recordOffset(heldFrom_), what());
    stampHeader(last);
}

std::uint32_t Table::appendBytes(const Record& record) {
    requireWritable();
    if (record.bytes().size() != static_cast<std::size_t>(recordLength()))
        throw TableError(ErrorCode::InvalidArgument, what() + ": record of another table");
    // Refused before the row gets a number, so nothing has to be taken back.
    if (indexes_)
        indexes_->checkFits(record.bytes());
    // Two ways to append. Under the file lock rows gather in memory and go out in blocks;
    // otherwise each row is written at once under the header lock.
    if (fileLocked_ && !isExclusive()) {
        // Nobody else appends now: the count is read again once a block.
        // (Exclusive use writes each row at once: a handle may hold it for
        // as long as a window stays open.)
        if (heldRows_.empty())
            readHeaderCount();
        // One more would wrap the 32-bit count to zero.
        if (count_ == 0xFFFFFFFFu)
            throw TableError(ErrorCode::ValueDoesNotFit, what() + ": full");
        const std::uint32_t recno = count_ + 1;
        if (heldRows_.empty()) {
            heldFrom_ = recno;
            // The limit is tested after a row is added, so the buffer may go past it by up to one
            // row.
            heldRows_.reserve(kHeldBlock + static_cast<std::size_t>(recordLength()));
        }
        heldRows_.append(record.bytes());
        count_ = recno;
        current_.assign(record.bytes());
        recno_ = recno;
        atEof_ = atBof_ = false;
        if (heldRows_.size() >= kHeldBlock)
            writeHeldRows();
        if (indexes_)
            indexes_->appended(recno, current_.bytes());
        for (RecordObserver* o : observers_)
            o->onAppend(recno, current_.bytes());
        return recno;
    }
    if (!lockHeader(lockWait_))
        throw TableError(ErrorCode::Locked, what() + ": the table is locked, nothing appended");
    std::uint32_t recno = 0;
    // The indexes are held from before the row until its last entry: once
    // the count is out another handle may lock and change the row, and its
    // index update, which waits for this lock, comes after ours (ours would
    // put the old key back otherwise). Exclusive use has nobody to wait for.
    std::optional<IndexSetLock::Hold> indexHold;
    try {
        // The count of the header as it is now: appends of others are kept.
        readHeaderCount();
        if (count_ == 0xFFFFFFFFu)
            throw TableError(ErrorCode::ValueDoesNotFit, what() + ": full");
        // The new row starts where the end-of-file byte stood, and a new such byte goes behind it
        // in the same write.
        recno = count_ + 1;
        if (indexes_ && !isExclusive())
            indexHold.emplace(indexes_->writeLock());
        std::string bytes(record.bytes());
        bytes.push_back(kEndOfFile);
        // The record before the count, so that no reader is ever given a
        // count that runs past the data.
        pwriteAll(fd_, bytes.data(), bytes.size(), recordOffset(recno), what());
        stampHeader(recno);
        count_ = recno;
        current_.assign(record.bytes());
        recno_ = recno;
        atEof_ = atBof_ = false;
        if (indexes_)
            indexes_->appended(recno, current_.bytes());
        // Observers are called with the header lock and the index hold still in place, so another
        // handle's append waits for them.
        for (RecordObserver* o : observers_)
            o->onAppend(recno, current_.bytes());
    } catch (...) {
        // Released in the same order as on success, the indexes before the header.
        indexHold.reset();
        unlockHeader();
        throw;
    }
    indexHold.reset();
    unlockHeader();
    return recno;
}

std::uint32_t Table::append() {
    // A blank row, which becomes the current record to be filled in afterwards.
    return appendBytes(Record(layout_));
}

std::uint32_t Table::append(const Record& record) {
    return appendBytes(record);
}

// ---------------------------------------------------------------- maintenance

void Table::zap() {
    requireWritable();
    if (!isExclusive())
        throw TableError(ErrorCode::InvalidArgument, what() + ": emptying needs exclusive use");
    writeHeldRows();
    char eofByte = kEndOfFile;
    // The end mark moves to just behind the header, and the cut that follows keeps that one byte.
    pwriteAll(fd_, &eofByte, 1, static_cast<std::uint64_t>(headerLength_), what());
    if (::ftruncate(fd_, headerLength_ + 1) != 0)
        throw systemError(what());
    stampHeader(0);
    count_ = 0;
    if (memo_)
        memo_->reset();
    // Needs the new count of 0, so that the handle ends up at both ends of an empty table.
    toEof();
    if (indexes_)
        indexes_->reset();
    for (RecordObserver* o : observers_)
        o->onReset();
}

void Table::pack() {
    requireWritable();
    if (!isExclusive())
        throw TableError(ErrorCode::InvalidArgument, what() + ": packing needs exclusive use");
    // Also writes out held rows, as the loop reads the file directly.
    readHeaderCount();
    const std::size_t length = static_cast<std::size_t>(recordLength());
    std::string buf(length, '\0');
    std::uint32_t kept = 0;
    // Slides the kept rows down over the deleted ones. With 2 and 4 of five deleted, 3 moves to 2
    // and 5 to 3, and 3 rows remain. kept does not pass r, so no row is overwritten before it has
    // been read.
    for (std::uint32_t r = 1; r <= count_; ++r) {
        preadAll(fd_, buf.data(), length, recordOffset(r), what());
        if (buf[0] == '*')
            continue;
        ++kept;
        if (kept != r)
            pwriteAll(fd_, buf.data(), length, recordOffset(kept), what());
    }
    // The count goes down first: a failure below leaves only unused bytes.
    stampHeader(kept);
    char eofByte = kEndOfFile;
    pwriteAll(fd_, &eofByte, 1, recordOffset(kept + 1), what());
    if (::ftruncate(fd_, static_cast<off_t>(recordOffset(kept + 1) + 1)) != 0)
        throw systemError(what());
    count_ = kept;
    // Rows have new numbers now, so old index entries point to the wrong ones. This has to come
    // before first(), which may go through an index.
    if (indexes_)
        indexes_->reset();
    first();
    for (RecordObserver* o : observers_)
        o->onReset();
}

void Table::addObserver(RecordObserver* observer) {
    // Null and repeated observers are ignored, so each is told once per event. The table keeps the
    // bare pointer, so an observer must be removed before it goes away.
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void Table::removeObserver(RecordObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

// ---------------------------------------------------------------- copies

namespace {

void copyBytes(int from, const std::filesystem::path& to, const std::string& what,
               CopyTarget target) {
    // O_EXCL: a file already there is refused by the kernel, so it is never
    // truncated, not even by a race with another copier.
    const int how = target == CopyTarget::Replace ? O_TRUNC : O_EXCL;
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | how | O_CLOEXEC, 0644);
    // Thrown outside the try block: a target that was already there must not be removed by the
    // cleanup below.
    if (out < 0)
        throw systemError(to.string());
    try {
        std::string buf(1 << 16, '\0');
        std::uint64_t at = 0;
        for (;;) {
            std::size_t n = preadSome(from, buf.data(), buf.size(), at, what);
            if (n == 0)
                break;
            pwriteAll(out, buf.data(), n, at, to.string());
            at += n;
        }
        // Errors of delayed writing show up here or at close, so both are checked before the copy
        // counts as done.
        if (::fsync(out) != 0)
            throw systemError(to.string());
    } catch (...) {
        ::close(out);
        std::error_code ec;
        // Half a copy would look like a table, so it is removed.
        std::filesystem::remove(to, ec);
        throw;
    }
    if (::close(out) != 0)
        throw systemError(to.string());
}

}  // namespace

void copyTable(Table& from, const std::filesystem::path& to, CopyTarget target) {
    // The source must not change during the copy: exclusive use and the file lock keep writers
    // out, and a file opened read-only is accepted as it is.
    if (!from.isOpen() || !(from.isExclusive() || from.isFileLocked() || from.isReadOnly()))
        throw TableError(ErrorCode::InvalidArgument,
                         from.path().filename().string() + ": not locked, not copied");
    from.recCount();  // appends held back reach the file first
    // A second descriptor is enough for reading. Closing it does not drop the locks of the table,
    // as these belong to the table's own open file.
    int fd = ::open(from.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw systemError(from.path().string());
    try {
        copyBytes(fd, to, from.path().string(), target);
        if (!from.memoPath().empty()) {
            int mfd = ::open(from.memoPath().c_str(), O_RDONLY | O_CLOEXEC);
            if (mfd < 0)
                throw systemError(from.memoPath().string());
            try {
                // The memo copy is named after the target, with the case of its extension. Index
                // files are not copied.
                copyBytes(mfd, Table::memoPathFor(to), from.memoPath().string(), target);
            } catch (...) {
                ::close(mfd);
                throw;
            }
            ::close(mfd);
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

void copyTable(const std::filesystem::path& from, const std::filesystem::path& to,
               const LockWait& wait) {
    Table t = Table::open(from);
    // A read-only file cannot take the write lock that lockFile needs, so it is copied without
    // one. The lock ends when t goes out of scope after the copy.
    if (!t.isReadOnly() && !t.lockFile(wait))
        throw TableError(ErrorCode::Locked, from.filename().string() + ": locked, not copied");
    copyTable(t, to, CopyTarget::Replace);
}

}  // namespace korvex::table
