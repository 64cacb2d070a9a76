/*
 * Builds a throwaway directory tree with small product, seller, customer, insurer and plan tables,
 * and hands out open tables on it. The constructor creates the empty tables first, then fills them
 * through the row helpers, which append one record and, where asked, delete it again. The values
 * are chosen in pairs that nearly collide, such as insurer codes 1 and 100, so that the lookups
 * can be tested for wrong matches. The tests depend on these exact values. The tree belongs to the
 * object, so tables opened from it should not outlive it.
 */
#pragma once
// A site for the counter-sale tests: a root whose data folder
// \oldsys\prg\dbf holds STOCK, VENDE, CLIENTE, MUTUAL and TABLAM (with
// their index files) filled with a few rows each, a deleted one among them,
// and whose sale folder \oldsys\prg\wventas exists empty. snapshot() reads
// every file of both folders, so a test can tell that nothing was written.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "accounts/core/tables.h"
#include "platform/table/table.h"
#include "shell/core/tables.h"
#include "stock/core/tables.h"
#include "tests/support/temp_dir.h"

namespace korvex::invoicing::counter_sale::testing {

// One product row to write. The price is in cents, so 1234 is stored as 12.34.
struct StockItem {
    const char* codigo;
    const char* nombre;
    const char* presenta;
    const char* laborator;
    const char* troquel;
    const char* codbarra;
    std::int64_t cents;
    bool deleted = false;
};

class CounterSite {
  public:
    // The path members and the temporary directory are already set when this body runs, as member
    // initialisers come first. The files have to be created before open() can be used on them.
    CounterSite() {
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(sales);
        for (const table::TableDef* def :
             {&stock::tables::stock(), &shell::tables::vende(), &accounts::tables::cliente(),
              &accounts::tables::mutual(), &accounts::tables::tablam()})
            table::Table::create(data / (def->name + ".DBF"), *def);

        // The first two troqueles share the digits 1234, so a short entry has two candidates. The
        // third product is deleted but has a troquel and barcode of its own to be sought by. The Ñ
        // byte stands in a separate literal because a hex escape would also swallow the A after
        // it.
        for (const StockItem& s : {
                 StockItem{"  10001", "IBUPIRAC 400 MG COMPRIMIDOS RECUBIERTOS", "X 10", "PFIZER",
                           "1234567", "7790000000011", 1000},
                 StockItem{"  10002", "IBUPIRAC 600", "X 20", "PFIZER", "1234999", "7790000000028",
                           1234},
                 StockItem{"  10003", "BORRADO", "X 1", "BAJA", "5555555", "7790000000035", 500,
                           true},
                 StockItem{"D000004",
                           "\xD1"
                           "ANDU COLONIA",
                           "100 ML", "PERFUMES", "7000001", "7791234567890", 99999},
             })
            product(s);

        table::Table vende = open(shell::tables::vende());
        seller(vende, "01", "GOMEZ MARIA", false);
        seller(vende, "02", "BORRADO", true);
        // A one-digit code padded to two characters, to be found when just "7" is typed.
        seller(vende, "7 ", "PEREZ JUAN", false);

        table::Table cliente = open(accounts::tables::cliente());
        customer(cliente, "0001", "ABRAHAM JOSE", "SAN MARTIN 100", 150000, false);
        customer(cliente, "0002", "ABRIL ANA", "MITRE 200", 0, false);
        customer(cliente, "0003", "ABEL BORRADO", "BELGRANO 1", 0, true);
        // Two Ñ bytes, the first as the initial letter. The split before E is needed because E
        // would be read as another hex digit of the escape.
        customer(cliente, "0004",
                 "\xD1"
                 "U\xD1"
                 "EZ CARLOS",
                 "ROCA 4", 20000, false);
        customer(cliente, "0005", "ZAPATA LUIS", "SARMIENTO 5", 0, false);

        table::Table mutual = open(accounts::tables::mutual());
        // Codes 1 and 100 begin alike, so a search by prefix would confuse them. Insurer 200 is
        // the only one with a status, and 300 is deleted.
        insurer(mutual, "1", "OSDE", "", false);
        insurer(mutual, "100", "OSPAC", "", false);
        insurer(mutual, "200", "OSPRERA SUSPENDIDA", "S", false);
        insurer(mutual, "300", "OSBORRADA", "", true);

        table::Table tablam = open(accounts::tables::tablam());
        // TABREN joins the insurer's code, padded to three characters, with a three-digit plan
        // number: "1  001" is plan 001 of insurer 1.
        plan(tablam, "1  001", "PLAN 210 OSDE", "  50.00", 1000, 500);
        plan(tablam, "1  002", "PLAN 310 OSDE", " 100.00", 2000, 0);
        plan(tablam, "100001", "OSPAC GENERAL", "  40.00", 4000, 1500);
        plan(tablam, "200001", "PLAN SUSPENDIDO", "  30.00", 0, 0);
        // Another class with the insurer's code: never a plan.
        table::Record r = tablam.blankRecord();
        r.setString("TABCOD", "COS");
        r.setString("TABREN", "1  001");
        r.setString("TABDAT", "NO ES PLAN");
        tablam.append(r);
    }

    // Each call opens the file anew, so a test can hold a table of its own beside others.
    table::Table open(const table::TableDef& def) const {
        return table::Table::open(data / (def.name + ".DBF"), def);
    }

    void product(const StockItem& s) {
        table::Table t = open(stock::tables::stock());
        table::Record r = t.blankRecord();
        r.setString("CODIGO", s.codigo);
        // Cut to 30 characters: the first product's 39 become "IBUPIRAC 400 MG COMPRIMIDOS RE".
        r.setString("NOMBRE", std::string(s.nombre).substr(0, 30));
        r.setString("PRESENTA", s.presenta);
        r.setString("LABORATOR", s.laborator);
        r.setString("TROQUEL", s.troquel);
        r.setString("CODBARRA", s.codbarra);
        r.setDecimal("PRECIO", table::Decimal(s.cents, 2));
        // The append leaves the new record current, which is what lets deleteRecord below strike
        // this row and no other.
        t.append(r);
        if (s.deleted)
            t.deleteRecord();
    }

    static void seller(table::Table& t, const char* code, const char* name, bool deleted) {
        table::Record r = t.blankRecord();
        r.setString("VENCOD", code);
        r.setString("VENNOM", name);
        // Filler, the same for each seller.
        r.setString("PASSW", "SECRETO");
        t.append(r);
        if (deleted)
            t.deleteRecord();
    }
    static void customer(table::Table& t, const char* code, const char* name, const char* address,
                         std::int64_t limitCents, bool deleted) {
        table::Record r = t.blankRecord();
        r.setString("CLICOD", code);
        r.setString("CLINOM", name);
        r.setString("CLIDOM", address);
        r.setDecimal("CLILIM", table::Decimal(limitCents, 2));
        // The same two sums for each customer; together they give 75.25, the total that the
        // customer list must show.
        r.setDecimal("CLIENE", table::Decimal(10050, 2));  // 100.50
        r.setDecimal("CLIDIC", table::Decimal(-2525, 2));  // -25.25
        r.setString("CLIEST", "A");
        r.setString("CLIEST2", "B");
        r.setString("CLIAUT1", "HIJA");
        t.append(r);
        if (deleted)
            t.deleteRecord();
    }
    // Only code, name and status vary; the other three columns hold fixed values that the tests
    // read back.
    static void insurer(table::Table& t, const char* code, const char* name, const char* estmut,
                        bool deleted) {
        table::Record r = t.blankRecord();
        r.setString("CODMUT", code);
        r.setString("NOMMUT", name);
        r.setString("ESTMUT", estmut);
        r.setString("FORMUT", "M");
        r.setString("COSEGURO", "S");
        r.setString("MEDICOS", "N");
        t.append(r);
        if (deleted)
            t.deleteRecord();
    }
    static void plan(table::Table& t, const char* tabren, const char* name, const char* percent,
                     std::int64_t tabpor, std::int64_t tabpor1) {
        // TABDAT packs two values into one text: the name padded to 30 characters, then the
        // percentage in seven, as in "  50.00". Without the padding the percentage would start at
        // a different place for each name.
        std::string tabdat(name);
        tabdat.resize(30, ' ');
        tabdat += percent;
        table::Record r = t.blankRecord();
        r.setString("TABCOD", "PLA");
        r.setString("TABREN", tabren);
        r.setString("TABDAT", tabdat);
        r.setDecimal("TABPOR", table::Decimal(tabpor, 2));
        r.setDecimal("TABPOR1", table::Decimal(tabpor1, 2));
        r.setString("USUARIOS", "USUARIO");
        r.setString("PASSWORD", "CLAVE");
        t.append(r);
    }

    // Every file of the data and sale folders, by name, with its bytes.
    std::map<std::string, std::string> snapshot() const {
        // The key is the file name without its folder, so the two folders must not hold files of
        // the same name. A file added or removed changes the map as much as altered bytes do.
        std::map<std::string, std::string> out;
        for (const auto& folder : {data, sales})
            for (const auto& e : std::filesystem::directory_iterator(folder))
                out[e.path().filename().string()] = korvex::testing::readFile(e.path());
        return out;
    }

    // Must stay declared before the two paths: members are initialised in declaration order and
    // both paths are built from dir.path().
    korvex::testing::TempDir dir;
    std::filesystem::path data = dir.path() / "c" / "oldsys" / "prg" / "dbf";
    std::filesystem::path sales = dir.path() / "c" / "oldsys" / "prg" / "wventas";
};

}  // namespace korvex::invoicing::counter_sale::testing
