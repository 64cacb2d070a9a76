// The shortage list and the wholesaler orders: the product entry rule over a
// fixture STOCK, the list's merged lines and their write-back against a
// second process, order generation (numbers, sections, sums, refusals, a
// FALTAS lock held elsewhere, two stations at once) and the order file's
// bytes, its replacement and a folder that cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/table/table.h"
#include "purchasing/core/orders.h"
#include "purchasing/core/tables.h"
#include "stock/core/tables.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace korvex::purchasing {
namespace {

using table::Decimal;
using table::LockWait;
using table::Table;
using table::Value;

// Runs the shortage list, order generation, order review and the order file against real table
// files in a temporary folder. OrdersFolder creates STOCK, FALTAS, DROGUERI and PEDINRO there, its
// add functions append the rows, and a test then calls the function under test and compares what
// the tables hold afterwards, through the open tables or through rowsOf, which opens the file
// again. Tests about other stations start a child process with its own open tables, and signals
// fix which side goes first. OrderFileTest works on a single order table instead and points the
// system's paths at its own folder, so that the trash falls inside it.
struct Product {
    std::string codigo, nombre, presenta, troquel, codbarra, seccion;
    std::int64_t stoact = 0, stofra = 0;
};

struct Shortage {
    std::string falcod;
    std::int64_t falcan;
    std::string falsec, faljue, falest;
};

class OrdersFolder {
  public:
    OrdersFolder()
        : stock(made("STOCK", stock::tables::stock())),
          faltas(made("FALTAS", tables::faltas())),
          drogueri(made("DROGUERI", tables::drogueri())),
          pedinro(made("PEDINRO", tables::pedinro())) {}
    // The extension is written in lower case here, while the order tables get ".DBF"; a test that
    // opens one of these files by path must spell it the same way.
    Table made(const std::string& name, const table::TableDef& def) {
        Table::create(dir / (name + ".dbf"), def);
        return Table::open(dir / (name + ".dbf"), def);
    }
    // LABORATOR is the same "LAB" for each product, which is why the order rows expected below
    // carry it.
    void add(const Product& p) {
        table::Record r = stock.blankRecord();
        r.setString("CODIGO", p.codigo);
        r.setString("NOMBRE", p.nombre);
        r.setString("PRESENTA", p.presenta);
        r.setString("LABORATOR", "LAB");
        r.setString("TROQUEL", p.troquel);
        r.setString("CODBARRA", p.codbarra);
        r.setString("SECCION", p.seccion);
        r.setInt("STOACT", p.stoact);
        r.setInt("STOFRA", p.stofra);
        stock.append(r);
    }
    std::uint32_t add(const Shortage& s) {
        table::Record r = faltas.blankRecord();
        r.setString("FALCOD", s.falcod);
        r.setInt("FALCAN", s.falcan);
        r.setString("FALSEC", s.falsec);
        r.setString("FALJUE", s.faljue);
        r.setString("FALEST", s.falest);
        return faltas.append(r);
    }
    // ULT_PEDI holds the number the next order will take, not the last one used: with 7 stored the
    // order becomes ABC00007.DBF and the field then reads 8.
    void wholesaler(const std::string& code, std::int64_t next, const std::string& archenv = "") {
        table::Record r = drogueri.blankRecord();
        r.setString("COD_DROG", code);
        r.setString("NOM_DROG", "DROGUERIA " + code);
        r.setInt("ULT_PEDI", next);
        r.setString("ARCHENV", archenv);
        drogueri.append(r);
    }
    // The values come back in record order, so position n of an expected list is the n-th shortage
    // the test added. Returning true keeps the scan going.
    std::vector<std::int64_t> quantities() {
        std::vector<std::int64_t> out;
        faltas.scan([&](std::uint32_t, const table::Record& r) {
            out.push_back(r.getDecimal("FALCAN").toInt64());
            return true;
        });
        return out;
    }
    // The lookup result is used without a test, so the code must be one that wholesaler() has
    // added.
    std::int64_t nextNumber(const std::string& code) {
        return findWholesaler(drogueri, code)->nextNumber;
    }
    // The clock is fixed at 27 December 2026, 09:05:07, so the date and time written to PEDINRO
    // can be compared as text. A rubro is one section letter, or "T" for the whole list, rows
    // without a section included.
    Generation generate(const std::string& rubro, const LockWait& wait = LockWait::tryOnce()) {
        return generateOrder(dir.path(), drogueri, faltas, stock, pedinro, "ABC", rubro, wait,
                             {2026, 12, 27, 9, 5, 7});
    }

    // Must stay the first member: the constructor's calls to made() already use the folder while
    // the tables are being initialised, and members are destroyed in reverse, so the tables go
    // before the folder does.
    korvex::testing::TempDir dir;
    Table stock, faltas, drogueri, pedinro;
};

// Rows of a table as "field|field|..." with trailing blanks dropped.
std::vector<std::string> rowsOf(const std::filesystem::path& path,
                                const std::vector<std::string>& fields) {
    // A separate opening by path, so the strings show what reached the file and not what a
    // fixture's table object holds.
    Table t = Table::open(path);
    std::vector<std::string> out;
    t.scan([&](std::uint32_t, const table::Record& r) {
        std::string line;
        for (const std::string& f : fields) {
            std::string v = r.getString(f);
            while (!v.empty() && v.back() == ' ')
                v.pop_back();
            // Leading blanks go as well, so that a number padded on the left compares as its bare
            // digits.
            while (!v.empty() && v.front() == ' ')
                v.erase(0, 1);
            // No bar is written while the line is still empty, so blank fields at the front
            // vanish: "", "" and "A" give "A", not "||A". The field lists in these tests therefore
            // start with a field that is filled.
            line += (line.empty() ? "" : "|") + v;
        }
        out.push_back(line);
        return true;
    });
    return out;
}

// ---- the product entry rule

TEST(ProductEntry, FindsByTroquelOrBarcodePrefixAndOpensThePickerForNames) {
    OrdersFolder f;
    f.add({"0000001", "ASPIRINA", "X 20", "1234567", "7791234567890", "F"});
    f.add({"0000002", "ÑANDU CREMA", "X 1", "7654321", "1234567A", "P"});
    f.add({"0000003", "BAYASPIRINA", "X 10", "1234999", "12345678901", "F"});
    // The kind follows from the trimmed text. Up to seven digits search TROQUEL, so "1234999  "
    // still counts as seven; from the eighth character on, seven leading digits make it a barcode,
    // even when the eighth is a letter. A letter earlier than that, as in "12A", makes it a name.
    struct Case {
        const char* typed;
        EntryKind kind;
        const char* codigo;  // "" none
        const char* told;    // "" nothing
        const char* prip;    // "" no picker
    } cases[] = {
        {"1234", EntryKind::Troquel, "0000001", "", ""},  // first troquel in key order
        {"1234567", EntryKind::Troquel, "0000001", "", ""},
        {"1234999  ", EntryKind::Troquel, "0000003", "", ""},
        {"12345678", EntryKind::Barcode, "0000003", "", ""},
        {"1234567A", EntryKind::Barcode, "0000002", "", ""},  // the letter is the eighth
        {"9999", EntryKind::Troquel, "", " Producto por Troquel no Encontrado..!! ", ""},
        {"99999999", EntryKind::Barcode, "", " Producto por Cod.Barras no Encontrado..!! ", ""},
        {"12A", EntryKind::Name, "", "", "12A"},
        {"\xF1"
         "andu",
         EntryKind::Name, "0000002", "",
         "\xD1"
         "ANDU"},
        {"   ", EntryKind::Blank, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(classifyProductEntry(c.typed), c.kind);
        // Both start empty for each case, so an expected "" also proves that no message was shown
        // or that the picker stayed closed.
        std::string told, prip;
        EntrySteps steps{[&](std::string_view m) { told = std::string(m); },
                         [&](std::string_view p) -> std::optional<std::string> {
                             prip = std::string(p);
                             if (p ==
                                 "\xD1"
                                 "ANDU")
                                 return std::string("0000002");
                             return std::nullopt;
                         }};
        auto recno = enterProduct(c.typed, f.stock, steps);
        if (*c.codigo) {
            ASSERT_TRUE(recno);
            // The picker hands back a product code, yet enterProduct returns a record number, so
            // the code is checked by going to that row.
            f.stock.goTo(*recno);
            EXPECT_EQ(f.stock.getString("CODIGO"), c.codigo);
        } else {
            EXPECT_FALSE(recno);
        }
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(prip, c.prip);
    }
}

// Six characters is the limit, and the sign takes one of them: 999999 passes, while -100000 needs
// seven and is refused. Blanks around the number are dropped, a blank inside it is not.
TEST(ProductEntry, AQuantityMustBeAWholeNumberThatFitsSixDigits) {
    EXPECT_EQ(parseQuantity(" 12 "), 12);
    EXPECT_EQ(parseQuantity("-3"), -3);
    EXPECT_EQ(parseQuantity("999999"), 999999);
    for (const char* bad : {"", "1.5", "12a", "1000000", "-100000", "1 2"})
        EXPECT_FALSE(parseQuantity(bad)) << bad;
}

// ---- the shortage list

TEST(ShortageList, ListsProductsAboveZeroMergingIdenticalRowsInNameOrder) {
    OrdersFolder f;
    f.add({"0000001", "ZETA", "X 1", "1", "", ""});
    f.add({"0000002", "ALFA", "X 2", "2", "", ""});
    f.add({"0000001", "ZETA", "X 1", "1", "", ""});  // two STOCK rows would double a line
    // The append leaves the new row current, so this deletes the second ZETA and leaves the first
    // one live.
    f.stock.deleteRecord();
    f.add(Shortage{"0000001", 1, "", "", ""});
    f.add(Shortage{"0000001", 1, "", "", ""});  // identical: one line
    f.add(Shortage{"0000002", 3, "", "1", ""});
    f.add(Shortage{"0000002", 0, "", "", ""});   // off the list
    f.add(Shortage{"0000002", -2, "", "", ""});  // below 0: off the list
    f.add(Shortage{"0000009", 5, "", "", ""});   // no product
    table::Result lines = shortageLines(f.faltas, f.stock);
    ASSERT_EQ(lines.rowCount(), 2u);
    EXPECT_EQ(lines.ref(0).text("NOMBRE").substr(0, 4), "ALFA");
    EXPECT_EQ(lines.ref(0).text("FALJUE"), "1");
    EXPECT_EQ(lines.ref(1).text("FALCOD"), "0000001");
    EXPECT_EQ(lines.ref(1).text("CODIGO"), "0000001");
    // The merged line shows 1, the quantity both rows hold, not their sum of 2. Adding up happens
    // when an order is generated.
    EXPECT_EQ(lines.ref(1).number("FALCAN").toInt64(), 1);
}

TEST(ShortageList, AChangeReachesEveryRowStillHoldingTheValueRead) {
    // A row is reached when both the product and the old value match. In the first change row 3
    // fails on its quantity of 4 and row 4 on its code, though it also holds 1.
    OrdersFolder f;
    f.add(Shortage{"0000001", 1, "", "0", ""});
    f.add(Shortage{"0000001", 1, "", "0", ""});
    f.add(Shortage{"0000001", 4, "", "1", ""});  // another line of the product
    f.add(Shortage{"0000002", 1, "", "0", ""});
    // "Borrar" on the merged line zeroes both of its rows and nothing else.
    ShortageChange c = changeShortage(f.faltas, "0000001", "FALCAN", Value::number(Decimal(1, 0)),
                                      Value::number(Decimal(0, 0)), LockWait::tryOnce());
    EXPECT_EQ(c.changed, 2u);
    EXPECT_EQ(f.quantities(), (std::vector<std::int64_t>{0, 0, 4, 1}));
    // "Falta Alta": rows of the product still at level "0" (none left at 1
    // quantity, but the level is matched, not the quantity).
    c = changeShortage(f.faltas, "0000001", "FALJUE", Value::text("0"), Value::text("1"),
                       LockWait::tryOnce());
    EXPECT_EQ(c.changed, 2u);
    EXPECT_EQ(rowsOf(f.dir / "FALTAS.dbf", {"FALJUE"}),
              (std::vector<std::string>{"1", "1", "1", "0"}));
}

TEST(ShortageList, AQuantityChangedByAnotherProcessIsNotOverwrittenAndIsTold) {
    OrdersFolder f;
    f.add(Shortage{"0000001", 2, "", "", ""});
    const std::filesystem::path path = f.dir / "FALTAS.dbf";
    // The counter sale at another station raises it to 3 while the list
    // still shows 2.
    korvex::testing::Child other([&] {
        Table t = Table::open(path, tables::faltas());
        t.first();
        t.setInt("FALCAN", 3);
        return 0;
    });
    // The child has ended before the list writes, so no lock is in play: only the comparison with
    // the old value 2 keeps the 5 from replacing the 3.
    ASSERT_EQ(other.wait(), 0);
    ShortageChange c = changeShortage(f.faltas, "0000001", "FALCAN", Value::number(Decimal(2, 0)),
                                      Value::number(Decimal(5, 0)), LockWait::tryOnce());
    EXPECT_TRUE(c.reachedNone());
    EXPECT_EQ(f.quantities(), (std::vector<std::int64_t>{3}));
}

TEST(ShortageList, ARowLockedElsewhereIsLeftAndCounted) {
    OrdersFolder f;
    f.add(Shortage{"0000001", 2, "", "", ""});
    // locked tells the test that the child holds row 1, and done lets the child end. Without the
    // first, the change could run before the lock exists and succeed.
    korvex::testing::Signal locked, done;
    const std::filesystem::path path = f.dir / "FALTAS.dbf";
    korvex::testing::Child other([&] {
        Table t = Table::open(path, tables::faltas());
        if (!t.lockRecord(1))
            return 1;
        locked.notify();
        done.waitFor();
        return 0;
    });
    ASSERT_TRUE(locked.waitFor());
    int asked = 0;
    ShortageChange c = changeShortage(f.faltas, "0000001", "FALCAN", Value::number(Decimal(2, 0)),
                                      Value::number(Decimal(0, 0)), LockWait::withPrompt([&] {
                                          // Returning false gives the row up. The count of 1 shows
                                          // that a refusal is not followed by another prompt for
                                          // the same row.
                                          ++asked;
                                          return false;  // Esc
                                      }));
    // Must come before wait(), since the child holds its lock until this signal and the two would
    // otherwise wait for one another.
    done.notify();
    EXPECT_EQ(other.wait(), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(c.refused, 1u);
    EXPECT_EQ(f.quantities(), (std::vector<std::int64_t>{2}));
}

// ---- order generation

const std::vector<std::string> kOrderFields{"FALCAN",   "STOACT",    "STOFRA",  "FALEST", "NOMBRE",
                                            "PRESENTA", "LABORATOR", "FALCOD",  "FALSEC", "FALJUE",
                                            "FALJUEC",  "CODBARRA",  "RECIBIDO"};

// The six FALTAS rows hold 1, 1, 5, -1, 3 and 2, with sections F, F, P, F, F and blank. Tests of
// runs that must change nothing compare against exactly this list, so a row added or moved here
// changes their expected values too.
void siteOfOneDay(OrdersFolder& f) {
    f.wholesaler("ABC", 7, "ABC.TXT");
    f.add({"0000001", "ASPIRINA", "X 20", "1111111", "7790000000001", "F", 4, 2});
    f.add({"0000002", "BETA", "X 10", "2222222", "7790000000002", "P", 1, 0});
    f.add({"0000003", "CREMA", "X 1", "3333333", "", "F", 0, 0});
    f.add(Shortage{"0000001", 1, "F", "", ""});
    f.add(Shortage{"0000001", 1, "F", "", ""});  // identical: ordered as 2
    f.add(Shortage{"0000002", 5, "P", "1", ""});
    f.add(Shortage{"0000003", -1, "F", "", ""});  // a return pushed it below 0
    f.add(Shortage{"0000009", 3, "F", "", ""});   // no STOCK row: not copied, still zeroed
    f.add(Shortage{"0000002", 2, "", "", ""});    // added by hand: no section
}

TEST(OrderGeneration, OneSectionFillsTheTableAdvancesTheNumberAndRegistersIt) {
    OrdersFolder f;
    siteOfOneDay(f);
    Generation g = f.generate("F");
    ASSERT_EQ(g.status, Generation::Generated);
    EXPECT_EQ(g.number, 7);
    EXPECT_EQ(g.tableName, "ABC00007.DBF");
    // Rows 1 and 2 become one line of 1 + 1 = 2, with STOACT 4 and STOFRA 2 copied from the
    // product. The -1 is ordered as it stands, although the shortage list would hide it, and
    // product 0000009 has no line because STOCK lacks it.
    EXPECT_EQ(rowsOf(f.dir / "ABC00007.DBF", kOrderFields),
              (std::vector<std::string>{
                  "2|4|2||ASPIRINA|X 20|LAB|0000001|F|||7790000000001|0",
                  "-1|0|0||CREMA|X 1|LAB|0000003|F||||0",
              }));
    // The four F rows are zeroed, the one without a product included; the P row and the row
    // without a section keep 5 and 2.
    EXPECT_EQ(f.quantities(), (std::vector<std::int64_t>{0, 0, 5, 0, 0, 2}));
    EXPECT_EQ(f.nextNumber("ABC"), 8);
    EXPECT_EQ(rowsOf(f.dir / "PEDINRO.dbf",
                     {"PEDNRO", "PEDDRO", "PEDDETA", "PEDFECHA", "PEDHORA", "PEDESTADO"}),
              (std::vector<std::string>{"7|ABC|ABC00007.DBF|20261227|09:05:07|H"}));
    // The next run takes the next number and leaves the first order alone.
    Generation all = f.generate("T");
    ASSERT_EQ(all.status, Generation::Generated);
    EXPECT_EQ(all.tableName, "ABC00008.DBF");
    // The rows zeroed by the first run are passed over, so "T" finds only the two of product
    // 0000002. They stay two lines because their section and level differ; only rows alike in
    // those are summed.
    EXPECT_EQ(rowsOf(f.dir / "ABC00008.DBF", {"FALCAN", "FALCOD", "FALSEC", "FALJUE"}),
              (std::vector<std::string>{"2|0000002||", "5|0000002|P|1"}));
    EXPECT_EQ(rowsOf(f.dir / "ABC00007.DBF", {"FALCOD"}).size(), 2u);
    EXPECT_EQ(f.quantities(), (std::vector<std::int64_t>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(f.nextNumber("ABC"), 9);
}

TEST(OrderGeneration, AnEmptySelectionLeavesItsEmptyTableAndChangesNothingElse) {
    OrdersFolder f;
    siteOfOneDay(f);
    Generation g = f.generate("L");
    EXPECT_EQ(g.status, Generation::Empty);
    // The order table is created before it is known whether anything was selected, so the file is
    // there although the number was not used up.
    EXPECT_TRUE(std::filesystem::exists(f.dir / "ABC00007.DBF"));
    EXPECT_TRUE(rowsOf(f.dir / "ABC00007.DBF", {"FALCOD"}).empty());
    EXPECT_EQ(f.nextNumber("ABC"), 7);
    EXPECT_EQ(f.pedinro.recCount(), 0u);
    EXPECT_EQ(f.quantities(), (std::vector<std::int64_t>{1, 1, 5, -1, 3, 2}));
    // The next run replaces the empty table under the same number.
    EXPECT_EQ(f.generate("P").tableName, "ABC00007.DBF");
}

// The table name has room for five digits, so 99999 is the last number that can be used and 100000
// is refused before anything is zeroed or advanced.
TEST(OrderGeneration, ARegisteredTableAndANumberBeyondFiveDigitsAreRefused) {
    struct Case {
        std::int64_t next;
        bool registered;
        Generation::Status status;
    } cases[] = {
        {7, true, Generation::AlreadyRegistered},
        {100000, false, Generation::NumberTooLarge},
        {99999, false, Generation::Generated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        // A new folder for each case, because a generated order changes the quantities and the
        // next number.
        OrdersFolder f;
        siteOfOneDay(f);
        f.drogueri.first();
        f.drogueri.setInt("ULT_PEDI", c.next);
        if (c.registered) {
            table::Record r = f.pedinro.blankRecord();
            r.setInt("PEDNRO", 7);
            r.setString("PEDDRO", "ABC");
            r.setString("PEDDETA", "ABC00007.DBF");
            f.pedinro.append(r);
            // Plain text in place of a table: reading the same words back afterwards proves that
            // the refused run neither replaced nor rewrote the file.
            korvex::testing::writeFile(f.dir / "ABC00007.DBF", "an order already sent");
        }
        Generation g = f.generate("T");
        EXPECT_EQ(g.status, c.status);
        if (c.status != Generation::Generated) {
            EXPECT_EQ(f.nextNumber("ABC"), c.next);
            EXPECT_EQ(f.quantities(), (std::vector<std::int64_t>{1, 1, 5, -1, 3, 2}));
        } else {
            EXPECT_EQ(g.tableName, "ABC99999.DBF");
        }
        if (c.registered) {
            EXPECT_EQ(korvex::testing::readFile(f.dir / "ABC00007.DBF"), "an order already sent");
        }
    }
}

TEST(OrderGeneration, FaltasLockedElsewherePromptsAndEscWritesNothing) {
    OrdersFolder f;
    siteOfOneDay(f);
    korvex::testing::Signal locked, done;
    const std::filesystem::path path = f.dir / "FALTAS.dbf";
    // The child locks the whole FALTAS file, not a row, so the run cannot begin its work on the
    // list until the child lets go.
    korvex::testing::Child other([&] {
        Table t = Table::open(path, tables::faltas());
        if (!t.lockFile())
            return 1;
        locked.notify();
        done.waitFor();
        return 0;
    });
    ASSERT_TRUE(locked.waitFor());
    int asked = 0;
    bool rowFreeWhileAsked = false;
    Generation g = f.generate("T", LockWait::withPrompt([&] {
                                  ++asked;
                                  // The wholesaler's row is let go while the operator is asked.
                                  Table d = Table::open(f.dir / "DROGUERI.dbf");
                                  // Each prompt overwrites this, so the value checked below is the
                                  // one from the second prompt, after a retry has been made.
                                  rowFreeWhileAsked = d.lockRecord(1);
                                  return asked < 2;  // Enter once, then Esc
                              }));
    done.notify();
    EXPECT_EQ(other.wait(), 0);
    EXPECT_EQ(g.status, Generation::Locked);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(rowFreeWhileAsked);
    // The lock on FALTAS is needed before the order table is created, so a run given up here
    // leaves no file, unlike one whose selection turns out empty.
    EXPECT_FALSE(std::filesystem::exists(f.dir / "ABC00007.DBF"));
    EXPECT_EQ(f.nextNumber("ABC"), 7);
    EXPECT_EQ(f.pedinro.recCount(), 0u);
    EXPECT_EQ(f.quantities(), (std::vector<std::int64_t>{1, 1, 5, -1, 3, 2}));
}

TEST(OrderGeneration, TwoStationsAtOnceNeverTakeOneNumber) {
    OrdersFolder f;
    siteOfOneDay(f);
    const std::filesystem::path dir = f.dir.path();
    korvex::testing::Signal go;
    auto station = [&](const char* rubro) {
        // rubro is captured by value because it is a parameter of station and is gone once the
        // inner function has been returned; dir and go outlive both children and can be
        // references.
        return [&, rubro] {
            Table stock = Table::open(dir / "STOCK.dbf", stock::tables::stock());
            Table faltas = Table::open(dir / "FALTAS.dbf", tables::faltas());
            Table drogueri = Table::open(dir / "DROGUERI.dbf", tables::drogueri());
            Table pedinro = Table::open(dir / "PEDINRO.dbf", tables::pedinro());
            // The tables are opened before the wait, so that what runs side by side is the
            // generation itself.
            go.waitFor();
            Generation g = generateOrder(
                dir, drogueri, faltas, stock, pedinro, "ABC", rubro,
                LockWait::untilGranted([] { return true; }, std::chrono::milliseconds(1)),
                {2026, 12, 27, 9, 0, 0});
            return g.status == Generation::Generated ? 0 : 1;
        };
    };
    korvex::testing::Child one(station("F"));
    korvex::testing::Child two(station("P"));
    // Notified twice, once for each waiting child.
    go.notify();
    go.notify();
    EXPECT_EQ(one.wait(), 0);
    EXPECT_EQ(two.wait(), 0);
    // A set, because either station may come first and take 7. Had both taken the same number,
    // their equal rows would collapse into one element and the comparison would fail.
    std::set<std::string> numbers;
    for (const std::string& r : rowsOf(dir / "PEDINRO.dbf", {"PEDNRO", "PEDDETA"}))
        numbers.insert(r);
    EXPECT_EQ(numbers, (std::set<std::string>{"7|ABC00007.DBF", "8|ABC00008.DBF"}));
    EXPECT_EQ(f.nextNumber("ABC"), 9);
}

// These codes and names come from table fields and end up in paths, so separators, a drive colon
// and double dots are refused. "AB" fails for its length, while the trailing blanks of a padded
// field are accepted in a file name.
TEST(OrderGeneration, NamesTakenFromTablesMustStayFileNames) {
    EXPECT_EQ(orderTableName("ABC", 12), "ABC00012.DBF");
    EXPECT_TRUE(isValidWholesalerCode("AB1"));
    for (const char* bad : {"A/B", "..", "AB", "A B", "AB\\"})
        EXPECT_FALSE(isValidWholesalerCode(bad)) << bad;
    EXPECT_TRUE(isPlainFileName("PEDIDO.TXT  "));
    for (const char* bad : {"", "..", "..\\X.TXT", "A\\B.TXT", "C:X.TXT", "a/b", "X..TXT"})
        EXPECT_FALSE(isPlainFileName(bad)) << bad;
}

// ---- order review and the order file

class OrderFileTest : public ::testing::Test {
  protected:
    // The path mapping is shared by the whole process, so each test sets it again for its own
    // folder before it touches the trash.
    void SetUp() override {
        os::setPaths(os::PathMapper(root.path()));
        table::Table::create(root / "order->dbf", tables::orderTable().fields);
        order.emplace(Table::open(root / "order->dbf"));
    }
    // The PRESENTA text has 18 characters, three more than its column in the order file, so each
    // line written also shows the cut.
    void line(const std::string& codbarra, std::int64_t falcan, const std::string& nombre,
              bool deleted = false) {
        table::Record r = order->blankRecord();
        r.setString("CODBARRA", codbarra);
        r.setInt("FALCAN", falcan);
        r.setString("NOMBRE", nombre);
        r.setString("PRESENTA", "COMPRIMIDOS X 20 U");
        order->append(r);
        if (deleted)
            order->deleteRecord();
    }
    // Declared before the table, so that the table is closed first and the folder removed after
    // it.
    korvex::testing::TempDir root;
    std::optional<Table> order;
};

TEST_F(OrderFileTest, LinesAreLaidOutByteForByte) {
    line("7791234567890", 7, "ASPIRINA FORTE PLUS");  // 13 + 15 + 15 + 3
    line("12345678", 1,
         "\xD1"
         "ANDU");  // 8: five characters shorter, bytes as stored
    line("", 4, "SIN BARRA");
    line("7790000000000", 0, "CERO");
    line("7790000000001", -1, "NEGATIVO");
    line("7790000000002", 999, "TOPE");
    line("7790000000003", 5, "BORRADA", true);
    std::string bytes;
    OrderFile r = orderFileBytes(*order, bytes);
    EXPECT_TRUE(r.tooLarge.empty());
    // Three of the seven rows are written: a blank barcode, a quantity of zero or below and a
    // deleted row each leave a row out.
    EXPECT_EQ(r.lines, 3u);
    // Name and presentation are cut or padded to 15 characters and the quantity is three digits
    // with zeros in front. "X 2007" is thus the cut "X 2" followed by 007. The barcode is not
    // padded, so the second line has 8 + 15 + 15 + 3 = 41 bytes instead of 46.
    EXPECT_EQ(bytes,
              "7791234567890ASPIRINA FORTE COMPRIMIDOS X 2007\r\n"
              "12345678\xD1"
              "ANDU          COMPRIMIDOS X 2001\r\n"
              "7790000000002TOPE           COMPRIMIDOS X 2999\r\n");
    EXPECT_EQ(bytes.find("\r\n"), 46u);
}

TEST_F(OrderFileTest, AQuantityAboveThreeDigitsRefusesTheFileNamingTheProduct) {
    line("7790000000002", 1000, "MIL");
    const std::filesystem::path target = root / "pedidos" / "ABC.TXT";
    // One quantity that does not fit three digits stops the whole file, and the product is
    // reported by its name.
    OrderFile r = writeOrderFile(*order, target);
    EXPECT_FALSE(r.written);
    EXPECT_EQ(r.tooLarge, (std::vector<std::string>{"MIL"}));
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(OrderFileTest, ASecondWriteSendsTheFirstFileToTheTrash) {
    line("7790000000002", 3, "UNO");
    const std::filesystem::path target = root / "pedidos" / "ABC.TXT";
    ASSERT_TRUE(writeOrderFile(*order, target).written);
    const std::string first = korvex::testing::readFile(target);
    order->first();
    // The new quantity changes the last digits from 003 to 004, so the two files differ and it can
    // be told which one went to the trash.
    order->setInt("FALCAN", 4);
    ASSERT_TRUE(writeOrderFile(*order, target).written);
    EXPECT_NE(korvex::testing::readFile(target), first);
    EXPECT_EQ(korvex::testing::readFile(os::trashFolder() / "ABC.TXT"), first);
    EXPECT_FALSE(std::filesystem::exists(root / "pedidos" / "ABC.TXT.tmp"));
}

TEST_F(OrderFileTest, AnUnwritableFolderIsToldAndTheOldFileStays) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder";
    line("7790000000002", 3, "UNO");
    const std::filesystem::path folder = root / "pedidos";
    korvex::testing::writeFile(folder / "ABC.TXT", "old");
    ::chmod(folder.c_str(), 0555);
    // Mode 0555 takes away the right to create files in the folder. It is given back right after
    // the call, before the checks, so that the temporary folder can be cleared.
    OrderFile r = writeOrderFile(*order, folder / "ABC.TXT");
    ::chmod(folder.c_str(), 0755);
    EXPECT_FALSE(r.written);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(korvex::testing::readFile(folder / "ABC.TXT"), "old");
}

TEST_F(OrderFileTest, AFileInTheWayOfTheScratchFileIsToldAndTheOldFileStays) {
    // Runs as root too: a folder where the scratch file should go cannot be
    // opened as a file.
    line("7790000000002", 3, "UNO");
    const std::filesystem::path folder = root / "pedidos";
    korvex::testing::writeFile(folder / "ABC.TXT", "old");
    std::filesystem::create_directories(folder / "ABC.TXT.tmp");
    OrderFile r = writeOrderFile(*order, folder / "ABC.TXT");
    EXPECT_FALSE(r.written);
    EXPECT_FALSE(r.error.empty());
    // The old file may leave its place only once the scratch file has been written; in the other
    // order it would already be gone here.
    EXPECT_EQ(korvex::testing::readFile(folder / "ABC.TXT"), "old");
}

TEST_F(OrderFileTest, BorrarTwiceBringsTheLineBackEmpty) {
    line("7790000000002", 3, "UNO");
    EXPECT_EQ(removeOrderLine(*order, 1, LockWait::tryOnce()), LineRemoval::Removed);
    EXPECT_EQ(rowsOf(root / "order->dbf", {"FALCAN"}).size(), 0u);
    EXPECT_EQ(removeOrderLine(*order, 1, LockWait::tryOnce()), LineRemoval::Restored);
    // The row returns with quantity 0 and no name but keeps its barcode. The zero is what keeps it
    // out of the order file until a quantity is entered.
    EXPECT_EQ(rowsOf(root / "order->dbf", {"FALCAN", "NOMBRE", "CODBARRA"}),
              (std::vector<std::string>{"0||7790000000002"}));
    std::string bytes;
    EXPECT_EQ(orderFileBytes(*order, bytes).lines, 0u);
}

TEST(OrderReview, OneLinePerOrderNumberTheLastRowStandingForIt) {
    OrdersFolder f;
    auto reg = [&](const char* code, std::int64_t n, const char* deta) {
        table::Record r = f.pedinro.blankRecord();
        r.setInt("PEDNRO", n);
        r.setString("PEDDRO", code);
        r.setString("PEDDETA", deta);
        f.pedinro.append(r);
    };
    reg("ABC", 8, "ABC00008.DBF");
    reg("ABC", 7, "ABC00007.DBF");
    reg("XYZ", 1, "XYZ00001.DBF");
    reg("ABC", 8, "ABC8.DBF");
    // Number 7 comes first although it was registered after 8, and the two rows for 8 give one
    // line, that of the later row. The XYZ row belongs to another wholesaler and is left out.
    table::Result r = ordersOf(f.pedinro, "ABC");
    ASSERT_EQ(r.rowCount(), 2u);
    EXPECT_EQ(r.ref(0).number("PEDNRO").toInt64(), 7);
    // The text keeps the field's full width of 12 characters, the length of a name such as
    // ABC00008.DBF, hence the four blanks.
    EXPECT_EQ(r.ref(1).text("PEDDETA"), "ABC8.DBF    ");
}

TEST(OrderReview, ALineAddedCarriesItsProductsData) {
    OrdersFolder f;
    f.add({"0000001", "ASPIRINA", "X 20", "1111111", "7790000000001", "F", 4, 2});
    Table::create(f.dir / "ABC00001.DBF", tables::orderTable().fields);
    Table order = Table::open(f.dir / "ABC00001.DBF");
    // The last argument is the STOCK record number. The line starts with quantity 1 and nothing
    // received, and takes its section from the product.
    appendOrderLine(order, f.stock, 1);
    EXPECT_EQ(rowsOf(f.dir / "ABC00001.DBF", kOrderFields),
              (std::vector<std::string>{"1|4|2||ASPIRINA|X 20|LAB|0000001|F|||7790000000001|0"}));
}

}  // namespace
}  // namespace korvex::purchasing
