#include "stock/core/tables.h"

namespace korvex::stock::tables {

using korvex::table::TableDef;
using korvex::table::fields::date;
using korvex::table::fields::number;
using korvex::table::fields::text;

namespace {

// Stock counters that no width is given for take stoact's N 5 (-9999 to
// 99999); the log's before and after figures take one digit more, so that any
// counter, negative ones included, fits.
constexpr int kCounter = 5;
constexpr int kLogCounter = 6;
// Codes of the active-ingredient and pharmacological-action tables.
constexpr int kRefCode = 6;

}  // namespace

const TableDef& stock() {
    static const TableDef def{
        "STOCK",
        {
            text("CODIGO", 7),          text("NOMBRE", 30),
            text("PRESENTA", 24),       text("LABORATOR", 12),
            text("LABORA", 3),          number("PRECIO", 9, 2),
            number("PRECIOCO", 9, 2),  // prices as wide as the public price
            number("PRECIOC1", 9, 2),   number("STOACT", 5),
            number("STOFRA", kCounter), number("UNIDADES", 4),
            number("STOINI", kCounter), number("STOI_E", kCounter),
            number("STOMIN", kCounter), text("SECCION", 1),
            text("ESTADO", 1),          text("BAJAS", 1),
            text("TROQUEL", 7),         text("CODBARRA", 13),
            number("GRAVADO", 1),       text("COD_MON", kRefCode),
            text("COD_ACFA", kRefCode), date("FECHAMODI"),
            number("MFIJO2", 10, 2),    number("MDIBA", 10, 2),
            text("PSICO", 1),           text("ESTUPEFA", 1),
            text("ANEXO", 1),           text("PAMI", 1),
            text("IMPORTADO", 1),       text("HELADERA", 1),
            text("IOMA_NOR", 1),        text("IOMA_INT", 1),
            text("SIFAR", 1),           text("TIPOPR", 2),
            text("TIPOVT", 1),          text("TIPOEV", 1),
            text("COSVEN", 1),
        },
        {
            {"STO1", "CODIGO"},
            {"STO2", "NOMBRE"},
            // No program shows the keys of STO3, STO5, STO6 and STO9; each
            // serves a reader that would otherwise scan: the lists by laboratory,
            // the valued stock of one section by laboratory, and the products of
            // one active ingredient or pharmacological action (the name picker's
            // joins).
            {"STO3", "LABORA+NOMBRE+PRESENTA"},
            {"STO4", "TROQUEL"},
            {"STO5", "SECCION+LABORA+NOMBRE+PRESENTA"},
            {"STO6", "COD_MON+NOMBRE"},
            {"STO7", "CODBARRA"},
            {"STO9", "COD_ACFA+NOMBRE"},
        },
    };
    return def;
}

const TableDef& critico() {
    static const TableDef def{
        "CRITICO",
        {
            text("CRITIP", 2),
            text("CRICOD", 7),
            number("CRICAN", kLogCounter),
            date("CRIFEC"),
            text("CRIHOR", 8),
            text("CRIOPE", 2),  // a seller code, or "99" for returns
            number("CRIANT", kLogCounter),
            number("CRIACT", kLogCounter),
            text("CRIPRO", 4),  // a supplier code (PROVE.procod)
            text("CRITEM", 4),
            // The number alone (8) or the point followed by it (12); readers take
            // the first 8 characters.
            text("CRINRO", 12),
            date("CRIVEN"),
            text("CRIFRAENT", 1),
        },
        // The product follow-up lists one product's movements over a period, in
        // the order they happened.
        {{"CRI1", "CRICOD+DTOS(CRIFEC)+CRIHOR"}},
    };
    return def;
}

const TableDef& labor() {
    static const TableDef def{
        "LABOR",
        {
            text("CODLAB", 3), text("NOMLAB", 30),
            number("PORCENTEJE", 6, 2),  // a percentage (100.00 and a sign)
        },
        {{"LAB1", "CODLAB"}, {"LAB2", "NOMLAB"}},
    };
    return def;
}

const TableDef& monoDro() {
    static const TableDef def{
        "MONO_DRO",
        {text("CODIGO", kRefCode), text("DESC_MONO", 40)},
        {},
    };
    return def;
}

const TableDef& accionf() {
    static const TableDef def{
        "ACCIONF",
        {text("CODACCFA", kRefCode), text("CODDESFA", 40)},
        {},
    };
    return def;
}

const TableDef& descuent() {
    // No program names a field of it: a section letter (STOCK.seccion) and its
    // discount percentage.
    static const TableDef def{
        "DESCUENT",
        {text("DESSEC", 1), number("DESPOR", 6, 2)},
        {},
    };
    return def;
}

const TableDef& workf0() {
    static const TableDef def{
        "WORKF0",
        {
            text("WORCOD", 7),
            text("WORNOM", 25),
            text("WORPRES", 25),
            text("WORLAB", 15),
            number("WORPUB", 8, 2),
            number("WORSTO", 8),
            number("STOFRA", 8),
        },
        {},
    };
    return def;
}

const TableDef& tmpcagasto() {
    static const TableDef def{
        "TMPCAGASTO",
        {
            number("CANT", 4),
            text("NOMBRE", 25),
            text("PRESENTA", 25),
            number("PRECIO", 8, 2),
            text("CODBARRA", 15),
            number("STOACT", 6),
            number("STOFRA", 6),
        },
        {},
    };
    return def;
}

const std::vector<const TableDef*>& all() {
    static const std::vector<const TableDef*> defs{&stock(),   &critico(),   &labor(),
                                                   &monoDro(), &accionf(),   &descuent(),
                                                   &workf0(),  &tmpcagasto()};
    return defs;
}

}  // namespace korvex::stock::tables
