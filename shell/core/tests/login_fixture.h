#pragma once
// Sellers of the login tests, in VENDE at the legacy data folder.
#include <initializer_list>
#include <string_view>

#include "platform/table/table.h"
#include "shell/core/tables.h"
#include "shell/core/tests/site_fixture.h"

namespace korvex::shell::testing {

inline constexpr std::string_view kVendePath = "\\oldsys\\prg\\dbf\\vende";

inline void addSeller(table::Table& vende, std::string_view code, std::string_view name,
                      std::string_view passw, std::initializer_list<int> rights) {
    table::Record r = vende.blankRecord();
    r.setString("VENCOD", code);
    r.setString("VENNOM", name);
    r.setString("PASSW", passw);
    for (int i : rights)
        r.setBool("PROG" + std::to_string(i), true);
    vende.append(r);
}

// "1 " (password with blanks at the end, rights 1, 14, 22 and 23), "12"
// (rights 3 and 12), "34" (right 1), "A " (blank password, right 2).
inline void addSellers(SiteFixture& site) {
    site.create(kVendePath, tables::vende());
    table::Table t = table::Table::open(site.file(kVendePath), tables::vende());
    addSeller(t, "1", "Uno", "abc   ", {1, 14, 22, 23});
    addSeller(t, "12", "Doce", "Secreto", {3, 12});
    addSeller(t, "34", "Treinta y cuatro", "x", {1});
    addSeller(t, "A", "Blanco", "", {2});
}

}  // namespace korvex::shell::testing
