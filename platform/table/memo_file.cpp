/*
 * Stores memo texts in a file of fixed-size blocks, with numbers kept high byte first. A block
 * number times the block size gives a memo's byte offset, where an 8-byte head (a word written as
 * 1, then the text length) precedes the text. The block size comes from the file header when the
 * object is opened, and the other methods compute with it. Reads and overwrites check the pointer
 * and stored length against the current file size before touching the text; appends take their
 * position from that size. The positioned I/O helpers leave the descriptor's file offset alone.
 */
#include "platform/table/memo_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/table/errors.h"
#include "platform/table/index/index_file.h"

namespace korvex::table::detail {
namespace {

std::uint32_t getBE32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

void putBE32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

[[noreturn]] void damaged(const std::filesystem::path& p, const std::string& what) {
    throw TableError(ErrorCode::MemoDamaged, p.filename().string() + ": " + what);
}

// Rounds up to whole blocks: with 64-byte blocks, 72 bytes give (72 + 63) / 64 = 2, and 0 bytes
// give 0. blockSize must not be 0, which the constructor ensures.
std::uint32_t blocksFor(std::uint64_t bytes, std::uint32_t blockSize) {
    return static_cast<std::uint32_t>((bytes + blockSize - 1) / blockSize);
}

}  // namespace

std::size_t preadSome(int fd, void* buf, std::size_t n, std::uint64_t offset,
                      const std::string& what) {
    std::size_t done = 0;
    auto* p = static_cast<char*>(buf);
    while (done < n) {
        ssize_t r = ::pread(fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            // A signal interrupted the call before it moved any bytes, so the same range is tried
            // again.
            if (errno == EINTR)
                continue;
            throw systemError(what);
        }
        // End of file is no error here; the caller learns of it from a count below n.
        if (r == 0)
            break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

void preadAll(int fd, void* buf, std::size_t n, std::uint64_t offset, const std::string& what) {
    // A short read is thrown as NotATable, while a failing pread leaves preadSome through
    // systemError.
    if (preadSome(fd, buf, n, offset, what) != n)
        throw TableError(ErrorCode::NotATable, what + ": the file is shorter than its header says");
}

void pwriteAll(int fd, const void* buf, std::size_t n, std::uint64_t offset,
               const std::string& what) {
    std::size_t done = 0;
    const auto* p = static_cast<const char*>(buf);
    while (done < n) {
        ssize_t r = ::pwrite(fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            throw systemError(what);
        }
        // A write may take only part of the bytes; the next round goes on behind them.
        done += static_cast<std::size_t>(r);
    }
}

MemoFile::MemoFile(const std::filesystem::path& path, bool readOnly) : path_(path) {
    fd_ = openWithoutAccessTimes(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd_ < 0)
        damaged(path, std::string("memo file cannot be opened: ") + std::strerror(errno));
    unsigned char h[8];
    // The destructor doesn't run when a constructor throws, so the descriptor is closed by hand on
    // this and the next failure.
    if (preadSome(fd_, h, sizeof h, 0, path.string()) != sizeof h) {
        ::close(fd_);
        damaged(path, "memo file too short");
    }
    blockSize_ = (std::uint32_t{h[6]} << 8) | h[7];
    // Every offset and block count multiplies or divides by this value, so 0 would end in a
    // division by zero in blocksFor.
    if (blockSize_ == 0) {
        ::close(fd_);
        damaged(path, "memo block size is 0");
    }
}

MemoFile::~MemoFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

void MemoFile::create(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw systemError(path.string());
    unsigned char h[kHeaderSize] = {};
    // The next free block: 512 / 64 = 8, the first one behind the header.
    putBE32(h, kHeaderSize / kDefaultBlockSize);
    h[6] = 0;
    // The block size is a two-byte number with its high byte in h[6]; the default of 64 fits in
    // the low byte.
    h[7] = static_cast<unsigned char>(kDefaultBlockSize);
    try {
        pwriteAll(fd, h, sizeof h, 0, path.string());
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

std::uint64_t MemoFile::size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        throw systemError(path_.string());
    return static_cast<std::uint64_t>(st.st_size);
}

std::string MemoFile::read(std::uint32_t block) const {
    // Widened before multiplying, since a 32-bit product would wrap for high block numbers. Block
    // 10 of 64 bytes starts at 640; blocks 0 to 7 lie in the header and are refused below.
    const std::uint64_t offset = std::uint64_t{block} * blockSize_;
    const std::uint64_t fileSize = size();
    if (offset < kHeaderSize)
        damaged(path_, "memo pointer " + std::to_string(block) + " into the header");
    if (offset + 8 > fileSize)
        damaged(path_, "memo pointer " + std::to_string(block) + " past the end of the memo file");
    unsigned char h[8];
    preadAll(fd_, h, sizeof h, offset, path_.string());
    const std::uint32_t length = getBE32(h + 4);
    // Tested before the string is made, so a damaged length can't ask for more memory than the
    // file has bytes.
    if (offset + 8 + length > fileSize)
        damaged(path_, "memo at block " + std::to_string(block) + " runs past the end of the file");
    std::string text(length, '\0');
    if (length)
        preadAll(fd_, text.data(), length, offset + 8, path_.string());
    return text;
}

bool MemoFile::writeInPlace(std::uint32_t block, std::string_view text) {
    // Block 0 is the header and never a memo, so the file needn't be looked at.
    if (block == 0)
        return false;
    const std::uint64_t offset = std::uint64_t{block} * blockSize_;
    const std::uint64_t fileSize = size();
    if (offset < kHeaderSize || offset + 8 > fileSize)
        return false;
    unsigned char h[8];
    preadAll(fd_, h, sizeof h, offset, path_.string());
    const std::uint32_t oldLength = getBE32(h + 4);
    if (offset + 8 + oldLength > fileSize)
        return false;
    // Room is judged by the current length, not by what was first allocated. A 100-byte memo takes
    // 2 blocks of 64 and accepts up to 120 bytes; once shortened to 10 bytes it counts as 1 block
    // and accepts only 56.
    if (blocksFor(8 + std::uint64_t{text.size()}, blockSize_) >
        blocksFor(8 + std::uint64_t{oldLength}, blockSize_))
        return false;
    // Text first, then the length: a reader between the two sees the old
    // length over bytes of the same allocation, never past it.
    if (!text.empty())
        pwriteAll(fd_, text.data(), text.size(), offset + 8, path_.string());
    putBE32(h, 1);
    putBE32(h + 4, static_cast<std::uint32_t>(text.size()));
    pwriteAll(fd_, h, sizeof h, offset, path_.string());
    return true;
}

std::uint32_t MemoFile::append(std::string_view text) {
    if (text.size() > 0x7FFFFFFF)
        throw TableError(ErrorCode::ValueDoesNotFit, "memo too long");
    // New blocks go at the end of the file as it is. The header's next-free
    // pointer should say the same; when it is damaged, trusting it would either
    // overwrite memos (behind the end) or grow a huge sparse file (far past it).
    unsigned char head[4];
    // Starts at the first block boundary at or behind the end, and never inside the header. A
    // 600-byte file with 64-byte blocks gives block 10, at offset 640.
    std::uint64_t next =
        std::max<std::uint64_t>(blocksFor(kHeaderSize, blockSize_), blocksFor(size(), blockSize_));
    const std::uint32_t blocks = blocksFor(8 + std::uint64_t{text.size()}, blockSize_);
    // Block numbers are stored in 32 bits; the sum is made in 64 bits so that it can't wrap before
    // this test.
    if (next + blocks > 0xFFFFFFFFull)
        throw TableError(ErrorCode::MemoDamaged, "memo file full");
    // Zero-filled to whole blocks, so the file again ends on a block boundary after the write.
    std::vector<unsigned char> buf(std::size_t{blocks} * blockSize_, 0);
    putBE32(buf.data(), 1);
    putBE32(buf.data() + 4, static_cast<std::uint32_t>(text.size()));
    if (!text.empty())
        std::memcpy(buf.data() + 8, text.data(), text.size());
    pwriteAll(fd_, buf.data(), buf.size(), next * blockSize_, path_.string());
    // Written after the memo itself. In the example above, a 100-byte text takes 2 blocks, so the
    // header gets 12 and the caller 10. Only the first four bytes change, which leaves the block
    // size as it was.
    putBE32(head, static_cast<std::uint32_t>(next + blocks));
    pwriteAll(fd_, head, sizeof head, 0, path_.string());
    return static_cast<std::uint32_t>(next);
}

void MemoFile::reset() {
    unsigned char head[4];
    putBE32(head, blocksFor(kHeaderSize, blockSize_));
    pwriteAll(fd_, head, sizeof head, 0, path_.string());
    // Keeps the whole blocks that cover the header. With 64-byte blocks that is 512 bytes; with
    // 100-byte blocks it is 6 blocks, 600 bytes, matching the next free block just written.
    if (::ftruncate(fd_, static_cast<off_t>(std::max<std::uint64_t>(
                             kHeaderSize,
                             std::uint64_t{blocksFor(kHeaderSize, blockSize_)} * blockSize_))) != 0)
        throw systemError(path_.string());
}

}  // namespace korvex::table::detail
