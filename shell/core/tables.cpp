#include "shell/core/tables.h"

#include <string>

namespace korvex::shell::tables {

using korvex::table::TableDef;
using korvex::table::fields::date;
using korvex::table::fields::logical;
using korvex::table::fields::number;
using korvex::table::fields::text;

const TableDef& tabla() {
    static const TableDef def{
        "TABLA",
        {
            text("TABCOD", 3),
            text("TABREN", 6),
            // The widest texts read are 30 (movement types) and the workplace,
            // which must compare byte for byte with CLIENTE.clitrab (40).
            text("TABDAT", 40),
        },
        {{"TAB1", "TABCOD+TABREN"}},
    };
    return def;
}

const TableDef& mappath() {
    static const TableDef def{
        "MAPPATH",
        {
            number("ITEM", 2),  // levels 1 and 2; two digits leave room for more
            text("UNIDAD", 2),
            text("PATH", 30),
        },
        {},
    };
    return def;
}

const TableDef& sysErr() {
    // The logger cuts its texts to these widths: the log must take every error,
    // so a message longer than a text field holds is the one value shortened.
    static const TableDef def{
        "SYS_ERR",
        {
            date("ERR_FEC"), text("ERR_HOR", 8),
            text("ERR_NRO", 10),                        // any 32-bit error number in digits
            text("ERR_MES", 254),                       // the longest text field a table holds
            text("ERR_LIN", 10), text("ERR_PRO", 100),  // program.form.procedure names
        },
        {},
    };
    return def;
}

const TableDef& vende() {
    static const TableDef def = [] {
        TableDef d{
            "VENDE",
            {
                text("VENCOD", 2),
                text("VENNOM", 25),
                // Maintained outside the system; 20 holds the passwords it writes.
                text("PASSW", 20),
            },
            {{"VEN1", "VENCOD"}},
        };
        for (int i = 1; i <= 25; ++i)
            d.fields.push_back(logical(("PROG" + std::to_string(i)).c_str()));
        return d;
    }();
    return def;
}

const TableDef& audi() {
    static const TableDef def{
        "AUDI",
        {
            text("AUDCOD", 2),   // a seller code, or "99" for the pre-sale cancel
            text("AUDPRO", 10),  // "CLI04", "ANULPREV"
            text("AUDHOR", 8), date("AUDFEC"), text("AUDIES", 1),
            number("AUDNRO", 8),  // a voucher number
        },
        {},
    };
    return def;
}

const TableDef& sto2000() {
    // Site settings of the drug price import; nothing in the system edits it.
    static const TableDef def{
        "STO2000",
        {
            number("RENGLO", 2),  // 1 to 6: the descriptive field the row is about
            text("PERMISO", 1),   // "S": the price file may overwrite it
        },
        {},
    };
    return def;
}

const TableDef& letras() {
    // Letters of the price file and what replaces them, one byte each.
    static const TableDef def{"LETRAS", {text("LETRA", 1), text("LETRA1", 1)}, {}};
    return def;
}

const std::vector<const TableDef*>& all() {
    static const std::vector<const TableDef*> defs{&tabla(), &mappath(), &sysErr(), &vende(),
                                                   &audi(),  &sto2000(), &letras()};
    return defs;
}

}  // namespace korvex::shell::tables
