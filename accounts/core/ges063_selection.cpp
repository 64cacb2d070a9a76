/*
 * Builds a sales book by grouping voucher headers on date and point in one scan, then writing one
 * row per group in key order. A type code picks which voucher types count, and a fixed schema sets
 * the columns, whose order must match the values written. A separate lookup reads a tax rate from
 * the start of a code table's text.
 */
#include "accounts/core/ges063_selection.h"

#include <cctype>
#include <map>
#include <stdexcept>
#include <utility>

#include "platform/table/table_def.h"

namespace korvex::accounts {

using table::Decimal;

Ges063Type ges063Type(std::string_view code) {
    // The length test keeps an empty code from reaching code[0]; an empty or longer code falls
    // through to the throw, as does an unlisted character.
    if (code.size() == 1) {
        switch (code[0]) {
            case 'F':
                return Ges063Type::Fiscal;
            case 'T':
                return Ges063Type::Todo;
            case '0':
                return Ges063Type::EstadoX0;
            case 'I':
                return Ges063Type::EstadoXI;
        }
    }
    throw std::invalid_argument("frm_ges063: no voucher type of code '" + std::string(code) + "'");
}

const table::Schema& ldiarioSchema() {
    using table::fields::date;
    using table::fields::number;
    using table::fields::text;
    static const table::Schema schema{
        date("DIAFEC"),           text("DIAPTEM", 4),      number("DIANROMN", 8),
        number("DIANROMX", 8),    number("DIAGRA", 12, 2), number("DIAIVA1", 12, 2),
        number("DIAIVA2", 12, 2), number("DIAEXE", 12, 2),
    };
    return schema;
}

namespace {

bool takes(Ges063Type type, std::string_view diatip) {
    switch (type) {
        case Ges063Type::Fiscal:
            return diatip == "04";
        case Ges063Type::Todo:
            return true;
        case Ges063Type::EstadoX0:
            return diatip == "0X";
        case Ges063Type::EstadoXI:
            return diatip == "0I";
    }
    return false;
}

// Running figures of one date and point. lowest and highest mean nothing until any is true, which
// the first voucher sets.
struct Group {
    Decimal lowest, highest;
    Decimal gra{0, 2}, iva1{0, 2}, iva2{0, 2}, exe{0, 2};
    bool any = false;
};

}  // namespace

table::Result selectGes063(table::Table& diario, const Ges063Inputs& in) {
    // Keyed by the stored date and point bytes, which order as the book does.
    std::map<std::pair<std::string, std::string>, Group> groups;
    const int fec = diario.fieldIndex("DIAFEC"), tip = diario.fieldIndex("DIATIP"),
              ptem = diario.fieldIndex("DIAPTEM"), nro = diario.fieldIndex("DIANRO"),
              gra = diario.fieldIndex("DIATGRA"), iva1 = diario.fieldIndex("DIATIVA1"),
              iva2 = diario.fieldIndex("DIATIVA2"), exe = diario.fieldIndex("DIATEXE");
    diario.scan([&](std::uint32_t, const table::Record& r) {
        const std::string day = r.getDate(fec);
        // Blank dates are dropped explicitly, whatever the period would answer for them. Returning
        // true moves the scan on to the next row.
        if (day.empty() || !in.saleDates.holds(day) || !takes(in.type, r.raw(tip))) {
            return true;
        }
        // Creates the group, with zero sums, the first time its date and point appear.
        Group& g = groups[{day, std::string(r.raw(ptem))}];
        const Decimal number = r.getDecimal(nro);
        // Vouchers 120, 118 and 125 leave lowest 118 and highest 125; the any test lets the first
        // voucher set both.
        if (!g.any || number < g.lowest) {
            g.lowest = number;
        }
        if (!g.any || number > g.highest) {
            g.highest = number;
        }
        g.any = true;
        g.gra += r.getDecimal(gra);
        g.iva1 += r.getDecimal(iva1);
        g.iva2 += r.getDecimal(iva2);
        g.exe += r.getDecimal(exe);
        return true;
    });
    table::Result out(ldiarioSchema());
    out.reserve(groups.size());
    // The map iterates in key order, so no sort is needed afterwards.
    for (const auto& [key, g] : groups) {
        out.addRow({table::Value::date(key.first), table::Value::text(key.second),
                    table::Value::number(g.lowest), table::Value::number(g.highest),
                    table::Value::number(g.gra), table::Value::number(g.iva1),
                    table::Value::number(g.iva2), table::Value::number(g.exe)});
    }
    return out;
}

std::optional<Decimal> vatRate(shell::CodeTable& tabla, std::string_view code) {
    std::optional<std::string> text = tabla.lookup("IVA" + std::string(code));
    if (!text) {
        return std::nullopt;
    }
    // The number the text starts with: blanks, a sign, digits, a point and
    // decimals; what follows is not read.
    std::string_view s = table::trim(*text);
    // end marks the accepted prefix: "21.00 %" stops at 5 and gives 21.00, while "21,5" stops at
    // the comma and gives 21.
    std::size_t end = 0;
    if (end < s.size() && (s[end] == '-' || s[end] == '+')) {
        ++end;
    }
    bool digits = false, point = false;
    for (; end < s.size(); ++end) {
        if (std::isdigit(static_cast<unsigned char>(s[end]))) {
            digits = true;
        } else if (s[end] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // A lone sign or point has no digits and gives zero; nullopt is kept for a missing row.
    if (!digits) {
        return Decimal(0, 2);
    }
    // A prefix that parse refuses also gives zero.
    std::optional<Decimal> rate = Decimal::parse(s.substr(0, end));
    return rate ? *rate : Decimal(0, 2);
}

}  // namespace korvex::accounts
