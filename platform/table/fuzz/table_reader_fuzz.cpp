// Opens arbitrary bytes as a table (and a memo file) and reads everything in
// it: every outcome must be a value or a TableError, never a crash.
// Input: two bytes (little-endian) giving the table part's length, the table
// file, then the memo file (absent when nothing is left).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/table/table.h"

using namespace korvex::table;

namespace {

// The run's scratch folder goes with the run: the table, memo and index
// files it writes are removed when the process exits.
struct Scratch {
    std::filesystem::path dir;
    Scratch() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "korvex-table-fuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            abort();
        dir = tmpl;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

std::filesystem::path folder() {
    static Scratch scratch;
    return scratch.dir;
}

void put(const std::filesystem::path& p, const uint8_t* data, size_t n) {
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!f)
        abort();
    if (n)
        std::fwrite(data, 1, n, f);
    std::fclose(f);
}

void readAll(Table& t) {
    t.setShowDeleted(true);
    int rows = 0;
    for (bool ok = t.first(); ok && rows < 200; ok = t.next(), ++rows) {
        for (int f = 0; f < static_cast<int>(t.fields().size()); ++f) {
            try {
                (void)t.get(f);
                (void)t.getString(f);
            } catch (const TableError&) {
            }
        }
    }
    t.scan([&](std::uint32_t, const Record& r) {
        for (int f = 0; f < static_cast<int>(r.fields().size()); ++f) {
            try {
                (void)r.get(f);
            } catch (const TableError&) {
            }
        }
        return ++rows < 400;
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    size_t tableLength = data[0] | (size_t{data[1]} << 8);
    data += 2;
    size -= 2;
    if (tableLength > size)
        tableLength = size;
    const auto table = folder() / "t.dbf";
    const auto memo = folder() / "t.fpt";
    put(table, data, tableLength);
    if (size > tableLength)
        put(memo, data + tableLength, size - tableLength);
    else
        std::filesystem::remove(memo);
    try {
        Table t = Table::open(table);
        readAll(t);
        // Writes over what was read: appends and memo writes into a damaged file.
        t.append();
        for (int f = 0; f < static_cast<int>(t.fields().size()); ++f) {
            try {
                if (t.fields()[f].def.type == FieldType::Memo)
                    t.setMemo(f, "memo text");
                else
                    t.setString(f, "1");
            } catch (const TableError&) {
            }
        }
        readAll(t);
    } catch (const TableError&) {
    }
    return 0;
}
