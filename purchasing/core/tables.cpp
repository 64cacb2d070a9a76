#include "purchasing/core/tables.h"

namespace korvex::purchasing::tables {

using korvex::table::TableDef;
using korvex::table::fields::date;
using korvex::table::fields::number;
using korvex::table::fields::text;

namespace {

// Supplier amounts: 12,2 holds a year's purchases from one wholesaler
// (999,999,999.99 with its sign), which is what the running balance prosal
// sums; every CTAPRO amount takes the same width so that a voucher's total
// always fits the balance it moves.
constexpr int kAmount = 12;
// Voucher numbers as the printed vouchers carry them: up to 8 digits.
constexpr int kVoucherNumber = 8;

}  // namespace

const TableDef& faltas() {
    static const TableDef def{
        "FALTAS",
        {
            text("FALCOD", 7), number("FALCAN", 6),  // returns may push it below 0
            text("FALEST", 1), text("FALJUE", 1),
            text("FALJUEC", 1),                     // a level mark like faljue, copied beside it
            text("FALSEC", 1), text("FALNOM", 30),  // a product name, as wide as STOCK.nombre
        },
        {{"FAL1", "FALCOD"}},
    };
    return def;
}

const TableDef& prove() {
    static const TableDef def{
        "PROVE",
        {
            // In the order the supplier screen shows them; propath last, since
            // only the unbuilt invoice import reads it.
            text("PROCOD", 4), text("PRORAZ", 40), text("PRODOM", 40), text("PROLOC", 20),
            text("PROPRO", 1),
            number("PROCOP", 5),  // postal codes are 4 digits; 5 leaves one spare
            text("PROCUIT", 11), text("PROEST", 1), number("PROSAL", kAmount, 2),
            number("PROSEMA", 2),  // a week of the year, 1..53
            text("PROFOR", 1), text("PROIVA", 20),
            number("PROALICUO", 5, 2),  // a VAT rate: 21.00, 10.50
            text("PROPATH", 60),        // a folder and a file mask
        },
        {{"PRO1", "PROCOD"}, {"PRO2", "PRORAZ"}},
    };
    return def;
}

const TableDef& comProv() {
    static const TableDef def{
        "COM_PROV",
        {
            text("TIPO", 2), text("DESCRIP", 30),
            number("MULTIP", 3),  // 1 or -1 in practice; 3 leaves room for a sign and 2 digits
        },
        {},
    };
    return def;
}

const TableDef& ctapro() {
    static const TableDef def{
        "CTAPRO",
        {
            text("CTATIP", 2),
            text("CTAPTEM", 4),
            number("CTANRO", kVoucherNumber),
            text("CTATIPREF", 2),
            text("CTAPTEMREF", 4),
            number("CTANROREF", kVoucherNumber),
            text("CTAPRO", 4),
            date("CTAFECOP"),
            date("CTAFECVTO"),
            number("CTAIMPTOT", kAmount, 2),
            number("CTADEBE", kAmount, 2),
            number("CTAHABE", kAmount, 2),
            text("CTAPART", 1),
            number("CTASAL", kAmount, 2),
            text("CTAEST", 1),
            number("CTASEMA", 6),  // the period yyyymm
            number("CTAEXE", kAmount, 2),
            number("CTAIVA18", kAmount, 2),
            number("CTAIVA9", kAmount, 2),
            number("CTAGRA", kAmount, 2),
            number("CTARETIVA", kAmount, 2),
            number("CTARETING", kAmount, 2),
            number("CTADGR", kAmount, 2),
            number("CTACOMIS", kAmount, 2),
            number("CTAIVACO", kAmount, 2),
        },
        {
            // The voucher's identity from one supplier: the duplicate test of
            // the voucher entry seeks it whole.
            {"CTAPRO1", "CTATIP+CTAPRO+CTAPTEM+STR(CTANRO,8)"},
            // The selections by date: one type over a period (VAT book), every
            // voucher over a period (withholding return), one supplier's
            // vouchers by date, and the vouchers of one tax period.
            {"CTAPRO2", "CTATIP+DTOS(CTAFECOP)"},
            {"CTAPRO3", "DTOS(CTAFECOP)"},
            {"CTAPRO4", "CTAPRO+DTOS(CTAFECOP)"},
        },
    };
    return def;
}

const TableDef& renta1() {
    static const TableDef def{
        "RENTA1",
        {
            // Every width is the one the return's file layout gives.
            text("CUIT_FARM", 11),
            text("ESTB_FARM", 2),
            text("PERIODO", 6),
            text("CUIT_PROV", 11),
            text("ESTB_PROV", 2),
            text("FACT_PROV", 10),
            text("FECH_RETE", 10),
            text("CPBT_RETE", 10),
            text("FECH_PERC", 10),
            text("CPBT_NRO", 14),
            text("BASE_IMPO", 12),
            text("ALICUOTA", 5),
            text("IMPORTE", 12),
            text("ANULADO", 1),
            text("INSC_DGR", 1),
        },
        {},
    };
    return def;
}

// Traceability widths: what the receipts write. Serials and lots up to 25
// characters (the answer files' columns), a GTIN-14, a transaction date text
// of 16, voucher numbers of 8 digits, identifiers and GLNs of 13 digits.
namespace {
constexpr int kSerial = 25;
constexpr int kIdentifier = 13;
}  // namespace

const TableDef& prmalote() {
    static const TableDef def{
        "PRMALOTE",
        {
            text("COD_ALFA", 7),  // STOCK.codigo
            text("NUM_SERIE", kSerial),
            text("COD_LOTE", kSerial),
            text("FEC_ING", 16),
            date("FEC_VENC"),
            text("GTIN", 14),
            date("FEC_ALTA"),
            text("HORA_ALTA", 8),    // hh:mm:ss
            number("CAN_STOCK", 1),  // 1 in stock, 0 taken out
            text("TIPO_COMPR", 2),
            text("PROV_COMPR", 4),  // PROVE.procod
            text("TEMP_COMPR", 4),
            number("CPBT_COMPR", kVoucherNumber),
            number("VALI_COMPR", kIdentifier),
            number("VALI_ORIGE", kIdentifier),
            number("GLN_COMPR", kIdentifier),
        },
        {{"PRMALOTE", "COD_ALFA+NUM_SERIE"}},
    };
    return def;
}

const TableDef& trrecibo() {
    static const TableDef def{
        "TRRECIBO",
        {
            text("NROFACT", 15),
            text("NROREMI", 15),
            text("GLNORIG", 15),
            text("RAZORIG", 25),
            text("FECHTRA", 16),
            text("GTIN", 15),
            text("LOTE", 25),
            text("SERIE", 25),
            text("IDTRAS", 25),
            text("IDVALI", 20),
            text("OBSERV", 25),
        },
        {},
    };
    return def;
}

const TableDef& tmpcof() {
    static const TableDef def{
        "TMPCOF",
        {text("COF", 60)},  // a file name of the answer folder
        {},
    };
    return def;
}

const TableDef& tmpmalot() {
    static const TableDef def{
        "TMPMALOT",
        {
            number("CAN_STOCK", 1),
            text("COD_LOTE", kSerial),
            text("GTIN", 14),
            text("NUM_SERIE", kSerial),
            date("FEC_ALTA"),
            text("TEMP_COMPR", 4),
            number("CPBT_COMPR", kVoucherNumber),
            number("VALI_COMPR", kIdentifier),
            text("COD_ALFA", 7),
            text("PROV_COMPR", 4),
        },
        {},
    };
    return def;
}

const TableDef& tramapa() {
    static const TableDef def{
        "TRAMAPA",
        {
            number("ID", 3),
            text("UNID", 2),  // "c:"
            text("CARPETA1", 20),
            text("CARPETA2", 20),
            text("CARPETA3", 20),
        },
        {},
    };
    return def;
}

const TableDef& tipoingr() {
    static const TableDef def{
        "TIPOINGR",
        {text("DETALLE", 15), number("ID", 2)},
        {},
    };
    return def;
}

// ---- orders

// Order numbers: ULT_PEDI and PEDNRO are one digit wider than the five of the
// order table's name, so that a number that no longer fits the name is stored
// and seen (and refused by generation) rather than cut.
namespace {
constexpr int kOrderNumber = 6;
}  // namespace

const TableDef& drogueri() {
    static const TableDef def{
        "DROGUERI",
        {
            text("COD_DROG", 3), text("NOM_DROG", 30),              // as wide as a product name
            number("ULT_PEDI", kOrderNumber), text("ARCHENV", 12),  // a DOS 8.3 file name
        },
        {{"DROGUERI", "COD_DROG"}},
    };
    return def;
}

const TableDef& pedinro() {
    static const TableDef def{
        "PEDINRO",
        {
            number("PEDNRO", kOrderNumber),
            text("PEDDRO", 3),
            text("PEDDETA", 12),  // "ABC00012.DBF"
            date("PEDFECHA"),
            text("PEDHORA", 8),  // hh:mm:ss
            text("PEDESTADO", 1),
        },
        {},
    };
    return def;
}

const TableDef& orderTable() {
    // The types of the rows it copies: FALTAS and STOCK.
    static const TableDef def{
        "PEDIDO",
        {
            number("FALCAN", 6), number("STOACT", 5), number("STOFRA", 5),  // STOCK.stofra
            text("FALEST", 1), text("NOMBRE", 30), text("PRESENTA", 24), text("LABORATOR", 12),
            text("FALCOD", 7), text("FALSEC", 1), text("FALJUE", 1),
            text("FALJUEC", 1),                           // FALTAS.faljuec
            text("CODBARRA", 13), number("RECIBIDO", 1),  // always 0; nothing reads it
        },
        {},
    };
    return def;
}

const std::vector<const TableDef*>& all() {
    static const std::vector<const TableDef*> defs{
        &faltas(), &prove(),    &comProv(), &ctapro(),   &renta1(),   &prmalote(), &trrecibo(),
        &tmpcof(), &tmpmalot(), &tramapa(), &tipoingr(), &drogueri(), &pedinro()};
    return defs;
}

}  // namespace korvex::purchasing::tables
