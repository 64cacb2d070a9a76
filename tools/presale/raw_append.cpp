/*
 * Adds records to a dBase-style table straight through its file descriptor, changing the data and
 * the header but no index. One call takes a shared lock, then the header lock, and only then reads
 * the record count, so the count stays current while other writers honour the same lock. Records
 * and header are written back before the descriptor closes, and a failed step leaves as a
 * TableError.
 */
#include "tools/presale/raw_append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/table/errors.h"
#include "platform/table/table.h"

namespace korvex::presale {

using table::ErrorCode;
using table::TableError;

namespace {

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

// Locks one byte at `start` with an open-file-description lock, which belongs to this opening of
// the file and not to the process, so a second opening in the same process conflicts too. A call
// interrupted by a signal is repeated.
bool lockRange(int fd, short type, off_t start, bool wait) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = 1;
    for (;;) {
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno == EINTR)
            continue;
        return false;
    }
}

void readAt(int fd, void* buf, size_t n, off_t at, const std::string& what) {
    if (::pread(fd, buf, n, at) != static_cast<ssize_t>(n))
        throw TableError(ErrorCode::NotATable, what + ": short header");
}

void writeAt(int fd, const void* buf, size_t n, off_t at, const std::string& what) {
    if (::pwrite(fd, buf, n, at) != static_cast<ssize_t>(n))
        throw TableError(ErrorCode::IoError, what + ": " + std::strerror(errno));
}

}  // namespace

void appendRaw(const std::filesystem::path& file, const std::vector<std::string>& records) {
    const std::string what = file.filename().string();
    Fd fd(::open(file.c_str(), O_RDWR | O_CLOEXEC));
    if (fd.get() < 0)
        throw TableError(errno == ENOENT ? ErrorCode::NotFound : ErrorCode::IoError,
                         what + ": " + std::strerror(errno));
    // A shared opening, as every engine handle holds one: refused while the
    // table is in exclusive use.
    if (!lockRange(fd.get(), F_RDLCK, table::Table::kLockBase, false))
        throw TableError(ErrorCode::HeldExclusively, what + ": in exclusive use");
    if (!lockRange(fd.get(), F_WRLCK, table::Table::kLockBase + 1, true))
        throw TableError(ErrorCode::Locked, what + ": header lock refused");

    unsigned char h[12];
    readAt(fd.get(), h, sizeof h, 0, what);
    std::uint32_t count = h[4] | (h[5] << 8) | (h[6] << 16) | (std::uint32_t{h[7]} << 24);
    const unsigned headerLength = h[8] | (h[9] << 8);
    const unsigned recordLength = h[10] | (h[11] << 8);
    // Every length is checked before the first write, so one bad record leaves the table
    // untouched.
    for (const std::string& r : records)
        if (r.size() != recordLength)
            throw TableError(ErrorCode::InvalidArgument,
                             what + ": a record of another length than the table's");

    for (const std::string& r : records) {
        // With a 97-byte header, 20-byte records and a count of 3, the record goes to 97 + 3 * 20
        // = 157 and its end mark to 177, where the next record overwrites it.
        const off_t at = static_cast<off_t>(headerLength) + off_t{count} * recordLength;
        std::string bytes = r;
        bytes += '\x1A';
        writeAt(fd.get(), bytes.data(), bytes.size(), at, what);
        ++count;
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        ::localtime_r(&now, &tm);
        // Written after the record it covers, so a failure before this point leaves the old count
        // standing. A count of 300 is stored as 44, 1, 0, 0.
        unsigned char upd[7] = {static_cast<unsigned char>(tm.tm_year),  // years since 1900
                                static_cast<unsigned char>(tm.tm_mon + 1),
                                static_cast<unsigned char>(tm.tm_mday),
                                static_cast<unsigned char>(count & 0xFF),
                                static_cast<unsigned char>((count >> 8) & 0xFF),
                                static_cast<unsigned char>((count >> 16) & 0xFF),
                                static_cast<unsigned char>((count >> 24) & 0xFF)};
        writeAt(fd.get(), upd, sizeof upd, 1, what);
    }
    // Closing the descriptor lets both locks go.
}

}  // namespace korvex::presale
