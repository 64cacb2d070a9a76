// The price imports over a fixture STOCK: the file's records, each skip
// reason, withdrawals, deleted and repeated codes, the letter substitution,
// the site's permissions, the perfumery markup, and a row locked elsewhere.
#include "shell/core/price_import.h"

#include <gtest/gtest.h>

#include "shell/core/tables.h"
#include "stock/core/tables.h"
#include "tests/support/temp_dir.h"

namespace korvex::shell {
namespace {

namespace fs = std::filesystem;
using table::Decimal;
using table::Record;
using table::Table;

// One MANUAL.DAT record, field by field at the file's positions.
struct Drug {
    // The defaults make a record the import accepts: code 00123, no withdrawal, and digits with
    // two implied decimals, so precio 000012345 is 123.45 and mfijo2 00000150 is 1.50. Each test
    // changes only the fields it is about.
    std::string troquel = "1234567", nombre = "ASPIRINA", presenta = "20 COMP", mfijo2 = "00000150",
                iomaNor = "N", iomaInt = "I", laborator = "BAYER", precio = "000012345",
                fecha = "20261201", psico = "0", importado = "0", anexo = "1", gravado = "1",
                pami = "S", labora = "BAY", codigo = "00123", bajas = "0",
                codbarra = "7790001112223", unidades = "0001", tamano = "1", heladera = "0",
                sifar = "S";
    std::string bytes() const {
        // The record starts as blanks, so positions that no field covers, such as 153 to 156, stay
        // blank.
        std::string b(kDrugRecordLength, ' ');
        // Positions count from 1. The value is padded with blanks and cut to the field's width, so
        // a write keeps the record's length and cannot run into the next field: put(127, 5,
        // "00123") fills offsets 126 to 130.
        auto put = [&](std::size_t pos, std::size_t width, const std::string& v) {
            b.replace(pos - 1, width, (v + std::string(width, ' ')).substr(0, width));
        };
        put(1, 7, troquel);
        put(8, 44, nombre);
        put(52, 24, presenta);
        put(76, 8, mfijo2);
        put(84, 1, iomaNor);
        put(85, 1, iomaInt);
        put(86, 16, laborator);
        put(102, 9, precio);
        put(111, 8, fecha);
        put(119, 1, psico);
        put(120, 1, importado);
        put(121, 1, anexo);
        put(122, 1, gravado);
        put(123, 1, pami);
        put(124, 3, labora);
        put(127, 5, codigo);
        put(132, 1, bajas);
        put(133, 13, codbarra);
        put(146, 4, unidades);
        put(150, 1, tamano);
        put(151, 1, heladera);
        put(152, 1, sifar);
        // This offset counts from 0, unlike those given to put(): the line end takes positions 157
        // and 158.
        b.replace(156, 2, "\r\n");
        return b;
    }
};

// One perfu.txt record.
struct Perfume {
    // Both amounts carry two implied decimals: cost is 100.00 and pub is 200.00. The article
    // number becomes the product code with a "D" before it, here D012345.
    std::string article = "012345", nombre = "colonia", presenta = "100 ml", tipo = "1",
                cost = "00000010000", pub = "00000020000", codbarra = "7791234567890";
    std::string bytes() const {
        // Built as in Drug::bytes(), with 1-based positions over a blank record, but no line end
        // is written: run() joins the records directly.
        std::string b(kPerfumeryRecordLength, ' ');
        auto put = [&](std::size_t pos, std::size_t width, const std::string& v) {
            b.replace(pos - 1, width, (v + std::string(width, ' ')).substr(0, width));
        };
        put(9, 6, article);
        put(15, 20, nombre);
        put(35, 10, presenta);
        put(84, 1, tipo);
        put(106, 11, cost);
        put(118, 11, pub);
        put(129, 13, codbarra);
        return b;
    }
};

// GoogleTest builds a new fixture, and so a new folder, for each test. The tables start empty,
// which is why tests can name the first imported product as record 1. Settings and rows are
// written through short-lived handles, the import runs on handles of its own, and results are read
// back through fresh ones.
class PriceImportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Table::create(dir / "STOCK.dbf", stock::tables::stock());
        Table::create(dir / "LETRAS.dbf", tables::letras());
        Table::create(dir / "STO2000.dbf", tables::sto2000());
        Table::create(dir / "LABOR.dbf", stock::tables::labor());
    }
    Table open() { return Table::open(dir / "STOCK.dbf", stock::tables::stock()); }
    Table openPerfumery() {
        // STO7, the bar code index, is listed before STO1, the product code index. The perfumery
        // list finds its rows by bar code, while the drug file goes by code.
        return Table::open(dir / "STOCK.dbf",
                           std::vector<table::IndexDef>{{"STO7", ""}, {"STO1", ""}});
    }
    // A product row; returns its record number.
    std::uint32_t addProduct(Table& t, const std::string& codigo, const std::string& nombre,
                             bool deleted = false, const std::string& seccion = "F",
                             const std::string& codbarra = "") {
        // These values differ from the defaults of Drug, so a field the import leaves alone can be
        // told from one it writes: a price of 1.00 against 123.45, for example.
        Record r = t.blankRecord();
        r.setString("CODIGO", codigo);
        r.setString("NOMBRE", nombre);
        r.setString("PRESENTA", "VIEJA PRES");
        r.setString("LABORA", "OLD");
        r.setString("LABORATOR", "VIEJO LAB");
        // Decimal takes the digits and the number of decimals: 100 with 2 is 1.00, and 999 below
        // is 9.99.
        r.setDecimal("PRECIO", Decimal(100, 2));
        r.setDecimal("PRECIOC1", Decimal(999, 2));
        r.setInt("STOACT", 5);
        r.setInt("STOFRA", 2);
        r.setInt("UNIDADES", 10);
        r.setInt("GRAVADO", 0);
        r.setString("SECCION", seccion);
        r.setString("CODBARRA", codbarra);
        r.setString("BAJAS", "0");
        std::uint32_t n = t.append(r);
        // Deleting only marks the row. It keeps its record number, can still be read with row(),
        // and still counts in recCount().
        if (deleted) {
            t.goTo(n);
            t.deleteRecord();
        }
        return n;
    }
    // Records are joined with nothing between them, since each one already ends in its own line
    // end. The tail adds loose bytes after the last record, which makes an incomplete block.
    void writeManual(const std::vector<std::string>& records, const std::string& tail = "") {
        std::string all;
        for (const auto& r : records)
            all += r;
        korvex::testing::writeFile(dir / "MANUAL.DAT", all + tail);
    }
    // With the default wait a locked row is tried once and given up. The letter rules and
    // permissions are read from their tables on each run, so a test must store them before calling
    // this; both tables are empty otherwise.
    ImportReport runDrugs(const table::LockWait& wait = table::LockWait::tryOnce()) {
        Table letras = Table::open(dir / "LETRAS.dbf");
        Table sto2000 = Table::open(dir / "STO2000.dbf");
        Table stock = open();
        ImportHooks hooks;
        hooks.wait = wait;
        // Steps and skips pile up in the fixture over all the runs of one test, so steps.back()
        // belongs to the latest record that reported a step.
        hooks.step = [&](const ImportStep& s) { steps.push_back(s); };
        hooks.skipped = [&](long n, Skip s, const std::string&) { logged.emplace_back(n, s); };
        return importDrugFile(dir / "MANUAL.DAT", stock, readLetras(letras), readSto2000(sto2000),
                              hooks);
    }
    // A handle opened here reads what is stored in the file, not what an importing handle still
    // has in its buffer. Going by record number also reaches deleted rows.
    Record row(std::uint32_t recno) {
        Table t = open();
        t.goTo(recno);
        return t.record();
    }
    std::string field(std::uint32_t recno, const char* name) {
        // The text is copied into a string of its own before the temporary record from row() is
        // gone.
        return std::string(table::trimRight(row(recno).getString(name)));
    }

    korvex::testing::TempDir dir;
    std::vector<ImportStep> steps;
    std::vector<std::pair<long, Skip>> logged;
};

TEST_F(PriceImportTest, ANewProductTakesTheFileValues) {
    Drug d;
    d.nombre = std::string(30, 'N') + "CORTADO AQUI";  // 42 wide: the first 30 stay
    // Cut twice: the file field holds 16 characters and LABORATOR holds 12, so "LABORATORIO "
    // keeps its blank and loses the second word.
    d.laborator = "LABORATORIO LARGO";
    d.unidades = "0000";
    writeManual({d.bytes()});
    ImportReport r = runDrugs();
    ASSERT_EQ(r.end, ImportEnd::Done);
    EXPECT_EQ(r.counts.count(Outcome::Added), 1);
    Record n = row(1);
    // The five-digit file code loses its leading zeros and is set to the right in seven places:
    // 00123 becomes four blanks and 123. Seeks and fixture rows must use this same form.
    EXPECT_EQ(n.getString("CODIGO"), "    123");
    EXPECT_EQ(n.getString("NOMBRE"), std::string(30, 'N'));
    EXPECT_EQ(n.getString("LABORATOR"), "LABORATORIO ");
    EXPECT_EQ(n.getDecimal("PRECIO").toString(), "123.45");
    EXPECT_EQ(n.getDecimal("MFIJO2").toString(), "1.50");
    EXPECT_EQ(n.getDate("FECHAMODI"), "20261201");
    EXPECT_EQ(n.getDecimal("GRAVADO").toString(), "1");
    EXPECT_EQ(n.getDecimal("UNIDADES").toString(), "0");  // stored as read
    EXPECT_EQ(n.getString("SECCION"), "F");
    EXPECT_EQ(n.getString("ESTADO"), "H");
    EXPECT_EQ(n.getString("TIPOPR"), "00");
    EXPECT_EQ(n.getString("ESTUPEFA"), " ");
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].record, 1);  // records read, the first is 1
    EXPECT_EQ(steps[0].panel, Panel::Additions);
    // The line shown joins the name, the presentation, the laboratory and the price, with the
    // values as cut for the table.
    EXPECT_EQ(steps[0].line, std::string(30, 'N') + " 20 COMP LABORATORIO   123.45");
}

TEST_F(PriceImportTest, FieldEdgeCasesOfTheFile) {
    struct Case {
        const char* name;
        std::function<void(Drug&)> edit;
        const char* field;
        const char* expected;
    } cases[] = {
        {"blank price", [](Drug& d) { d.precio = "         "; }, "PRECIO", "0.00"},
        {"blank date", [](Drug& d) { d.fecha = "        "; }, "FECHAMODI", ""},
        {"impossible date", [](Drug& d) { d.fecha = "20260231"; }, "FECHAMODI", ""},
        {"price with leading blanks", [](Drug& d) { d.precio = "    12345"; }, "PRECIO", "123.45"},
        {"blank VAT code", [](Drug& d) { d.gravado = " "; }, "GRAVADO", "0"},
        {"lower case name", [](Drug& d) { d.nombre = "nandu"; }, "NOMBRE",
         "\xD1"
         "AND\xDA"},
        {"withdrawn and not held", [](Drug& d) { d.bajas = "1"; }, "BAJAS", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a new empty table the second case would find code 00123 already held and update
        // it, and the count of one added product would fail.
        Table::create(dir / "STOCK.dbf", stock::tables::stock(), table::CreateMode::Replace);
        Drug d;
        c.edit(d);
        std::string bytes = d.bytes();
        if (std::string(c.name) == "lower case name") {
            // Offset 7 is position 8, where the name starts, so these five bytes replace "nandu".
            // The literal is split because a hex escape takes in every hex digit that follows:
            // joined up, the "a" of "and" would become part of the escape.
            bytes.replace(7, 5,
                          "\xF1"
                          "and\xFA");  // Windows-1252 bytes
        }
        writeManual({bytes});
        ImportReport r = runDrugs();
        // This holds for the withdrawn record too: a withdrawal of a code that is not held adds
        // the product, with BAJAS set to 1.
        EXPECT_EQ(r.counts.count(Outcome::Added), 1);
        Record n = row(1);
        const int f = n.fieldIndex(c.field);
        // The getter follows the column's type, so that each expected value can be plain text: an
        // empty date reads as "", and a number keeps its column's decimals, as in 0.00.
        std::string got =
            n.fields()[static_cast<std::size_t>(f)].def.type == table::FieldType::Date
                ? n.getDate(c.field)
            : n.fields()[static_cast<std::size_t>(f)].def.type == table::FieldType::Numeric
                ? n.getDecimal(c.field).toString()
                : std::string(table::trimRight(n.getString(c.field)));
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(PriceImportTest, EachSkipReasonIsCountedWithItsFirstRecord) {
    Drug ok;
    Drug badCode;
    badCode.codigo = "12A45";
    Drug zero;
    zero.codigo = "00000";
    Drug blankCode;
    blankCode.codigo = "     ";
    Drug badNumber;
    badNumber.precio = "0012A4500";  // VAL would reprice at 12
    Drug badUnits;
    badUnits.unidades = "1-00";
    Drug tooBig;
    // The amount needs ten characters with its point, one more than the column has. Its own code,
    // 00777, means a wrongly accepted record would show up as a second product.
    tooBig.precio = "999999999";  // 9,999,999.99: precio is N 9,2
    tooBig.codigo = "00777";
    writeManual({ok.bytes(), badCode.bytes(), zero.bytes(), blankCode.bytes(), badNumber.bytes(),
                 badUnits.bytes(), tooBig.bytes()},
                "\x1A");
    ImportReport r = runDrugs();
    // Seven whole records and the single byte of the tail, which counts as record 8 and is skipped
    // as a short block.
    EXPECT_EQ(r.counts.read, 8);
    EXPECT_EQ(r.counts.count(Outcome::Added), 1);
    // Letters, all zeros and blanks are all the same reason, at records 2, 3 and 4. Only the first
    // record number is kept for each reason, but the skipped hook is called for every one, which
    // gives the 7 entries below.
    EXPECT_EQ(r.counts.count(Skip::BadCode), 3);
    EXPECT_EQ(r.counts.firstSkipped.at(Skip::BadCode), 2);
    EXPECT_EQ(r.counts.count(Skip::BadNumber), 2);
    EXPECT_EQ(r.counts.firstSkipped.at(Skip::BadNumber), 5);
    EXPECT_EQ(r.counts.count(Skip::DoesNotFit), 1);
    EXPECT_EQ(r.counts.count(Skip::ShortBlock), 1);
    EXPECT_EQ(r.counts.firstSkipped.at(Skip::ShortBlock), 8);
    EXPECT_EQ(logged.size(), 7u);
    Table t = open();
    EXPECT_EQ(t.recCount(), 1u);
    // Outcomes and reasons with a zero count get no line: nothing was updated here, and the text
    // does not mention it. Reasons come in a fixed order, not by record, so record 8 stands before
    // record 2.
    EXPECT_EQ(importSummary(r.counts),
              "Registros leídos: 8\n"
              "Altas: 1\n"
              "Salteados por bloque incompleto: 1 (primero: registro 8)\n"
              "Salteados por código inválido: 3 (primero: registro 2)\n"
              "Salteados por número inválido: 2 (primero: registro 5)\n"
              "Salteados por valor que no cabe en el campo: 1 (primero: registro 7)");
}

TEST_F(PriceImportTest, AHeldProductGetsPricesAndOnlyThePermittedDescriptions) {
    {
        // The inner block closes this handle before runDrugs() opens the table to read the
        // permissions.
        Table s = Table::open(dir / "STO2000.dbf");
        Record r = s.blankRecord();
        r.setInt("RENGLO", 1);
        r.setString("PERMISO", "S");
        s.append(r);
        // The same record is filled again for each row, as append() stores the values it holds at
        // that moment.
        r.setInt("RENGLO", 2);
        r.setString("PERMISO", "N");
        s.append(r);
        r.setInt("RENGLO", 3);
        r.setString("PERMISO", "S");
        std::uint32_t n = s.append(r);  // deleted: does not apply
        s.goTo(n);
        s.deleteRecord();
    }
    Table t = open();
    addProduct(t, "    123", "NOMBRE VIEJO");
    t.close();
    Drug d;
    // A code other than the stored 0, so that a write to GRAVADO would show.
    d.gravado = "9";
    writeManual({d.bytes()});
    ImportReport r = runDrugs();
    EXPECT_EQ(r.counts.count(Outcome::Updated), 1);
    Record n = row(1);
    // Row 1 with S lets the name through. Row 2 says N, row 3 is deleted and there are no others,
    // so the remaining descriptions, the units and the bar code keep their old values: a missing
    // permission counts as a refusal.
    EXPECT_EQ(field(1, "NOMBRE"), "ASPIRINA");
    EXPECT_EQ(field(1, "PRESENTA"), "VIEJA PRES");
    EXPECT_EQ(field(1, "LABORA"), "OLD");
    EXPECT_EQ(field(1, "LABORATOR"), "VIEJO LAB");
    EXPECT_EQ(n.getDecimal("UNIDADES").toString(), "10");
    EXPECT_EQ(field(1, "CODBARRA"), "");
    EXPECT_EQ(n.getDecimal("GRAVADO").toString(), "0");  // never changes
    EXPECT_EQ(n.getDecimal("PRECIO").toString(), "123.45");
    EXPECT_EQ(n.getDecimal("STOACT").toString(), "5");
    EXPECT_EQ(n.getDecimal("STOFRA").toString(), "2");
    // The troquel and the state are written without a permission, as the price is.
    EXPECT_EQ(field(1, "TROQUEL"), "1234567");
    EXPECT_EQ(field(1, "ESTADO"), "H");
    EXPECT_EQ(steps.back().panel, Panel::Updates);
}

TEST_F(PriceImportTest, LetterRulesApplyInOrderOnUpperCasedBytes) {
    {
        Table l = Table::open(dir / "LETRAS.dbf");
        auto add = [&](const char* a, const char* b) {
            Record r = l.blankRecord();
            r.setString("LETRA", a);
            r.setString("LETRA1", b);
            return l.append(r);
        };
        add("#", "N");
        add("$", "O");
        add("a", "Z");  // names are upper-cased first: never applies
        // If this deleted rule were applied, the name would come out as ASQIRINA.
        std::uint32_t n = add("P", "Q");
        l.goTo(n);
        l.deleteRecord();
    }
    Drug d;
    d.nombre = "   ASPIRI#A $RIGI#AL PLUS";
    d.presenta = "  CAJA";
    writeManual({d.bytes()});
    runDrugs();
    // The three leading blanks go when a rule replaces something in the text, and the result is
    // padded to the column's 30 characters. In PRESENTA no rule matches, so its two blanks remain.
    EXPECT_EQ(row(1).getString("NOMBRE"), "ASPIRINA ORIGINAL PLUS        ");
    EXPECT_EQ(row(1).getString("PRESENTA").substr(0, 6), "  CAJA");  // no letter: blanks kept
}

TEST_F(PriceImportTest, WithdrawalsMarkHeldProductsAndDeleteNothing) {
    Table t = open();
    std::uint32_t five = addProduct(t, "    123", "CON STOCK");
    std::uint32_t negative = addProduct(t, "    124", "NEGATIVO");
    // One product has stock 5 and the other -1; the quantity makes no difference to a withdrawal,
    // and it is not changed by one.
    t.goTo(negative);
    t.setInt("STOACT", -1);
    t.close();
    Drug a;
    a.bajas = "1";
    Drug b = a;
    b.codigo = "00124";
    writeManual({a.bytes(), b.bytes()});
    ImportReport r = runDrugs();
    EXPECT_EQ(r.counts.count(Outcome::Withdrawn), 2);
    for (std::uint32_t n : {five, negative}) {
        Record x = row(n);
        EXPECT_FALSE(x.isDeleted());
        EXPECT_EQ(x.getString("BAJAS"), "1");
        EXPECT_EQ(x.getDecimal("PRECIO").toString(), "1.00");  // nothing else written
    }
    EXPECT_EQ(row(negative).getDecimal("STOACT").toString(), "-1");
}

// While a code has live rows, all of them are repriced and its deleted rows are passed over. If
// only deleted rows have the code, the first is repriced and stays deleted, and no product is
// added.
TEST_F(PriceImportTest, LiveDeletedAndRepeatedCodes) {
    Table t = open();
    std::uint32_t live1 = addProduct(t, "    123", "VIVA UNO");
    std::uint32_t dead = addProduct(t, "    123", "BORRADA", true);
    std::uint32_t live2 = addProduct(t, "    123", "VIVA DOS");
    std::uint32_t onlyDead1 = addProduct(t, "    200", "SOLO BORRADA", true);
    std::uint32_t onlyDead2 = addProduct(t, "    200", "OTRA BORRADA", true);
    t.close();
    Drug held;
    Drug deleted;
    deleted.codigo = "00200";
    Drug fresh;
    fresh.codigo = "00300";
    Drug again = fresh;
    again.precio = "000000999";
    writeManual({held.bytes(), deleted.bytes(), fresh.bytes(), again.bytes()});
    ImportReport r = runDrugs();
    // Counts go by file record, not by table row: the record for code 123 changes two rows but
    // counts once. The other two are code 200 and the second record for code 300.
    EXPECT_EQ(r.counts.count(Outcome::Updated), 3);
    EXPECT_EQ(r.counts.count(Outcome::Added), 1);
    EXPECT_EQ(row(live1).getDecimal("PRECIO").toString(), "123.45");
    EXPECT_EQ(row(live2).getDecimal("PRECIO").toString(), "123.45");
    EXPECT_EQ(row(dead).getDecimal("PRECIO").toString(), "1.00");
    EXPECT_EQ(row(onlyDead1).getDecimal("PRECIO").toString(), "123.45");
    EXPECT_TRUE(row(onlyDead1).isDeleted());
    EXPECT_EQ(row(onlyDead2).getDecimal("PRECIO").toString(), "1.00");
    Table after = open();
    EXPECT_EQ(after.recCount(), 6u);  // the repeated new code is one product
    // The second record for the new code finds the row added moments before and replaces its
    // 123.45 with 9.99, so the last record in the file wins.
    EXPECT_EQ(row(6).getDecimal("PRECIO").toString(), "9.99");
}

TEST_F(PriceImportTest, ARowLockedElsewhereIsSkippedAndASaleMeanwhileStays) {
    Table t = open();
    std::uint32_t locked = addProduct(t, "    123", "BLOQUEADA");
    std::uint32_t sold = addProduct(t, "    124", "VENDIDA");
    t.close();
    Table other = open();  // another station: holds one row, sells from the other
    // The lock belongs to this handle, and moving to another row further down does not release it:
    // the import still finds the first row locked.
    other.goTo(locked);
    ASSERT_TRUE(other.lockRecord());
    Drug a;
    Drug b;
    b.codigo = "00124";
    writeManual({a.bytes(), b.bytes()});

    Table stock = open();
    Table letras = Table::open(dir / "LETRAS.dbf");
    ImportHooks hooks;
    int prompts = 0;
    // The prompt is asked when a row is locked. Returning false gives up that row only, and the
    // import goes on to the next record.
    hooks.wait = table::LockWait::withPrompt([&] {
        ++prompts;
        return false;  // Esc
    });
    std::vector<std::pair<long, Skip>> skipped;
    hooks.skipped = [&](long n, Skip s, const std::string&) { skipped.emplace_back(n, s); };
    // The sale lands between the import's read of the row and its write:
    // the import reads the row again under its lock.
    hooks.step = [&](const ImportStep&) {};
    stock.setOrder("STO1");
    // This loads the row with STOACT 5 into the import's own handle. The other station then stores
    // 4, before the import is called. Writing back the old buffer would restore 5, so the final
    // check of 4 shows that the row was read again.
    ASSERT_TRUE(stock.seek("    124"));  // the import's handle read the row before
    other.goTo(sold);
    other.setInt("STOACT", 4);
    ImportReport r = importDrugFile(dir / "MANUAL.DAT", stock, readLetras(letras), {}, hooks);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(r.counts.count(Skip::Locked), 1);
    EXPECT_EQ(skipped, (std::vector<std::pair<long, Skip>>{{1, Skip::Locked}}));
    EXPECT_EQ(r.counts.count(Outcome::Updated), 1);
    EXPECT_EQ(row(locked).getDecimal("PRECIO").toString(), "1.00");
    EXPECT_EQ(row(sold).getDecimal("PRECIO").toString(), "123.45");
    EXPECT_EQ(row(sold).getDecimal("STOACT").toString(), "4");
}

TEST_F(PriceImportTest, MissingAndEmptyFilesWriteNothing) {
    // The fixture creates no MANUAL.DAT, so the first run cannot open it. A file of zero bytes
    // ends differently, as Empty.
    ImportReport r = runDrugs();
    EXPECT_EQ(r.end, ImportEnd::CannotOpen);
    writeManual({});
    r = runDrugs();
    EXPECT_EQ(r.end, ImportEnd::Empty);
    EXPECT_EQ(open().recCount(), 0u);
}

// ---- perfumery

class PerfumeryTest : public PriceImportTest {
  protected:
    // Each call appends another DDS row and leaves earlier ones in place. The text must be a valid
    // number, since the parsed result is used without a check.
    void setMarkup(const char* percent, bool deleted = false) {
        Table l = Table::open(dir / "LABOR.dbf", stock::tables::labor());
        Record r = l.blankRecord();
        r.setString("CODLAB", "DDS");
        r.setDecimal("PORCENTEJE", *Decimal::parse(percent));
        std::uint32_t n = l.append(r);
        if (deleted) {
            l.goTo(n);
            l.deleteRecord();
        }
    }
    ImportReport run(const std::vector<Perfume>& records) {
        std::string all;
        for (const auto& p : records)
            all += p.bytes();
        korvex::testing::writeFile(dir / "perfu.txt", all);
        Table labor = Table::open(dir / "LABOR.dbf", stock::tables::labor());
        Table stock = openPerfumery();
        ImportHooks hooks;
        // A fixed day makes FECHAMODI predictable: the records have no date of their own, unlike
        // those of the drug file.
        hooks.today = "20261227";
        hooks.skipped = [&](long n, Skip s, const std::string&) { logged.emplace_back(n, s); };
        return importPerfumeryList(dir / "perfu.txt", stock, perfumeryMarkup(labor), hooks);
    }
};

// The record itself is valid each time, so only the markup can stop the run. In the last run the
// deleted row of 80 is still in the table beside the live 0.
TEST_F(PerfumeryTest, NoMarkupMissingZeroOrDeletedReadsNothing) {
    EXPECT_EQ(run({Perfume{}}).end, ImportEnd::NoMarkup);
    setMarkup("80", true);
    EXPECT_EQ(run({Perfume{}}).end, ImportEnd::NoMarkup);
    setMarkup("0");
    EXPECT_EQ(run({Perfume{}}).end, ImportEnd::NoMarkup);
    EXPECT_EQ(open().recCount(), 0u);
}

TEST_F(PerfumeryTest, ANewCostRecordAddsAPerfumeryProduct) {
    setMarkup("80");
    Perfume two;
    two.tipo = "2";
    two.codbarra = "7790000000002";
    ImportReport r = run({Perfume{}, two});
    // Only type 1 adds a product. The type 2 record has an unknown bar code too, and is counted as
    // NotAdded.
    EXPECT_EQ(r.counts.count(Outcome::Added), 1);
    EXPECT_EQ(r.counts.count(Outcome::NotAdded), 1);
    Record n = row(1);
    EXPECT_EQ(n.getString("CODIGO"), "D012345");
    EXPECT_EQ(n.getString("TROQUEL"), "0012345");
    EXPECT_EQ(field(1, "NOMBRE"), "COLONIA");
    // The price is the cost divided by the percentage: 100.00 / 0.80 = 125.00. It is not the cost
    // plus 80 per cent.
    EXPECT_EQ(n.getDecimal("PRECIO").toString(), "125.00");
    EXPECT_EQ(n.getDecimal("PRECIOCO").toString(), "100.00");
    EXPECT_EQ(n.getDecimal("PRECIOC1").toString(), "200.00");
    EXPECT_EQ(n.getString("SECCION"), "P");
    EXPECT_EQ(n.getDate("FECHAMODI"), "20261227");
    EXPECT_EQ(n.getString("COSVEN"), "V");
    EXPECT_EQ(open().recCount(), 1u);
}

// Rows are found by bar code alone: the article number of all four records would give D012345,
// which no row has.
TEST_F(PerfumeryTest, FoundRowsOfBothSectionsAreRepricedOthersLeftAlone) {
    setMarkup("70");
    Table t = open();
    std::uint32_t f = addProduct(t, "D000001", "FARMACIA", false, "F", "7790000000001");
    std::uint32_t p = addProduct(t, "D000002", "PERFUMERIA", false, "P", "7790000000002");
    std::uint32_t x = addProduct(t, "D000003", "OTRA", false, "X", "7790000000003");
    std::uint32_t dead = addProduct(t, "D000004", "BORRADA", true, "F", "7790000000004");
    t.close();
    Perfume a;
    a.codbarra = "7790000000001";
    a.cost = "00000000100";  // 1.00 / 0.70 = 1.428...: 1.43
    Perfume b = a;
    b.codbarra = "7790000000002";
    Perfume c = a;
    c.codbarra = "7790000000003";
    Perfume d = a;
    d.codbarra = "7790000000004";
    d.tipo = "2";
    ImportReport r = run({a, b, c, d});
    // The rows of sections F and P and the deleted one are updated; section X is found but left as
    // it was.
    EXPECT_EQ(r.counts.count(Outcome::Updated), 3);
    EXPECT_EQ(r.counts.count(Outcome::Unchanged), 1);
    EXPECT_EQ(row(f).getDecimal("PRECIO").toString(), "1.43");
    EXPECT_EQ(row(f).getDecimal("PRECIOC1").toString(), "9.99");  // a cost record keeps it
    EXPECT_EQ(row(p).getDecimal("PRECIO").toString(), "1.43");
    EXPECT_EQ(row(x).getDecimal("PRECIO").toString(), "1.00");
    // A type 2 record writes the public price to PRECIOC1 and leaves PRECIO alone, the reverse of
    // a cost record on a held row. A deleted row is updated too, and stays deleted.
    EXPECT_EQ(row(dead).getDecimal("PRECIOC1").toString(), "200.00");
    EXPECT_EQ(row(dead).getDecimal("PRECIO").toString(), "1.00");
    EXPECT_TRUE(row(dead).isDeleted());
    EXPECT_EQ(field(f, "NOMBRE"), "FARMACIA");
}

TEST_F(PerfumeryTest, BlankBarCodesAndHeldCodesAreSkipped) {
    setMarkup("80");
    Table t = open();
    addProduct(t, "D012345", "YA EXISTE", false, "P", "7790000000009");
    t.close();
    Perfume blank;
    blank.codbarra = "";
    Perfume held;  // a new bar code whose "D" code is taken
    Perfume badCost;
    // The cost has a letter O among its digits. This record has the same article and bar code as
    // the one before, yet counts as a bad number, so the amounts are checked before the held code.
    badCost.cost = "0000001O000";
    ImportReport r = run({blank, held, badCost});
    EXPECT_EQ(r.counts.count(Skip::BlankBarcode), 1);
    EXPECT_EQ(r.counts.count(Skip::CodeHeld), 1);
    EXPECT_EQ(r.counts.count(Skip::BadNumber), 1);
    EXPECT_EQ(open().recCount(), 1u);
}

}  // namespace
}  // namespace korvex::shell
