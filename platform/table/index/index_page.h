#pragma once
// On-disk layout of an index file: the header page and the B+tree pages, and
// the checks that every page read from disk passes before it is used. Kept
// apart from IndexFile so that the fuzzer drives the decoding alone.
//
// All numbers are little-endian; checksums are CRC-32C. Page 0 is the header:
//   0  magic "KVXINDEX"        8  u32 version          12 u32 page size
//   16 u32 key length          20 u32 expression bytes 24 u32 root page
//   28 u32 height (1: root is a leaf)                  32 u32 page count
//   36 u32 first free page     40 u64 entries
//   48 u32 table records covered                       52 u32 in-change flag
//   56 u64 table stamp covered 64 u64 change counter
//   72 u32 CRC-32 of bytes 0..71 and 76..(96 + expression bytes)
//   76 u32 last page: the one page the change of this header wrote after it
//      (0: none, or a change of several pages under the in-change flag)
//   80 u64 table changes done: every change of the table's rows numbered up to
//      this one is in the index      88 u64 the changes done above it, one
//      bit each (bit 0: done + 1), for changes of writers that ran side by side
//   96 expression text (canonical form)
// Tree pages (1..page count - 1):
//   0  u32 CRC-32 of the page number and bytes 4..4095
//   4  u8 type (1 leaf, 2 internal, 3 free)   6 u16 entries
//   8  u32 next (leaf: right sibling; free: next free page)
//   12 u32 prev (leaf: left sibling)          16 u32 first child (internal)
//   20 u64 stamp: the change counter of the change that wrote the page
//   28 entries: leaf key + u32 record; internal key + u32 record + u32 child,
//      where child holds the entries at or above (key, record).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace korvex::table::index_page {

inline constexpr std::uint32_t kPageSize = 4096;
// 2: CRC-32C checksums; 3: page stamps; 4: the table changes done
inline constexpr std::uint32_t kVersion = 4;
inline constexpr char kMagic[8] = {'K', 'V', 'X', 'I', 'N', 'D', 'E', 'X'};
inline constexpr std::uint32_t kMaxExpression = 512;
inline constexpr std::uint32_t kExpressionAt = 96;
inline constexpr std::uint32_t kHeaderBytes = kExpressionAt + kMaxExpression;
inline constexpr std::uint32_t kMaxHeight = 32;
inline constexpr std::uint32_t kStampAt = 20;
inline constexpr std::uint32_t kEntriesAt = 28;

enum PageType : std::uint8_t { Leaf = 1, Internal = 2, Free = 3 };

inline std::uint32_t load32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
inline std::uint64_t load64(const std::uint8_t* p) {
    return std::uint64_t(load32(p)) | std::uint64_t(load32(p + 4)) << 32;
}
inline std::uint16_t load16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline void store32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void store64(std::uint8_t* p, std::uint64_t v) {
    store32(p, static_cast<std::uint32_t>(v));
    store32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
inline void store16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// CRC-32C; `crc` continues a checksum over data that came before.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);

struct Header {
    std::uint32_t keyLength = 0;
    std::uint32_t root = 1;
    std::uint32_t height = 1;
    std::uint32_t pageCount = 2;
    std::uint32_t freeHead = 0;
    std::uint64_t entries = 0;
    std::uint32_t coveredRecords = 0;
    std::uint32_t inChange = 0;
    std::uint64_t tableStamp = 0;
    std::uint64_t changeCounter = 0;
    std::uint32_t lastPage = 0;
    std::uint64_t changesDone = 0;
    std::uint64_t changesAbove = 0;
    std::string expression;
};

// Fills `out` from kHeaderBytes bytes; false, with the reason, when the bytes
// are not a header this version wrote whole (the in-change flag is reported
// by the caller, which knows whether a writer may hold it).
bool decodeHeader(const std::uint8_t* bytes, std::size_t size, Header& out, std::string& why);
void encodeHeader(const Header& h, std::uint8_t* bytes);  // kHeaderBytes bytes
// Recomputes the checksum of header bytes as they stand.
void sealHeader(std::uint8_t* bytes);

inline std::uint32_t leafEntrySize(std::uint32_t keyLength) {
    return keyLength + 4;
}
inline std::uint32_t internalEntrySize(std::uint32_t keyLength) {
    return keyLength + 8;
}
inline std::uint32_t leafCapacity(std::uint32_t keyLength) {
    return (kPageSize - kEntriesAt) / leafEntrySize(keyLength);
}
inline std::uint32_t internalCapacity(std::uint32_t keyLength) {
    return (kPageSize - kEntriesAt) / internalEntrySize(keyLength);
}

// Checks a tree page as read from page `pageNo`: checksum, type, entry count,
// links inside the file and entries in ascending (key, record) order.
bool checkPage(const std::uint8_t* page, std::uint32_t pageNo, std::uint32_t keyLength,
               std::uint32_t pageCount, std::string& why);
// Sets the checksum of a page about to be written as page `pageNo`.
void sealPage(std::uint8_t* page, std::uint32_t pageNo);

}  // namespace korvex::table::index_page
