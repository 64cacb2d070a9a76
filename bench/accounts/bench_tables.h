#pragma once
// What both parts of bench_accounts set their tables up with.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/table/table.h"
#include "platform/table/table_def.h"

namespace korvex::bench {

using Clock = std::chrono::steady_clock;

inline double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A table of `def` written row by row without its indexes, which the first
// opening with the definition then builds at once.
template <typename Fill>
void write(const std::filesystem::path& file, const table::TableDef& def, Fill fill) {
    table::Table::create(file, def.fields);
    {
        table::Table t = table::Table::open(file);
        table::Record r = t.blankRecord();
        if (!t.lockFile()) {
            std::fprintf(stderr, "%s: no file lock\n", def.name.c_str());
            std::exit(1);
        }
        fill(t, r);
        t.unlockFile();
    }
    table::Table::open(file, def);
}

}  // namespace korvex::bench
