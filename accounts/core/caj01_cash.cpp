/*
 * Builds the figures of one cash: the matching voucher headers are kept as a result and their
 * bucket columns summed, then the collection rows of the same date and number are added in. The
 * voucher type and point narrow only the headers, so the collections are the same for every
 * choice. The heading, the number of a point and the credits per workplace are independent helpers
 * that work from their arguments alone and need no earlier call.
 */
#include "accounts/core/caj01_cash.h"

#include "invoicing/core/voucher.h"

namespace korvex::accounts {

namespace {

using table::Decimal;

const char* const kBuckets[7] = {"DIACAJ01", "DIACAJ02", "DIACAJ03", "DIACAJ04",
                                 "DIACAJ05", "DIACAJ06", "DIACAJ07"};

Decimal zero2() {
    return Decimal::fromUnits(0, 2);
}

Decimal absolute(const Decimal& d) {
    return d < zero2() ? -d : d;
}

// resize both pads and cuts: "1" becomes "1 ", an empty number becomes two blanks and "123"
// becomes "12".
std::string padded2(std::string s) {
    s.resize(2, ' ');
    return s;
}

}  // namespace

// The length test comes first, so text under four characters never reaches pointOfSale; it counts
// as a blank and gives 0.
int pointDigitValue(std::string_view diaptem) {
    const char c = diaptem.size() >= 4 ? invoicing::pointOfSale(diaptem) : ' ';
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

Decimal DailyCash::total() const {
    Decimal t = zero2();
    for (const Decimal& d : caj)
        t += d;
    return t;
}

DailyCash selectCaj01(table::Table& diario, table::Table& recaja, const Caj01Inputs& in) {
    const std::string nro = padded2(in.cashNro);
    auto kind = [&](const table::Record& r) {
        const std::string_view tip = r.raw("DIATIP");
        switch (in.type) {
            case Caj02mType::Todo:
                return true;
            case Caj02mType::EstadoX0:
                return tip == "0X";
            case Caj02mType::EstadoXI:
                return tip == "0I";
            case Caj02mType::Fiscal:
                return (tip == "04" || tip == "11") &&
                       pointDigitValue(r.raw("DIAPTEM")) == in.point;
        }
        // Reached only by a value outside the enumeration, which selects no header.
        return false;
    };
    // The headers are selected first because the loop below sums the selected rows instead of
    // reading the table again.
    DailyCash out{table::selectFrom(diario,
                                    [&](const table::Record& r) {
                                        return r.getDate("DIAFECTUR") == in.cashDate &&
                                               r.raw("DIACAJNRO") == nro && kind(r);
                                    }),
                  {zero2(), zero2(), zero2(), zero2(), zero2(), zero2(), zero2()},
                  zero2(),
                  zero2(),
                  zero2(),
                  zero2()};
    for (std::size_t i = 0; i < out.tdiario.rowCount(); ++i) {
        const table::RowRef row = out.tdiario.ref(i);
        for (int b = 0; b < 7; ++b)
            out.caj[b] += row.number(kBuckets[b]);
        out.rec += row.number("DIAREC");
        out.tdto += row.number("DIATDTO");
    }
    recaja.scan([&](std::uint32_t, const table::Record& r) {
        if (r.getDate("CAJFECHA") == in.cashDate && r.raw("CAJ_TURN") == nro) {
            // Each amount loses its sign before it is added: rows of -50.00 and 20.00 give 70.00,
            // not -30.00.
            out.P += absolute(r.getDecimal("CAJ_C_EF")) + absolute(r.getDecimal("CAJ_C_CC"));
            out.C += absolute(r.getDecimal("CAJ_C_TA"));
        }
        return true;
    });
    return out;
}

int puntofisNumber(table::Table& puntofis, int point) {
    int number = 0;
    puntofis.scan([&](std::uint32_t, const table::Record& r) {
        const std::string_view temp = r.raw("TEMP");
        // The size test guards the index. Point 3 becomes the character '3', so a temp of "0003"
        // matches; returning false then ends the scan at that first row.
        if (temp.size() >= 4 && temp[3] == static_cast<char>('0' + point)) {
            number = static_cast<int>(r.getDecimal("NUMERO").toInt64());
            return false;
        }
        return true;
    });
    return number;
}

Caj01Heading caj01Heading(Caj02mType type, int point) {
    switch (type) {
        case Caj02mType::Todo:
            return {"LISTADO TOTAL ", "0"};
        case Caj02mType::EstadoX0:
            return {"LISTADO PENDIENTES", "0"};
        case Caj02mType::EstadoXI:
            return {"LISTADO ESTADO 2", "0"};
        case Caj02mType::Fiscal:
            return {"LISTADO FISCAL", std::to_string(point)};
    }
    return {"", "0"};
}

table::Result sumactacte(table::Table& ctacli, table::Table& cliente, const std::string& cashDate) {
    const table::Result moves = table::selectFrom(
        ctacli, [&](const table::Record& r) { return r.getDate("CTAFECOP") == cashDate; },
        {"CTACLI", "CTAHABE"});
    const table::Result customers = table::selectFrom(cliente, {}, {"CLICOD", "CLITRAB"});
    // The join brings CLITRAB to each movement, which CTACLI alone does not supply here and the
    // grouping needs.
    const table::Result joined = table::join(moves, customers, {"CTACLI"}, {"CLICOD"});
    return table::group(joined, {"CLITRAB"}, {table::Aggregate::sum("CTAHABE", "SUM_CTAHAB")});
}

}  // namespace korvex::accounts
