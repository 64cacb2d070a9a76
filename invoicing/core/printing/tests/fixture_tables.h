#pragma once
// Helpers over the fixture site's voucher tables for the tests that print
// or show real pre-sales: the bytes of the five voucher tables and tmpdia
// (to tell that nothing was written), and the identity a header holds now.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "invoicing/core/tables.h"
#include "invoicing/core/voucher_rows.h"
#include "platform/table/table.h"

namespace korvex::invoicing::printing::testing {

inline std::map<std::string, std::string> voucherBytes(const VoucherFolder& folder) {
    std::map<std::string, std::string> out;
    for (const char* name : {"DIARIO", "MOVIM", "CTACLI", "VTAMUT", "VENTAR", "TMPDIA"}) {
        std::ifstream in(folder.file(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        out[name] = s.str();
    }
    return out;
}

// The identity of every row of `table` (type, point and number fields
// given) that holds the number `n` (and the point `onPoint`, when given), as
// "TT PPPP N" texts.
inline std::vector<std::string> identities(const VoucherFolder& folder, const char* table,
                                           const char* type, const char* point, const char* number,
                                           std::int64_t n, std::string_view onPoint = {}) {
    table::Table t = table::Table::open(folder.file(table));
    std::vector<std::string> out;
    t.scan([&](std::uint32_t, const table::Record& r) {
        if (r.getDecimal(number).toInt64() == n &&
            (onPoint.empty() || r.getString(point) == onPoint))
            out.push_back(r.getString(type) + " " + r.getString(point) + " " + std::to_string(n));
        return true;
    });
    return out;
}

inline int tmpdiaRows(const VoucherFolder& folder, std::int64_t number) {
    table::Table t = table::Table::open(folder.file("TMPDIA"));
    int n = 0;
    t.scan([&](std::uint32_t, const table::Record& r) {
        n += r.getDecimal("NUMERO").toInt64() == number;
        return true;
    });
    return n;
}

}  // namespace korvex::invoicing::printing::testing
