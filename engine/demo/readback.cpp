// demo_readback: what the demo prints after the engine ran: every voucher
// header of a site's data folder with its identity and how many of its lines
// carry the same identity, then the error log. Not shipped.
//
//   demo_readback <root> <data folder, Windows-style>
#include <cstdio>
#include <map>
#include <string>

#include "invoicing/core/tables.h"
#include "platform/os/paths.h"
#include "platform/table/table.h"
#include "platform/table/value.h"

using korvex::table::Table;
using korvex::table::trimRight;

// Counts the MOVIM lines per voucher in one pass, then looks each DIARIO header up in those
// counts. Returns 2 for wrong arguments, 1 after an exception and 0 otherwise. The tables are
// opened one after another, so an error on SYS_ERR comes when the vouchers are already printed.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: demo_readback <root> <data folder>\n");
        return 2;
    }
    try {
        korvex::os::PathMapper mapper(argv[1]);
        std::string folder = argv[2];
        // Table names are simply appended, so the folder must end in a backslash; the empty test
        // comes first because back() needs at least one character.
        if (folder.empty() || folder.back() != '\\')
            folder += '\\';
        auto file = [&](const char* name) { return mapper.mapFile(folder + name, ".dbf"); };

        std::map<std::string, int> lines;
        Table movim = Table::open(file("MOVIM"));
        // Type 04, point B003 and number 42 count under "04B00342". The header loop must build its
        // key in the same way, or its counts would read 0.
        for (bool on = movim.first(); on; on = movim.next())
            ++lines[movim.getString("MOVTIP") + movim.getString("MOVPTEM") +
                    std::to_string(movim.getDecimal("MOVNRO").toInt64())];

        Table diario = Table::open(file("DIARIO"));
        std::printf("%-10s %-4s %-4s %8s %5s\n", "fecha", "tipo", "pto", "numero", "items");
        for (bool on = diario.first(); on; on = diario.next()) {
            std::string type = diario.getString("DIATIP"), point = diario.getString("DIAPTEM");
            std::int64_t number = diario.getDecimal("DIANRO").toInt64();
            // A header without lines is missing from the map; the [] lookup then adds it with 0,
            // which is what gets printed.
            std::printf("%-10s %-4s %-4s %8lld %5d\n", diario.getDate("DIAFEC").c_str(),
                        type.c_str(), point.c_str(), static_cast<long long>(number),
                        lines[type + point + std::to_string(number)]);
        }

        Table log = Table::open(file("SYS_ERR"));
        for (bool on = log.first(); on; on = log.next())
            std::printf("SYS_ERR %s %s %s: %s\n", log.getDate("ERR_FEC").c_str(),
                        std::string(trimRight(log.getString("ERR_HOR"))).c_str(),
                        std::string(trimRight(log.getString("ERR_PRO"))).c_str(),
                        std::string(trimRight(log.getString("ERR_MES"))).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "demo_readback: %s\n", e.what());
        return 1;
    }
    return 0;
}
