// frm_cargastock2 on screen (offscreen): rows filled by troquel, barcode and
// a name chosen in frm_selestock, the quantity kept; a price that does not
// fit the sheet refused; Esc in the supplier list choosing nothing; delete
// and Command5 opening the editable browse window; a reopening emptying the
// sheet, which lives in the workstation's own folder.
#include "stock/forms/frm_cargastock2.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/forms/data_grid.h"
#include "platform/forms/picker_base.h"
#include "purchasing/core/tables.h"
#include "stock/forms/tests/stock_site.h"

namespace korvex::stock::forms {
namespace {

using korvex::forms::Shown;
using testing::StockSite;

// A site with three products and two suppliers. The first two products share the word IBUPIRAC, so
// a search by that name has two candidates, while each troquel belongs to one product. Prices are
// given in cents: 1234 is stored as 12.34.
struct SheetSite : StockSite {
    SheetSite() {
        product("  20001", "IBUPIRAC 400 MG COMPRIMIDOS RE", "X 10", "1234567", "7790000000011",
                1234, 4, 2);
        product("  20002", "IBUPIRAC 600", "X 20", "2222222", "7790000000028", 2050, 0, 0);
        product("  20003", "CARO", "X 1", "3333333", "", 12345678, 1, 0);  // 123456.78
        table::Table::create(data / "PROVE.DBF", purchasing::tables::prove());
        table::Table prove = table::Table::open(data / "PROVE.DBF", purchasing::tables::prove());
        // Appended with ZETA first, so a supplier list that shows ALFA first cannot be simply in
        // the order of the file.
        for (auto [code, name] : {std::pair{"0002", "ZETA SA"}, std::pair{"0001", "ALFA SRL"}}) {
            table::Record r = prove.blankRecord();
            r.setString("PROCOD", code);
            r.setString("PRORAZ", name);
            prove.append(r);
        }
    }
    // Adds one product to the STOCK of the data folder. The table is a local, so no handle stays
    // open after the call.
    void product(const char* code, const char* name, const char* pres, const char* troquel,
                 const char* barra, std::int64_t cents, std::int64_t stoact, std::int64_t stofra) {
        table::Table t = table::Table::open(data / "STOCK.DBF", tables::stock());
        table::Record r = t.blankRecord();
        r.setString("CODIGO", code);
        r.setString("NOMBRE", name);
        r.setString("PRESENTA", pres);
        r.setString("TROQUEL", troquel);
        r.setString("CODBARRA", barra);
        r.setDecimal("PRECIO", table::Decimal(cents, 2));
        r.setInt("STOACT", stoact);
        r.setInt("STOFRA", stofra);
        t.append(r);
    }
    // One row of the sheet as the tests compare it. The defaulted operator== covers all six
    // fields, so a single EXPECT_EQ checks a whole sheet.
    struct Line {
        std::int64_t cant;
        std::string nombre, codbarra;
        std::string precio;
        std::int64_t stoact, stofra;
        bool operator==(const Line&) const = default;
    };
    // Reads the sheet back from the work folder through a table handle of its own, so the tests
    // see what was written to the file and not what the grid displays. It is also called while the
    // form is open, which therefore has to leave the file shareable.
    std::vector<Line> sheet() {
        std::vector<Line> out;
        table::Table t = table::Table::open(work / "TMPCAGASTO.dbf");
        t.scan([&](std::uint32_t, const table::Record& r) {
            out.push_back({r.getDecimal("CANT").toInt64(),
                           std::string(table::trimRight(r.raw("NOMBRE"))),
                           std::string(table::trimRight(r.raw("CODBARRA"))),
                           r.getDecimal("PRECIO").toString(), r.getDecimal("STOACT").toInt64(),
                           r.getDecimal("STOFRA").toInt64()});
            // True keeps the scan going to the next record.
            return true;
        });
        return out;
    }
};

// Found by GoogleTest through the namespace of its argument, so a failed comparison prints
// readable rows instead of raw bytes.
void PrintTo(const SheetSite::Line& l, std::ostream* os) {
    *os << l.cant << " [" << l.nombre << "] [" << l.codbarra << "] " << l.precio << " " << l.stoact
        << "/" << l.stofra;
}

// Types into the last row's "Cant" and "Nombre" cells as the grid writes them.
void enter(frm_cargastock2& form, const char* cant, const char* nombre) {
    form.newRow();
    korvex::forms::DatasetModel* m = form.grid()->datasetModel();
    const int row = m->rowCount() - 1;
    // The quantity goes in first because writing the name cell starts the product search, and the
    // row must already hold the quantity that the search has to preserve. The result of the name
    // write is not checked, since some tests enter values that are refused.
    ASSERT_TRUE(m->setData(m->index(row, 0), cant, Qt::EditRole));
    m->setData(m->index(row, 1), nombre, Qt::EditRole);
}

TEST(frm_cargastock2, RowsByTroquelBarcodeAndNameKeepTheirQuantity) {
    SheetSite site;
    frm_cargastock2 form;
    EXPECT_EQ(form.windowTitle(), "Carga Stock");
    enter(form, "3", "1234567");        // troquel
    enter(form, "5", "7790000000028");  // barcode
    // A name: two candidates in frm_selestock, the second one chosen.
    QTimer::singleShot(0, [] {
        // Queued before the name is entered: the picker is modal, so enter() does not return until
        // it closes, and these keys have to arrive from inside its event loop. Down moves from the
        // first candidate to the second, and Return accepts it.
        auto* picker = qobject_cast<korvex::forms::PickerBase*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        QTest::keyClick(picker->list(), Qt::Key_Down);
        QTest::keyClick(picker->list(), Qt::Key_Return);
    });
    enter(form, "7", "IBUPIRAC");
    using L = SheetSite::Line;
    // The first name has 30 characters in STOCK and arrives cut to 25, ending in "COMPRIMID". The
    // second and third rows hold the same product, reached once by barcode and once by name, and
    // stay separate rows with quantities 5 and 7.
    EXPECT_EQ(site.sheet(),
              (std::vector<L>{{3, "IBUPIRAC 400 MG COMPRIMID", "7790000000011", "12.34", 4, 2},
                              {5, "IBUPIRAC 600", "7790000000028", "20.50", 0, 0},
                              {7, "IBUPIRAC 600", "7790000000028", "20.50", 0, 0}}));
    EXPECT_TRUE(site.messages().empty());
    // WORKF0 is the form's alone while it is open, and empty after each search.
    EXPECT_THROW(table::Table::open(site.work / "WORKF0.dbf"), table::TableError);
    EXPECT_EQ(form.sheet().recCount(), 3u);
}

TEST(frm_cargastock2, APriceThatDoesNotFitTheSheetOrAnUnknownEntryIsTold) {
    SheetSite site;
    frm_cargastock2 form;
    // With the point, 123456.78 takes nine characters, and a width of eight with two decimals ends
    // at 99999.99.
    enter(form, "1", "3333333");  // 123456.78 is more than N(8,2) holds
    enter(form, "1", "9999999");  // no such troquel
    // Each of the two entries is told exactly once, in the order typed.
    ASSERT_EQ(site.messages().size(), 2u);
    EXPECT_NE(site.messages()[0].indexOf("NO ENTRA EN LA PLANILLA"), -1);
    EXPECT_EQ(site.messages()[1], "NO SE ENCONTRO EN ARCHIVO TROQUEL ");
    std::vector<SheetSite::Line> lines = site.sheet();
    // A failed search does not remove the row: both remain, the first still showing the typed
    // troquel as its name and a price of zero.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].precio, "0.00");  // the row stays as typed
    EXPECT_EQ(lines[0].nombre, "3333333");
}

TEST(frm_cargastock2, EscInTheSupplierListChoosesNothing) {
    SheetSite site;
    frm_cargastock2 form;
    // Scripts the answer to the next list: no value stands for Esc, and a number is the zero-based
    // entry, so the 1 further down selects ZETA SA with its code 0002.
    site.ui.pick(std::nullopt);
    form.chooseSupplier();
    EXPECT_EQ(site.ui.shown(Shown::Kind::PickList)[0].entries,
              (QStringList{"ALFA SRL", "ZETA SA"}));  // by name
    EXPECT_TRUE(form.codProveedor()->text().isEmpty());
    site.ui.pick(1);
    form.chooseSupplier();
    EXPECT_EQ(form.codProveedor()->text(), "0002");
    EXPECT_EQ(form.razonSocial()->text(), "ZETA SA");
}

TEST(frm_cargastock2, DeleteThenTheEditableBrowseAndAReopeningEmptiesTheSheet) {
    SheetSite site;
    {
        // The inner block destroys the first form before another one opens over the same sheet.
        frm_cargastock2 form;
        enter(form, "3", "1234567");
        enter(form, "5", "2222222");
        form.grid()->setCurrentRow(0);
        form.deleteRow();
        // deleteRow() opens the browse window by itself. With two rows entered and one deleted, it
        // has to show one.
        std::vector<Shown> browsed = site.ui.shown(Shown::Kind::Browse);
        ASSERT_EQ(browsed.size(), 1u);
        EXPECT_TRUE(browsed[0].editable);
        EXPECT_EQ(browsed[0].rows, 1u);
        EXPECT_EQ(form.grid()->currentRow(), 0);  // the last row
        form.command5()->click();
        // The second browse is the one opened by Command5.
        EXPECT_EQ(site.ui.shown(Shown::Kind::Browse).size(), 2u);
        ASSERT_EQ(site.sheet().size(), 1u);
        // Row 0, with quantity 3, was the one deleted, so the row with quantity 5 is left.
        EXPECT_EQ(site.sheet()[0].cant, 5);
        form.cerrar()->click();
    }
    EXPECT_EQ(site.sheet().size(), 1u);  // closing keeps the rows
    // Opening the form is what empties the sheet; the check just above shows that closing it did
    // not.
    frm_cargastock2 again;
    EXPECT_TRUE(site.sheet().empty());
    // The sheet must not appear in the shared data folder either.
    EXPECT_FALSE(std::filesystem::exists(site.data / "TMPCAGASTO.dbf"));
}

}  // namespace
}  // namespace korvex::stock::forms
