/*
 * Turns the index header and the tree's pages into checksummed bytes and back, and refuses bytes
 * that don't hold together. Header and pages each keep a checksum inside themselves that skips its
 * own four bytes, so sealing comes after the last edit of the other bytes. Decoding checks in an
 * order that lets no length or count read from the file steer a read before it is bounded. A
 * refusal returns false with the reason in `why`; nothing here throws an error of its own or
 * touches a file.
 */
#include "platform/table/index/index_page.h"

#include <algorithm>
#include <array>

namespace korvex::table::index_page {

namespace {

// CRC-32C (Castagnoli): a checksum is computed for every page read from disk
// and every page and header written, and x86-64 computes this polynomial in
// one instruction per 8 bytes, several times faster than any table. Machines
// without the instruction use slicing-by-8 tables of the same polynomial.
constexpr std::uint32_t kPolynomial = 0x82F63B78u;

struct CrcTables {
    std::array<std::array<std::uint32_t, 256>, 8> t{};
    CrcTables() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            // Eight shifts push one byte through the polynomial, low bit first. For i = 128, seven
            // shifts leave 1 and the eighth gives kPolynomial itself, so t[0][128] is 0x82F63B78.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? kPolynomial ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        // t[s][i] is the checksum state of byte i followed by s zero bytes. t[0] must be complete
        // first, since any of its entries may be looked up here.
        for (std::uint32_t i = 0; i < 256; ++i)
            for (int s = 1; s < 8; ++s)
                t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};

// Built on the first call; the language makes the initialization of a local static safe between
// threads.
const CrcTables& tables() {
    static const CrcTables tabs;
    return tabs;
}

// Takes and returns the raw state; crc32 does the inversions at both ends.
std::uint32_t crcTables(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
    const auto& t = tables().t;
    while (size >= 8) {
        std::uint32_t a = load32(data) ^ crc;
        std::uint32_t b = load32(data + 4);
        // The first of the eight bytes has seven more after it, so it goes through t[7], and the
        // last through t[0]. The old state is folded into the first four bytes only, as it is 32
        // bits wide.
        crc = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^
              t[3][b & 0xFF] ^ t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
        data += 8;
        size -= 8;
    }
    while (size--)
        crc = t[0][(crc ^ *data++) & 0xFF] ^ (crc >> 8);
    return crc;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Must give the same value as crcTables for every input, or an index written on one machine would
// fail its checks on another. Call it only after haveCrcInstruction() returned true: on a
// processor without SSE4.2 the instruction traps.
__attribute__((target("sse4.2"))) std::uint32_t crcInstruction(const std::uint8_t* data,
                                                               std::size_t size,
                                                               std::uint32_t crc) {
    std::uint64_t c = crc;
    while (size >= 8) {
        std::uint64_t word;
        // memcpy because data need not be aligned to 8 bytes.
        std::memcpy(&word, data, 8);
        c = __builtin_ia32_crc32di(c, word);
        data += 8;
        size -= 8;
    }
    auto c32 = static_cast<std::uint32_t>(c);
    while (size--)
        c32 = __builtin_ia32_crc32qi(c32, *data++);
    return c32;
}

bool haveCrcInstruction() {
    static const bool have = __builtin_cpu_supports("sse4.2");
    return have;
}
#else
std::uint32_t crcInstruction(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
    return crcTables(data, size, crc);
}

bool haveCrcInstruction() {
    return false;
}
#endif

}  // namespace

// Passing an earlier result as crc continues it: the inversion here undoes the one at the end of
// that call, so two runs checksum like one joined run.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
    crc = ~crc;
    crc = haveCrcInstruction() ? crcInstruction(data, size, crc) : crcTables(data, size, crc);
    return ~crc;
}

namespace {

// Covers bytes 0 to 71, then from 76 to the end of the expression, leaving out the checksum at 72.
// The caller must have bounded exprLength, as it sets how far this reads.
std::uint32_t headerCrc(const std::uint8_t* b, std::uint32_t exprLength) {
    std::uint32_t crc = crc32(b, 72);
    return crc32(b + 76, kExpressionAt - 76 + exprLength, crc);
}

}  // namespace

bool decodeHeader(const std::uint8_t* b, std::size_t size, Header& h, std::string& why) {
    if (size < kHeaderBytes) {
        why = "header is short";
        return false;
    }
    if (std::memcmp(b, kMagic, sizeof kMagic) != 0) {
        why = "not an index file";
        return false;
    }
    if (load32(b + 8) != kVersion || load32(b + 12) != kPageSize) {
        why = "index file of another version";
        return false;
    }
    // Bounded before the checksum is verified, because the checksum's own range depends on it.
    std::uint32_t exprLength = load32(b + 20);
    if (exprLength > kMaxExpression) {
        why = "key expression too long";
        return false;
    }
    if (load32(b + 72) != headerCrc(b, exprLength)) {
        why = "header checksum does not match";
        return false;
    }
    // From here on h is overwritten, even when the range checks below then return false.
    h.keyLength = load32(b + 16);
    h.root = load32(b + 24);
    h.height = load32(b + 28);
    h.pageCount = load32(b + 32);
    h.freeHead = load32(b + 36);
    h.entries = load64(b + 40);
    h.coveredRecords = load32(b + 48);
    h.inChange = load32(b + 52);
    h.tableStamp = load64(b + 56);
    h.changeCounter = load64(b + 64);
    h.lastPage = load32(b + 76);
    h.changesDone = load64(b + 80);
    h.changesAbove = load64(b + 88);
    h.expression.assign(reinterpret_cast<const char*>(b + kExpressionAt), exprLength);
    if (h.keyLength < 1 || h.keyLength > 240) {
        why = "bad key length";
        return false;
    }
    // The root may not be page 0, so a file has at least two pages. freeHead and lastPage may be
    // 0. An inChange that is set is not refused here; it is only handed on in h.
    if (h.pageCount < 2 || h.root < 1 || h.root >= h.pageCount || h.freeHead >= h.pageCount ||
        h.height < 1 || h.height > kMaxHeight || h.lastPage >= h.pageCount) {
        why = "bad tree shape in header";
        return false;
    }
    return true;
}

// For header bytes edited in place. The length is clamped so that a bad one cannot carry the
// checksum past the longest expression.
void sealHeader(std::uint8_t* b) {
    std::uint32_t exprLength = std::min(load32(b + 20), kMaxExpression);
    store32(b + 72, headerCrc(b, exprLength));
}

void encodeHeader(const Header& h, std::uint8_t* b) {
    // Zeroed first so that bytes belonging to no field have a fixed value; some of them may fall
    // under the checksum.
    std::memset(b, 0, kHeaderBytes);
    std::memcpy(b, kMagic, sizeof kMagic);
    auto exprLength =
        static_cast<std::uint32_t>(std::min<std::size_t>(h.expression.size(), kMaxExpression));
    store32(b + 8, kVersion);
    store32(b + 12, kPageSize);
    store32(b + 16, h.keyLength);
    store32(b + 20, exprLength);
    store32(b + 24, h.root);
    store32(b + 28, h.height);
    store32(b + 32, h.pageCount);
    store32(b + 36, h.freeHead);
    store64(b + 40, h.entries);
    store32(b + 48, h.coveredRecords);
    store32(b + 52, h.inChange);
    store64(b + 56, h.tableStamp);
    store64(b + 64, h.changeCounter);
    store32(b + 76, h.lastPage);
    store64(b + 80, h.changesDone);
    store64(b + 88, h.changesAbove);
    std::memcpy(b + kExpressionAt, h.expression.data(), exprLength);
    // Last, since it covers the fields stored above.
    store32(b + 72, headerCrc(b, exprLength));
}

namespace {

std::uint32_t pageCrc(const std::uint8_t* page, std::uint32_t pageNo) {
    std::uint8_t no[4];
    store32(no, pageNo);
    // The page number is part of the checksum, so a page written at the wrong
    // place is caught as well as a torn or garbage one.
    return crc32(page + 4, kPageSize - 4, crc32(no, 4));
}

// Serves leaf and internal entries alike, as both begin with the key and then the record number.
// The number is compared as an integer, not by memcmp or subtraction: an unsigned difference such
// as 1 - 2 would wrap to a large value.
int compareEntries(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t keyLength) {
    int c = std::memcmp(a, b, keyLength);
    if (c != 0)
        return c;
    std::uint32_t ra = load32(a + keyLength), rb = load32(b + keyLength);
    return ra < rb ? -1 : ra > rb ? 1 : 0;
}

}  // namespace

// pageNo must be the page's place in the file, or checkPage will refuse it there.
void sealPage(std::uint8_t* page, std::uint32_t pageNo) {
    store32(page, pageCrc(page, pageNo));
}

// Judges one page by itself; order and links between pages are not compared. Link value 0 passes
// for next and prev.
bool checkPage(const std::uint8_t* p, std::uint32_t pageNo, std::uint32_t keyLength,
               std::uint32_t pageCount, std::string& why) {
    auto bad = [&](const char* reason) {
        why = "page " + std::to_string(pageNo) + ": " + reason;
        return false;
    };
    if (load32(p) != pageCrc(p, pageNo))
        return bad("checksum does not match");
    std::uint8_t type = p[4];
    std::uint32_t count = load16(p + 6);
    std::uint32_t next = load32(p + 8), prev = load32(p + 12), child0 = load32(p + 16);
    if (next >= pageCount || prev >= pageCount)
        return bad("link outside the file");
    if (type == Free)
        return true;
    if (type == Leaf) {
        // Bounds the loop below to entries that fit in the page.
        if (count > leafCapacity(keyLength))
            return bad("too many entries");
        std::uint32_t es = leafEntrySize(keyLength);
        for (std::uint32_t i = 1; i < count; ++i) {
            const std::uint8_t* e = p + kEntriesAt + i * es;
            // Equal entries are refused too: one key with records 7 and 9 passes, with 7 and 7 it
            // does not.
            if (compareEntries(e - es, e, keyLength) >= 0)
                return bad("entries out of order");
        }
        return true;
    }
    if (type == Internal) {
        if (count > internalCapacity(keyLength))
            return bad("too many entries");
        // An internal page has one child more than it has entries: child0, then one after each
        // separator. A count of 0 therefore still needs a valid child0.
        if (child0 == 0 || child0 >= pageCount)
            return bad("child outside the file");
        std::uint32_t es = internalEntrySize(keyLength);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* e = p + kEntriesAt + i * es;
            // The child follows the key and the 4-byte record number: with 10-byte keys, at offset
            // 14 of the entry.
            std::uint32_t child = load32(e + keyLength + 4);
            if (child == 0 || child >= pageCount)
                return bad("child outside the file");
            if (i > 0 && compareEntries(e - es, e, keyLength) >= 0)
                return bad("separators out of order");
        }
        return true;
    }
    return bad("unknown page type");
}

}  // namespace korvex::table::index_page
