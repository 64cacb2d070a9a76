// frm_sto08 and frm_sto08v on screen (offscreen): the product by troquel,
// barcode and name (frm_veosto), Esc in the picker after a choice keeping
// it, a failed troquel leaving no product, an inactive product found by
// troquel but not by name, the boxes blanked after each print, the empty
// result's message and the previewed page.
#include "stock/forms/frm_sto08.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "invoicing/core/tables.h"
#include "platform/forms/boxes.h"
#include "platform/forms/data_grid.h"
#include "stock/forms/frm_veosto.h"
#include "stock/forms/tests/stock_site.h"
#include "tests/support/golden.h"

namespace korvex::stock::forms {
namespace {

using korvex::forms::Shown;

// Runs the two product follow-up forms, frm_sto08 over CRITICO and frm_sto08v over MOVIM, on a
// folder holding two active products and an inactive one. A test types into the product box
// through enter, which looks the product up by troquel, barcode or name; period then sets the
// dates and a click on the run button prints. When a name is typed, inPicker has to be called
// first, because the picker is modal and blocks the look-up. The product chosen outlives the
// boxes: it stays between prints until a look-up changes it, and a new form starts without it.
struct FollowSite : testing::StockSite {
    FollowSite() {
        table::Table::create(data / "CRITICO.DBF", tables::critico());
        table::Table::create(data / "MOVIM.DBF", invoicing::tables::movim());
        product("      1", "ASPIRINA", "1000001", "7790000000011", "H");
        product("      2", "ASPIRINETA", "1000002", "7790000000028", "H");
        product("      3", "ASPIRINA VIEJA", "1000003", "7790000000035", "B");  // inactive
        table::Table c = table::Table::open(data / "CRITICO.DBF", tables::critico());
        // ASPIRINA's two movements are stored with the later date first, so file order and date
        // order differ. The third belongs to the inactive product and gives its print something to
        // list.
        for (auto [code, fec, can] :
             {std::tuple{"      1", "20261203", 2}, std::tuple{"      1", "20261201", 1},
              std::tuple{"      3", "20261202", 5}}) {
            table::Record r = c.blankRecord();
            r.setString("CRITIP", "40");
            r.setString("CRICOD", code);
            r.setDate("CRIFEC", fec);
            r.setString("CRIHOR", "10:00:00");
            r.setInt("CRICAN", can);
            c.append(r);
        }
        table::Table m = table::Table::open(data / "MOVIM.DBF", invoicing::tables::movim());
        for (int i = 0; i < 2; ++i) {  // two equal lines of one voucher: both listed
            table::Record r = m.blankRecord();
            r.setString("MOVART", "      1");
            r.setDate("MOVFEC", "20261203");
            r.setInt("MOVCAN", 1);
            r.setString("MOVTIP", "04");
            m.append(r);
        }
    }
    void product(const char* code, const char* nombre, const char* troquel, const char* barra,
                 const char* estado) {
        table::Table t = table::Table::open(data / "STOCK.DBF", tables::stock());
        table::Record r = t.blankRecord();
        r.setString("CODIGO", code);
        r.setString("NOMBRE", nombre);
        r.setString("PRESENTA", "X 20");
        r.setString("LABORATOR", "BAYER");
        r.setString("TROQUEL", troquel);
        r.setString("CODBARRA", barra);
        r.setString("ESTADO", estado);
        r.setString("BAJAS", "0");
        // Hundredths and a scale of two: 1234 is a price of 12.34.
        r.setDecimal("PRECIO", table::Decimal(1234, 2));
        t.append(r);
    }
};

// Calls lookUp directly rather than moving the focus away. If the text leads to the name picker,
// this does not return until the picker is closed.
void enter(ProductFollowUp& form, const char* text) {
    form.producto()->setText(QString::fromLatin1(text));
    form.lookUp();
}

// A failed ASSERT inside a helper ends the helper, not the test that called it; the failure is
// still recorded.
void period(ProductFollowUp& form, const char* from, const char* to) {
    ASSERT_TRUE(form.date("fed")->setDate({from}));
    ASSERT_TRUE(form.date("feh")->setDate({to}));
}

// Answers frm_veosto with Enter on `row`, or Esc (-1).
void inPicker(int row) {
    // A zero timer waits for the next event loop, which is the picker's own once lookUp opens it.
    // With no picker on screen by then, the null check fails instead of a key being sent to
    // nothing.
    QTimer::singleShot(0, [row] {
        auto* picker = qobject_cast<frm_veosto*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        if (row < 0) {
            QTest::keyClick(picker->list(), Qt::Key_Escape);
            return;
        }
        picker->list()->setCurrentRow(row);
        QTest::keyClick(picker->list(), Qt::Key_Return);
    });
}

TEST(frm_sto08, TroquelThenPrintListsTheMovementsAndBlanksTheBoxes) {
    FollowSite site;
    frm_sto08 form;
    EXPECT_EQ(form.runButton()->text(), "Imprimir");
    EXPECT_EQ(form.closeButton()->text(), "Cerrar");
    // The form opens with today's date, so the test sets its own period before printing; otherwise
    // the page would depend on the day it is run.
    EXPECT_EQ(form.date("fed")->date().yyyymmdd,
              QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toStdString());
    enter(form, "1000001");
    EXPECT_EQ(form.nombre()->text().trimmed(), "ASPIRINA");
    period(form, "20261201", "20261231");
    QTest::mouseClick(form.runButton(), Qt::LeftButton);
    ASSERT_EQ(site.errors(), std::vector<std::string>{});
    ASSERT_EQ(site.ui.shown(Shown::Kind::Preview).size(), 1u);
    // The whole page is compared with the stored text, so a change of layout, order or wording
    // shows here as well as a change of data.
    korvex::testing::expectGolden(
        korvex::testing::pageDump(site.ui.shown(Shown::Kind::Preview)[0].document), "frm_sto08",
        KORVEX_TEST_SOURCE_DIR);
    // The print blanks what is seen but not what was chosen, which is why the second click can
    // preview again with both boxes empty.
    EXPECT_TRUE(form.producto()->text().isEmpty());
    EXPECT_TRUE(form.nombre()->text().isEmpty());
    // The choice stays: another print lists it again.
    QTest::mouseClick(form.runButton(), Qt::LeftButton);
    EXPECT_EQ(site.ui.shown(Shown::Kind::Preview).size(), 2u);

    // A troquel not found leaves no product.
    enter(form, "9999999");
    // A count of one also shows that the two prints before it told the user nothing.
    ASSERT_EQ(site.messages().size(), 1u);
    EXPECT_EQ(site.messages()[0], "NO SE ENCONTRO EN ARCHIVO TROQUEL ");
    EXPECT_EQ(site.ui.shown().back().title, "MENSAJES DEL SISTEMA");
    // The failed look-up dropped ASPIRINA: had the earlier choice been kept, this click would
    // preview a third page instead of giving a message.
    QTest::mouseClick(form.runButton(), Qt::LeftButton);
    ASSERT_EQ(site.messages().size(), 2u);
    EXPECT_EQ(site.messages()[1], "NO SE ENCUENTRAN DATOS PARA REPORTAR");
}

TEST(frm_sto08, TheNamePickerAndEscAfterAChoice) {
    FollowSite site;
    frm_sto08 form;
    inPicker(1);  // ASPIRINETA: the inactive one is not offered
    enter(form, "ASPI");
    EXPECT_EQ(form.nombre()->text().trimmed(), "ASPIRINETA");
    // Public variables hold the code at its full width of seven, blanks included, while the name
    // box is compared trimmed.
    EXPECT_EQ(korvex::forms::publicVariables().text("codigo"), "      2");
    // Esc empties the typed text but must leave both the name box and codigo on ASPIRINETA, the
    // product of the earlier choice.
    inPicker(-1);
    enter(form, "ASPI");
    EXPECT_TRUE(form.producto()->text().isEmpty());
    EXPECT_EQ(form.nombre()->text().trimmed(), "ASPIRINETA");
    EXPECT_EQ(korvex::forms::publicVariables().text("codigo"), "      2");

    // No name matches, so a message takes the picker's place; nothing is queued here to answer a
    // dialog.
    enter(form, "ZZZ");
    EXPECT_EQ(site.messages().back(), "PRODUCTO NO ENCONTRADO");

    // The inactive product by its barcode, and its movement listed.
    enter(form, "7790000000035");
    EXPECT_EQ(form.nombre()->text().trimmed(), "ASPIRINA VIEJA");
    period(form, "20261201", "20261231");
    QTest::mouseClick(form.runButton(), Qt::LeftButton);
    ASSERT_EQ(site.ui.shown(Shown::Kind::Preview).size(), 1u);
}

TEST(frm_sto08v, TwoEqualLinesAreTwoRows) {
    FollowSite site;
    frm_sto08v form;
    EXPECT_EQ(form.windowTitle(), "Busqueda de Productos Vendidos");
    enter(form, "1000001");
    period(form, "20261201", "20261231");
    QTest::mouseClick(form.runButton(), Qt::LeftButton);
    ASSERT_EQ(site.errors(), std::vector<std::string>{});
    ASSERT_TRUE(form.lastRun());
    // The two MOVIM lines are equal in every field the fixture sets, so grouping or removing
    // duplicates would give 1.
    EXPECT_EQ(form.lastRun()->count, 2u);
}

TEST(frm_sto08, EachOpeningStartsWithoutAProduct) {
    FollowSite site;
    {
        // The inner block destroys the first form with ASPIRINA chosen. The choice goes through
        // public variables, which outlive a form, so the second one has to clear it when it opens.
        frm_sto08 first;
        enter(first, "1000001");
    }
    frm_sto08v second;
    QTest::mouseClick(second.runButton(), Qt::LeftButton);
    ASSERT_EQ(site.messages().size(), 1u);
    EXPECT_EQ(site.messages()[0], "NO SE ENCUENTRAN DATOS PARA REPORTAR");
}

}  // namespace
}  // namespace korvex::stock::forms
