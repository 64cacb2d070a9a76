#include "accounts/core/tables.h"

#include "invoicing/core/tables.h"

namespace korvex::accounts::tables {

using korvex::table::TableDef;
using korvex::table::fields::date;
using korvex::table::fields::number;
using korvex::table::fields::text;

namespace {

constexpr int kAmount = 10;     // amounts without a given width
constexpr int kPercent = 6;     // percentages: 100.00 and a sign
constexpr int kBuyerLine = 40;  // an invoice buyer line holds 40 characters

}  // namespace

const TableDef& turnos() {
    static const TableDef def{
        "TURNOS",
        {
            text("TURNRO", 2),
            date("TURFEC"),
            text("TUROPE", 2),
            text("TURSINO", 1),
            text("TURMOV", 2),
            // A reference code and line, shaped like the code table's class and
            // code; shown by the shift editor only.
            text("TURCOD", 3),
            text("TURREN", 6),
        },
        {},
    };
    return def;
}

const TableDef& cliente() {
    static const TableDef def{
        "CLIENTE",
        {
            text("CLICOD", 4),
            text("CLINOM", 30),
            text("CLIDOM", kBuyerLine),
            text("CLILOC", kBuyerLine),
            text("CLITEL1", 20),
            date("CLIFECNAC"),
            number("CLIIVA", 1),
            text("CLICUIT", 15),
            text("CLIEME", 1),
            // As wide as the code table's text, so that a workplace row compares
            // with it byte for byte.
            text("CLITRAB", kBuyerLine),
            number("CLIENE", kAmount, 2),
            number("CLIFEB", kAmount, 2),
            number("CLIMAR", kAmount, 2),
            number("CLIABR", kAmount, 2),
            number("CLIMAY", kAmount, 2),
            number("CLIJUN", kAmount, 2),
            number("CLIJUL", kAmount, 2),
            number("CLIAGO", kAmount, 2),
            number("CLISEP", kAmount, 2),
            number("CLIOCT", kAmount, 2),
            number("CLINOV", kAmount, 2),
            number("CLIDIC", kAmount, 2),
            number("CLISAL", kAmount, 2),
            number("CLILIM", kAmount, 2),
            text("CLIEST", 1),
            text("CLIEST2", 1),
            text("CLIAUT1", 30),
            text("CLIAUT2", 30),
            text("CLIAUT3", 30),
            text("CLITIPO", 1),
            number("CLICOPIA", 2),
        },
        {{"CLI1", "CLICOD"}, {"CLI2", "CLINOM"}},
    };
    return def;
}

const TableDef& mutual() {
    static const TableDef def{
        "MUTUAL",
        {
            text("CODMUT", 3),
            text("NOMMUT", 20),
            text("CONDOM", 25),
            text("CUIT", 13),
            text("FORMUT", 1),
            number("VALMUT", 3),  // days
            text("TIPMUT", 1),
            text("PERMUT", 10),  // a period as the insurer names it
            date("ULTMUT"),
            text("ESTMUT", 1),
            text("CONBRUSAL", 1),
            text("COSEGURO", 1),
            text("MEDICOS", 1),
            text("CODCLIENTE", 10),
            text("CODENTIDAD", 10),
            text("CODINSTITU", 10),
            text("MANDATARIA", 30),
        },
        // MUT2 orders by name, as the insurer lists show them.
        {{"MUT1", "CODMUT"}, {"MUT2", "NOMMUT"}},
    };
    return def;
}

const TableDef& tablam() {
    // The update packages carry plans in this layout (their plan table has the
    // same names in this order); the fields the packages do not carry follow.
    // Flags are one character; amounts and percentages as elsewhere.
    static const TableDef def{
        "TABLAM",
        {
            text("TABCOD", 3),
            text("TABREN", 6),
            text("TABDAT", 60),  // name in 1-20, coverage percent in 31-36
            text("TABFOR", 1),
            number("TABPOR1", kPercent, 2),
            number("TABVAD1", kAmount, 2),
            number("TABPOR2", kPercent, 2),
            number("TABVAD2", kAmount, 2),
            text("TABCON1", 10),  // its first character is read
            text("TABRECH1", 1),
            number("TABVREC1", kAmount, 2),
            text("TABRECH2", 1),
            number("TABVREC2", kAmount, 2),
            text("TABAFIL1", 1),
            text("TABLIBRE", 1),
            number("TABNREC", 3),
            number("TABNCOPIA", 1),
            text("TABTIPIVA", 1),
            number("TABIMPTOT", kAmount, 2),
            number("TABPORDTO", kPercent, 2),
            text("TABBRUSAL", 1),
            number("TABIMPDTO1", kAmount, 2),
            text("TABFORDTO1", 1),
            number("TABIMPDTO2", kAmount, 2),
            text("TABFORDTO2", 1),
            text("TABSINO", 1),
            text("TABSINOPRE", 1),
            number("TABCANITEM", 3),
            text("TABCONTAMA", 1),
            text("TABFLERIG", 1),
            text("TABMENOR", 1),
            text("TABSIGUE", 1),
            text("TABGRAND", 1),
            text("TABGIGAN", 1),
            text("TABANTI1", 1),
            text("TABANTI2", 1),
            text("TABSOLUC", 1),
            text("TABPERFU", 1),
            text("TABNOCLA", 1),
            text("TABINDI", 1),
            number("TABPOR", kPercent, 2),
            text("VALIDASN", 1),
            text("USUARIOS", 20),
            text("PASSWORD", 20),
        },
        {{"TABM1", "TABCOD+TABREN"}},
    };
    return def;
}

const TableDef& tarjetas() {
    static const TableDef def{
        "TARJETAS",
        {
            text("CODIGO", 2),
            text("NOMBRE", 20),
            text("ESTADO", 1),
            text("OBSERVA", 30),
            number("PORCENTAJE", kPercent, 2),
        },
        // TAR02 orders by name, as the card pickers list them.
        {{"TAR01", "CODIGO"}, {"TAR02", "NOMBRE"}},
    };
    return def;
}

const TableDef& tablames() {
    // The six-character key is the scheme word ("DIA" or "MES") and "0" plus the
    // month, held as class and code in the code table's manner.
    static const TableDef def{
        "TABLAMES",
        {
            text("TABCOD", 3),
            text("TABREN", 3),
            text("TABFED", 4),  // DDMM
            text("TABFEH", 4),
        },
        {{"TABMES", "TABCOD+TABREN"}},
    };
    return def;
}

const TableDef& diariore() {
    // The outside writer keeps the voucher header's layout, so the listings
    // read the fields by DIARIO's names; a file with more fields keeps them
    // (the work table copies what the file has).
    static const TableDef def{
        "DIARIORE",
        invoicing::tables::diario().fields,
        {{"DIARE1", invoicing::tables::diario().indexes.at(0).expression}},
    };
    return def;
}

const TableDef& nrocaja() {
    static const TableDef def{
        "NROCAJA",
        {
            // As wide as the header's diacajnro, which the chosen number is
            // compared with.
            text("NROCAJA", 2),
            text("ID", 20),
        },
        {},
    };
    return def;
}

const TableDef& recaja() {
    static const TableDef def{
        "RECAJA",
        {
            date("CAJFECHA"),
            text("CAJ_TURN", 2),
            number("CAJ_C_EF", kAmount, 2),
            number("CAJ_C_CC", kAmount, 2),
            number("CAJ_C_TA", kAmount, 2),
        },
        {},
    };
    return def;
}

const TableDef& puntofis() {
    static const TableDef def{
        "PUNTOFIS",
        {
            text("TEMP", 4),
            number("NUMERO", 4, 0),
        },
        {},
    };
    return def;
}

const TableDef& diba() {
    static const TableDef def{
        "DIBA",
        {
            text("CODMED", 7),  // a blank and the six-character code
            text("VADNOM", 31),
            text("VADPOR", 3),
            // Twelve wide: any amount the export's 19 positions carry that a
            // price can be, with its sign; wider ones are skipped and told.
            number("VADMFIJ1", 12, 2),
            text("VADAUT", 1),
        },
        {{"DIBA", "CODMED"}},
    };
    return def;
}

const TableDef& guia() {
    static const TableDef def{
        "GUIA",
        {
            text("NCARPETA", 100),  // a Windows-style path of one IMED table
        },
        {},
    };
    return def;
}

const TableDef& imedhist() {
    static const TableDef def{
        "IMEDHIST",
        {
            number("RENGLON", 1), date("FECHA"), text("BARRAS", 13), text("CODIGO", 7),
            text("DESCRIP", 50), number("NRECETA", 13), text("APENOM", 60),
            number("AFILIADO", 19),  // kept digit for digit: no double holds 19
        },
        // The system names the index file imed1 and its tag IMED1.
        {{"IMED1", "DTOS(FECHA)+STR(NRECETA,13)"}},
    };
    return def;
}

const std::vector<const TableDef*>& all() {
    static const std::vector<const TableDef*> defs{&turnos(),   &cliente(),  &mutual(),
                                                   &tablam(),   &tarjetas(), &tablames(),
                                                   &diariore(), &nrocaja()};
    return defs;
}

}  // namespace korvex::accounts::tables
