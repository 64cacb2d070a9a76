/*
 * Replaces the dbf tables of a site on disk and fills them with fixed rows. createFixtureSite
 * drives the work: it checks the options, then runs the helpers, which get an empty open table
 * from make and fill it through chains of Row setters that end in add. The helpers share no state
 * beyond the path mapper and the options, so what links the tables is the codes written into them,
 * such as the insurer code that starts each plan key. writePresale later looks up the customer,
 * product and shift rows, and the ready-made sales count on the prices given here.
 */
#include "tools/presale/fixture.h"

#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "accounts/core/tables.h"
#include "engine/core/engine_tables.h"
#include "engine/core/settings.h"
#include "engine/core/tables.h"
#include "invoicing/core/tables.h"
#include "platform/os/clock.h"
#include "platform/table/decimal.h"
#include "platform/table/table.h"
#include "shell/core/tables.h"
#include "stock/core/tables.h"
#include "tools/presale/presale.h"

namespace korvex::presale {

using table::Decimal;
using table::Record;
using table::Table;
using table::TableDef;

namespace {

// Creates `def` in `folder` (replacing a previous site's table) and returns
// it open with its indexes.
Table make(const os::PathMapper& mapper, std::string_view folder, const TableDef& def) {
    // Folder and table name are joined with a backslash here, so callers pass the folder without a
    // trailing one; the mapper turns the result into a host path.
    const std::filesystem::path p = mapper.mapFile(std::string(folder) + "\\" + def.name, ".dbf");
    // On a fresh root the folder does not exist yet, and it has to be there before a table is
    // created in it.
    std::filesystem::create_directories(p.parent_path());
    Table::create(p, def, table::CreateMode::Replace);
    return Table::open(p, def);
}

// Collects one record field by field and appends it. Each setter returns the same Row, so a record
// can be written as one chain on a temporary, and nothing reaches the table until add() is called.
// Fields that are not set keep what blankRecord() gave them. The table is held by reference and
// must outlive the Row.
struct Row {
    Table& t;
    Record r;
    explicit Row(Table& table) : t(table), r(table.blankRecord()) {}
    Row& s(std::string_view f, std::string_view v) {
        r.setString(f, v);
        return *this;
    }
    Row& n(std::string_view f, std::int64_t v) {
        r.setInt(f, v);
        return *this;
    }
    Row& d(std::string_view f, const Decimal& v) {
        r.setDecimal(f, v);
        return *this;
    }
    Row& b(std::string_view f, bool v) {
        r.setBool(f, v);
        return *this;
    }
    Row& date(std::string_view f, std::string_view v) {
        r.setDate(f, v);
        return *this;
    }
    // The record is not reset afterwards, so a second call would append the same values again.
    void add() { t.append(r); }
};

void codeTable(const os::PathMapper& m) {
    Table t = make(m, kDataFolder, shell::tables::tabla());
    // Rows with the same TABCOD form a group and TABREN tells them apart. The key is written six
    // characters wide, so a one-character key such as X becomes 00000X.
    auto code = [&](const char* cod, const char* ren, const char* dat) {
        Row(t).s("TABCOD", cod).s("TABREN", ren).s("TABDAT", dat).add();
    };
    code("TTT", "000001", "FARMACIA DEL CENTRO");
    code("TTT", "000002", "AV. SIEMPREVIVA 742 - CIUDAD");
    code("TTT", "000003", "CUIT 30-71234567-8  IIBB 901-123456-7");
    code("IVA", "001000", "21.00");
    code("IVA", "002000", "10.50");
    code("CME", "000001", "N");
    code("REP", "000001", "HOSPITAL CENTRAL");
    code("REP", "000002", "MUNICIPALIDAD");
    code("TIP", "00000X", "PREVENTA");
    code("TIP", "000004", "TICKET / FACTURA");
    code("TIP", "00000I", "ESTADO XI");
    code("TIP", "000010", "RECIBO");
    code("TIP", "000011", "NOTA DE CREDITO");
}

void sellers(const os::PathMapper& m) {
    Table t = make(m, kDataFolder, shell::tables::vende());
    // 01 holds every right (22 among them), 02 sells only.
    Row a(t);
    a.s("VENCOD", "01").s("VENNOM", "GARCIA MARIA").s("PASSW", "1234");
    // The rights are separate logical fields, PROG1 to PROG25, so the field name is built from the
    // counter, which therefore starts at 1.
    for (int i = 1; i <= 25; ++i)
        a.b("PROG" + std::to_string(i), true);
    a.add();
    Row b(t);
    b.s("VENCOD", "02").s("VENNOM", "LOPEZ PEDRO").s("PASSW", "5678");
    // The comparison leaves PROG1 true and writes the other 24 flags as false.
    for (int i = 1; i <= 25; ++i)
        b.b("PROG" + std::to_string(i), i == 1);
    b.add();
}

void customersTable(const os::PathMapper& m) {
    Table t = make(m, kDataFolder, accounts::tables::cliente());
    struct C {
        const char *code, *name, *cuit, *eme, *work;
        int vat;
    };
    // CLIEME decides how a sale is paid: findCustomer takes both S and a blank as a current
    // account, so classes 1, 2 and 5 go on account and 3, 4 and 6 pay cash. The blank in class 2
    // is a case of its own, not a value left out.
    const C rows[] = {
        {customers::kRegistered, "DROGUERIA NORTE SA", "30-71.111.111-1", "S", "HOSPITAL CENTRAL",
         1},
        {customers::kNotEnrolled, "RUIZ CARLOS", "20-22.222.222-2", " ", "MUNICIPALIDAD", 2},
        {customers::kExempt, "ASOCIACION VECINAL", "30-33.333.333-3", "N", "", 3},
        {customers::kFinalConsumer, "PEREZ JUAN", "20-14.444.444-4", "N", "", 4},
        {customers::kNotResponsible, "CLUB ATLETICO", "30-55.555.555-5", "S", "MUNICIPALIDAD", 5},
        {customers::kSingleTax, "SOSA LAURA", "27-26.666.666-6", "N", "", 6},
    };
    for (const C& c : rows)
        Row(t)
            .s("CLICOD", c.code)
            .s("CLINOM", c.name)
            .s("CLIDOM", "CALLE FALSA 123")
            .s("CLILOC", "CIUDAD")
            .n("CLIIVA", c.vat)
            .s("CLICUIT", c.cuit)
            .s("CLIEME", c.eme)
            .s("CLITRAB", c.work)
            .s("CLITIPO", "1")
            .n("CLICOPIA", 0)
            .add();
}

void insurers(const os::PathMapper& m) {
    Table mut = make(m, kDataFolder, accounts::tables::mutual());
    Row(mut)
        .s("CODMUT", kInsurer)
        .s("NOMMUT", "OBRA SOCIAL PROV.")
        .s("FORMUT", "M")
        .s("ESTMUT", "N")
        .add();
    Row(mut)
        .s("CODMUT", kCoInsurer)
        .s("NOMMUT", "MUTUAL DOCENTE")
        .s("FORMUT", "D")
        .s("ESTMUT", "N")
        .add();
    Table plans = make(m, kDataFolder, accounts::tables::tablam());
    // Packs a plan into a 60-character text: the name from the first position, the percentage
    // right-aligned so that it ends at position 36. "40.00" has five characters, so it starts at
    // offset 30 + 6 - 5 = 31 and position 31 stays blank. The name has to fit in 30 characters and
    // the percentage in 6, or they run into each other.
    auto plan = [&](const std::string& ren, const char* name, const char* percent, int copies) {
        std::string dat(60, ' ');
        std::string_view n(name);
        // Replacing exactly as many characters as are put in keeps the text at 60, so the offset
        // used for the percentage still holds.
        dat.replace(0, n.size(), n);
        std::string_view p(percent);  // positions 31-36
        dat.replace(30 + 6 - p.size(), p.size(), p);
        Row(plans)
            .s("TABCOD", "PLA")
            .s("TABREN", ren)
            .s("TABDAT", dat)
            .n("TABNCOPIA", copies)
            .s("TABSINO", "N")
            .add();
    };
    // The plan code is three characters after the insurer's; the counter
    // writes the whole code into the share's vmtcob (insured() does too).
    plan(std::string(kInsurer) + "00A", "PLAN GENERAL", "40.00", 1);
    // The key comes out as 00200B, the insurer 002 followed by the plan 00B.
    plan(std::string(kCoInsurer) + "00B", "COSEGURO DOCENTE", "10.00", 0);
}

void cards(const os::PathMapper& m) {
    Table t = make(m, kDataFolder, accounts::tables::tarjetas());
    Row(t).s("CODIGO", kCard).s("NOMBRE", "VISA").s("ESTADO", "H").add();
    Row(t).s("CODIGO", "02").s("NOMBRE", "MASTERCARD").s("ESTADO", "H").add();
}

void productTable(const os::PathMapper& m) {
    Table t = make(m, kDataFolder, stock::tables::stock());
    struct P {
        const char *code, *name, *pres, *lab, *section;
        std::int64_t price;
        int taxed, units;
    };
    // Prices are in cents, as Decimal(p.price, 2) puts the point two places from the right: 150000
    // is 1500.00. insured() carries amounts worked out from the price of kDrug, so the two must
    // change together. The codes are seven characters with their leading blanks, the width
    // findProduct seeks with.
    const P rows[] = {
        {products::kDrug, "AMOXICILINA 500", "COMP X 16", "BAG", "F", 150000, 0, 16},
        {products::kDrug2, "IBUPROFENO 400", "COMP X 20", "ROE", "F", 80000, 0, 20},
        {products::kTaxedDrug, "VITAMINA C", "EFERV X 10", "BAY", "F", 121000, 1, 10},
        {products::kPerfume, "CREMA HUMECTANTE", "POTE 200 ML", "DDS", "P", 95000, 1, 1},
    };
    for (const P& p : rows)
        Row(t)
            .s("CODIGO", p.code)
            .s("NOMBRE", p.name)
            .s("PRESENTA", p.pres)
            .s("LABORA", p.lab)
            .d("PRECIO", Decimal(p.price, 2))
            .n("STOACT", 20)
            .n("STOFRA", 0)
            .n("UNIDADES", p.units)
            .s("SECCION", p.section)
            .s("ESTADO", "H")
            .s("BAJAS", "0")
            .n("GRAVADO", p.taxed)
            .add();
}

// Writes one copy of the configuration into the given folder. The row with MARCA X is the one a
// FirstMarked read returns, so its PPREVTA and RUTAFISCAL are what the command line works with.
void printerConfig(const os::PathMapper& m, std::string_view folder, const FixtureOptions& o) {
    Table t = make(m, folder, engine::tables::conffis());
    Row(t)
        .n("ID", 1)
        .s("MODELO", "EPSON TM-U220")
        .s("SIGLA", o.sigla)
        .s("PUERTO", o.port)
        .s("VELOCIDAD", "9600")
        .n("PUNTOV", o.puntov)
        .n("PPREVTA", o.pprevta)
        .n("TIEMPO", 800)
        .s("RUTAFISCAL", o.triggerFolder)
        .s("RUTADBF", std::string(kDataFolder) + "\\")
        .s("MARCA", "X")
        .add();
    // An idle set-up: the row choice passes it over.
    Row(t)
        .n("ID", 2)
        .s("MODELO", "HASAR 615")
        .s("SIGLA", "HAS615")
        .s("PUERTO", "COM2")
        .s("VELOCIDAD", "9600")
        .n("PUNTOV", 5)
        .n("PPREVTA", 5)
        .n("TIEMPO", 800)
        .s("RUTAFISCAL", o.triggerFolder)
        .s("RUTADBF", std::string(kDataFolder) + "\\")
        .s("MARCA", " ")
        .add();
}

}  // namespace

void createFixtureSite(const os::PathMapper& m, const FixtureOptions& o) {
    // Both digits are checked before anything is replaced, so a bad option leaves an existing site
    // as it was. Zero is accepted.
    if (o.puntov < 0 || o.puntov > 9 || o.pprevta < 0 || o.pprevta > 9)
        throw std::invalid_argument("a point of sale is one digit");
    const std::string cashDate = o.cashDate.empty() ? os::clock().now().yyyymmdd() : o.cashDate;

    codeTable(m);
    sellers(m);
    // Only the creation matters here: the table stays empty and the returned handle is dropped at
    // once.
    make(m, kDataFolder, shell::tables::sysErr());
    {
        // The single shift row; writePresale reads the shift from this table and stamps it on the
        // header.
        Table t = make(m, kDataFolder, accounts::tables::turnos());
        Row(t)
            .s("TURNRO", "01")
            .date("TURFEC", cashDate)
            .s("TUROPE", "01")
            .s("TURSINO", "N")
            .s("TURMOV", "0X")
            .add();
    }
    customersTable(m);
    insurers(m);
    cards(m);
    productTable(m);
    {
        Table t = make(m, kDataFolder, accounts::tables::tablames());
        static const char* kLast[] = {"3101", "2802", "3103", "3004", "3105", "3006",
                                      "3107", "3108", "3009", "3110", "3011", "3112"};
        // Keys run from 001 to 012, and both dates are day then month with no year: month 3 gives
        // 003, 0103 and 3103. The buffers hold exactly three and four characters plus the
        // terminator.
        for (int month = 1; month <= 12; ++month) {
            char ren[4], first[5];
            std::snprintf(ren, sizeof ren, "0%02d", month);
            std::snprintf(first, sizeof first, "01%02d", month);
            Row(t)
                .s("TABCOD", "MES")
                .s("TABREN", ren)
                .s("TABFED", first)
                .s("TABFEH", kLast[month - 1])
                .add();
        }
    }
    // These tables start empty. PREVENTA and MIMOVIM are passed over because they are created
    // further down under the data path, PREVENTA with its one row.
    for (const TableDef* def : invoicing::tables::all()) {
        if (def->name == "PREVENTA" || def->name == "MIMOVIM")
            continue;
        make(m, kDataFolder, *def);
    }

    const std::string data = "c:\\korvex\\data";
    {
        Table t = make(m, data, shell::tables::mappath());
        Row(t).n("ITEM", 1).s("UNIDAD", "C:").s("PATH", kDataFolder).add();
        Row(t).n("ITEM", 2).s("UNIDAD", "C:").s("PATH", kDataFolder).add();
    }
    {
        Table t = make(m, data, invoicing::tables::preventa());
        Row(t).s("SINO", std::string(1, o.listMode)).add();
    }
    make(m, data, invoicing::tables::mimovim());
    // Both copies of the printer configuration, alike at set-up.
    printerConfig(m, "c:\\korvex\\data", o);
    // The command line takes the pre-sale point from the data copy and the trigger folder from the
    // engine's, so both copies have to be written.
    printerConfig(m, "c:\\korvex\\motorEpson", o);
    // The site buyer lines, set up with the engine: this site has none.
    Table::create(m.mapFile(engine::kSiteLines, ".dbf"), engine::tables::lineasf(),
                  table::CreateMode::Replace);
    // The document kinds of the manual class-A invoice, set up with the engine.
    {
        Table t = make(m, "c:\\korvex\\motorEpson", engine::tables::comprob());
        Row(t).s("DETALLE", "FACTURA A").s("ID", "F").add();
        Row(t).s("DETALLE", "NOTA DE CREDITO A").s("ID", "C").add();
    }
    // A directory is mapped with map(), without the extension mapFile() is given for tables.
    // writeTrigger creates the folder too when it is missing.
    std::filesystem::create_directories(m.map(o.triggerFolder));
}

}  // namespace korvex::presale
