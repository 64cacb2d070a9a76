#include "invoicing/core/tables.h"

namespace korvex::invoicing::tables {

using korvex::table::TableDef;
using korvex::table::fields::date;
using korvex::table::fields::number;
using korvex::table::fields::text;

namespace {

// Widths chosen where the voucher layout leaves them open:
//   line amounts (unit price, VAT, insurer discount) and account amounts 10,2,
//   wide enough for any sum the 8,2 header buckets carry, with its sign;
//   percentages 6,2 (100.00 and a sign);
//   quantities 4 digits, which the work tables that copy them (movcant N 4) hold.
constexpr int kAmount = 10;
constexpr int kPercent = 6;
constexpr int kQuantity = 4;

}  // namespace

const TableDef& diario() {
    static const TableDef def{
        "DIARIO",
        {
            date("DIAFEC"),           text("DIAHORA", 8),       text("DIATIP", 2),
            text("DIAPTEM", 4),       number("DIANRO", 8),      text("DIANOM", 20),
            text("DIACUI", 13),       number("DIATEXE", 8, 2),  number("DIATGRA", 8, 2),
            number("DIATIVA1", 8, 2), number("DIATIVA2", 8, 2), number("DIATDTO", 8, 2),
            number("DIAREC", 8, 2),   number("DIACAJ01", 8, 2), number("DIACAJ02", 8, 2),
            number("DIACAJ03", 8, 2), number("DIACAJ04", 8, 2), number("DIACAJ05", 8, 2),
            number("DIACAJ06", 8, 2), number("DIACAJ07", 8, 2), date("DIAFECTUR"),
            text("DIACAJNRO", 2),     text("DIACAJARO", 2),     text("DIATEST", 1),
            text("DIAFAC", 1),        text("DIATIVA", 1),       text("DIATIPDTO", 1),
        },
        {{"DIA1", "DTOS(DIAFEC)+DIATIP+DIAPTEM+STR(DIANRO,8)"}},
    };
    return def;
}

const TableDef& movim() {
    static const TableDef def{
        "MOVIM",
        {
            text("MOVTIP", 2), text("MOVPTEM", 4), number("MOVNRO", 8), number("MOVREN", 2),
            date("MOVFEC"), text("MOVHOR", 8), text("MOVART", 7),
            // Name and presentation at sale time, as wide as STOCK's nombre and
            // presenta, so that a line keeps the whole product text.
            text("MOVNOM", 30), text("MOVPRE", 24), number("MOVCAN", kQuantity),
            number("MOVFRA", kQuantity), text("MOVEST", 1), number("MOVPUN", kAmount, 2),
            number("MOVIVA", kAmount, 2), number("MOVEQU", kPercent, 2),
            number("MOVDTO", kAmount, 2), number("MOVDRFCIA", kPercent, 2), text("MOVVEND", 2),
            text("MOVCLI", 4), text("MOVTIPREF", 2), text("MOVPTEMREF", 4), number("MOVNROREF", 8),
            text("MOVCAUS", 1), text("MOVPART", 1),
            number("MOVACTSTO", 1),  // a mark: 0 = no stock movement
        },
        {
            {"MOV1", "MOVTIP+MOVPTEM+STR(MOVNRO,8)+STR(MOVREN,2)"},
            // No lookup names the keys of MOV2..MOV4; each serves a reader that
            // would otherwise scan every line: the sales of one product over a
            // period (follow-up and statistics), the lines of one day (cash
            // listings, audit tape), the purchases of one customer (account detail).
            {"MOV2", "MOVART+DTOS(MOVFEC)"},
            {"MOV3", "DTOS(MOVFEC)+MOVTIP+MOVPTEM+STR(MOVNRO,8)+STR(MOVREN,2)"},
            {"MOV4", "MOVCLI+DTOS(MOVFEC)"},
        },
    };
    return def;
}

const TableDef& ctacli() {
    static const TableDef def{
        "CTACLI",
        {
            text("CTACLI", 4),
            text("CTATIP", 2),
            text("CTAPTEM", 4),
            number("CTANRO", 8),
            text("CTATIPREF", 2),
            text("CTAPTEMREF", 4),
            number("CTANROREF", 8),
            date("CTAFECOP"),
            date("CTAFECVTO"),
            number("CTAIMPTOT", kAmount, 2),
            number("CTADEBE", kAmount, 2),
            number("CTAHABE", kAmount, 2),
            number("CTASAL", kAmount, 2),
            text("CTAPART", 1),
            text("CTAEST", 1),
            text("CTAMES", 6),
        },
        {
            {"CTACLI1", "CTACLI+DTOS(CTAFECOP)+CTATIP+CTAPTEM+STR(CTANRO,8)+CTAPART"},
            // A voucher's account rows by its identity alone, without customer or
            // date: the credit note looks up the credited ticket's debit row.
            {"CTACLI2", "CTATIP+CTAPTEM+STR(CTANRO,8)+CTAPART"},
        },
    };
    return def;
}

const TableDef& vtamut() {
    static const TableDef def{
        "VTAMUT",
        {
            text("VMTIPO", 2),
            text("VMPTEM", 4),
            number("VMNRO", 8),
            text("VMMUT", 3),
            text("VMTCOB", 3),
            number("VMTOT", kAmount, 2),
            number("VMTOS", kAmount, 2),
            number("VMAFI", kAmount, 2),
            // Affiliate data: the insurer document prints 20 characters of each;
            // the widths leave room for what the counter program types.
            text("VMNOM", 30),
            text("VMCAR", 20),
            text("VMNROAUT", 15),
            date("VMFEC"),
            number("VMNROREC", 8),  // prescription number
            text("VMEST", 1),
        },
        {
            {"VMT1", "VMTIPO+VMPTEM+STR(VMNRO,8)"},
            // The insurer presentation lists one insurer and plan over a period.
            {"VMT2", "VMMUT+VMTCOB+DTOS(VMFEC)"},
            {"VMT3", "DTOS(VMFEC)+VMMUT"},
        },
    };
    return def;
}

const TableDef& ventar() {
    static const TableDef def{
        "VENTAR",
        {
            text("VTCTIP", 2),
            text("VTCPTEM", 4),
            number("VTCNRO", 8),
            date("VTCFEC"),
            text("VTCTAR", 2),
            number("VTCTOT", kAmount, 2),
            text("VTCEST", 1),
        },
        // The last key character is the state: every lookup passes a blank, so a
        // lookup finds the valid card row and never a cancelled one.
        {{"VTC1", "DTOS(VTCFEC)+VTCPTEM+STR(VTCNRO,8)+VTCEST"}},
    };
    return def;
}

const TableDef& tmpdia() {
    // Written by the counter-sale program; widths as the voucher header's.
    static const TableDef def{
        "TMPDIA",
        {
            date("FECHAD"),
            text("HORAD", 8),
            text("TIPO", 2),
            text("PUNTO", 4),
            number("NUMERO", 8),
            text("RAZONS", 20),
            text("VENDEDOR", 2),
        },
        {},
    };
    return def;
}

const TableDef& preventa() {
    static const TableDef def{"PREVENTA", {text("SINO", 1)}, {}};
    return def;
}

const TableDef& mimovim() {
    // The pending pre-sale form and the cancel rebuild this work table with
    // different column sets; one layout holds both (the form's columns, then the
    // units per pack the cancel needs), with the widths of the engine's twin.
    static const TableDef def{
        "MIMOVIM",
        {
            number("MOVREN", 4),
            number("MOVCANT", 4),
            text("NOMBRE", 30),
            text("PRESENTA", 24),
            number("MOVPUN", 13, 2),
            number("MOVDTO", 13, 2),
            number("MOVEQU", 8, 2),
            text("MOVVEND", 2),
            text("MOVEST", 1),
            text("MOVCLI", 4),
            number("MOVFRA", 4),
            number("MOVIVA", 13, 2),
            date("MOVFEC"),
            number("MOVNRO", 8),
            text("MOVPTEM", 4),
            text("MOVART", 7),
            number("MOVDRFCIA", 13, 2),
            number("UNIDADES", 4),
        },
        {},
    };
    return def;
}

const TableDef& diadatos() {
    // The key fields are the counter program's; named after the header's with
    // the table's prefix. The texts fill a 39-character buyer line.
    static const TableDef def{
        "DIADATOS",
        {
            text("D_DIATIP", 2),
            text("D_DIAPTEM", 4),
            number("D_DIANRO", 8),
            text("D_DIANOM", 30),
            text("D_DIADOM", 30),
        },
        {{"DIADAT1", "D_DIATIP+D_DIAPTEM+STR(D_DIANRO,8)"}},
    };
    return def;
}

const TableDef& cpbtdesc() {
    // Our own table, read and written by both programs. The voucher identity
    // is the header's, as DIA1 keys it (date, type, point, number); the
    // printer code as wide as conffis sigla; the kind is the print
    // procedure's name; the status words as the driver gives them, 0 to 65535.
    static const TableDef def{
        "CPBTDESC",
        {
            date("DESFEC"),
            text("DESTIP", 2),
            text("DESPTEM", 4),
            number("DESNRO", 8),
            text("DESSIGLA", 8),
            text("DESLETRA", 1),
            text("DESCLASE", 20),
            date("DESFECENV"),
            text("DESHORENV", 8),
            text("DESPROG", 10),
            number("DESEST1", 5),
            number("DESEST2", 5),
            // A printed document whose identity another voucher holds: the
            // point and number printed (blank and 0 for an unknown state).
            // Last, so that a table written before them keeps its layout.
            text("DESPTEIMP", 4),
            number("DESNROIMP", 8),
        },
        {{"CPD1", "DTOS(DESFEC)+DESTIP+DESPTEM+STR(DESNRO,8)"}},
    };
    return def;
}

const std::vector<const TableDef*>& all() {
    static const std::vector<const TableDef*> defs{&diario(),   &movim(),   &ctacli(),   &vtamut(),
                                                   &ventar(),   &tmpdia(),  &preventa(), &mimovim(),
                                                   &diadatos(), &cpbtdesc()};
    return defs;
}

}  // namespace korvex::invoicing::tables
