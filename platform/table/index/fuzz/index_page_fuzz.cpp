// Feeds arbitrary bytes to the index reader as a whole index file: the header
// decoding, every page check, the tree walk, navigation and a few changes must
// end in a result or an IndexDamaged error, never in a crash or a hang.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/table/errors.h"
#include "platform/table/index/index_file.h"
#include "platform/table/index/index_page.h"
#include "platform/table/index/key_expr.h"

using namespace korvex::table;

namespace {

const KeyExpr& expr() {
    static const KeyExpr e = [] {
        std::vector<FieldLayout> fields = {{{"K", FieldType::Character, 8, 0}, 1}};
        return KeyExpr::compile("K", fields);
    }();
    return e;
}

const std::string& scratch() {
    static const std::string path = [] {
        std::atexit([] { std::remove(scratch().c_str()); });
        return "/tmp/korvex-index-fuzz-" + std::to_string(getpid()) + ".kix";
    }();
    return path;
}

void tryFile(const std::string& bytes);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The pure page checks, for every page and a few key lengths.
    std::string why;
    for (std::size_t at = index_page::kPageSize; at + index_page::kPageSize <= size;
         at += index_page::kPageSize)
        for (std::uint32_t kl : {1u, 8u, 240u})
            index_page::checkPage(data + at, static_cast<std::uint32_t>(at / index_page::kPageSize),
                                  kl, 64, why);
    index_page::Header h;
    index_page::decodeHeader(data, size, h, why);

    // Once as given, once with every checksum made right, so that the checks
    // behind the checksums (counts, links, order, tree shape) are reached too.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    tryFile(bytes);
    auto* b = reinterpret_cast<std::uint8_t*>(bytes.data());
    if (size >= index_page::kHeaderBytes)
        index_page::sealHeader(b);
    for (std::size_t at = index_page::kPageSize; at + index_page::kPageSize <= size;
         at += index_page::kPageSize)
        index_page::sealPage(b + at, static_cast<std::uint32_t>(at / index_page::kPageSize));
    tryFile(bytes);
    return 0;
}

namespace {

void tryFile(const std::string& bytes) {
    FILE* out = std::fopen(scratch().c_str(), "wb");
    if (!out)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    try {
        auto f = IndexFile::open(scratch(), expr());
        try {
            f.verify();
        } catch (const TableError&) {
        }
        int steps = 0;
        for (bool ok = f.first(); ok && steps < 2000; ok = f.next())
            ++steps;
        steps = 0;
        for (bool ok = f.last(); ok && steps < 2000; ok = f.prev())
            ++steps;
        f.seek("1");
        f.seek(std::string(9, 'z'));
        f.insert("00000042", 42);
        f.remove("00000042", 42);
        f.next();
    } catch (const TableError& e) {
        if (e.code() != ErrorCode::IndexDamaged && e.code() != ErrorCode::IoError)
            __builtin_trap();
    }
}

}  // namespace
