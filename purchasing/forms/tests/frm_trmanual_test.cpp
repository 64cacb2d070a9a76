// The manual receipt offscreen: a DataMatrix scan typed with the group
// separator sent both ways fills the boxes, the supplier chosen by Enter,
// one unit written (PRMALOTE, STOCK, CRITICO), and the refusals that write
// nothing (no product, no serial, the same unit again).
#include "purchasing/forms/frm_trmanual.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include "engine/core/tables.h"
#include "platform/forms/picker_base.h"
#include "platform/table/value.h"
#include "purchasing/forms/tests/purchasing_forms_fixture.h"
#include "shell/forms/login_gate.h"
#include "stock/core/tables.h"

namespace korvex::purchasing::forms {
namespace {

using korvex::forms::Answer;
using korvex::forms::publicVariables;
using korvex::forms::Shown;
using table::Table;
using testing::whenModal;

constexpr const char* kFolder = "c:\\datos\\";

// The form finds its tables through conffis, takes the entry types from tipoingr and the suppliers
// from PROVE. The stock record starts at 5 units, so `stoact` shows how many receipts went
// through.
class ManualReceipt : public ::testing::Test {
  protected:
    void SetUp() override {
        runner_ = shell::forms::setLoginRunner(
            [](shell::LoginDialog, QWidget*) { publicVariables().setLogin(true, "07", {3}); });
        Table conffis = site.fx.site.create("c:\\korvex\\data\\conffis", engine::tables::conffis());
        table::Record c = conffis.blankRecord();
        c.setString("RUTADBF", "c:\\datos");
        c.setString("MARCA", "X");
        conffis.append(c);
        Table tipos = site.fx.site.create("c:\\korvex\\data\\tipoingr", tables::tipoingr());
        int id = 1;
        // The ids follow this order, 1 to 3, starting with DATAMATRIX.
        for (const char* d : {"DATAMATRIX", "ALFABETICO", "COD.BARRA"}) {
            table::Record r = tipos.blankRecord();
            r.setString("DETALLE", d);
            r.setInt("ID", id++);
            tipos.append(r);
        }
        Table stock = make("STOCK", stock::tables::stock());
        table::Record p = stock.blankRecord();
        p.setString("CODIGO", "0000001");
        p.setString("NOMBRE", "PARACETAMOL 500");
        p.setString("PRESENTA", "X 20 COMP");
        // Thirteen digits. The scanned GTIN is the same code with a leading zero to fill fourteen.
        p.setString("CODBARRA", "7790000000019");
        p.setInt("STOACT", 5);
        stock.append(p);
        make("CRITICO", stock::tables::critico());
        make("PRMALOTE", tables::prmalote());
        Table prove = site.open("PROVE", tables::prove());
        table::Record s = prove.blankRecord();
        s.setString("PROCOD", "0001");
        s.setString("PRORAZ", "DROGUERIA SUR");
        s.setString("PROCUIT", "30111111112");
        prove.append(s);
    }
    // The runner is global to the process, so the earlier one is restored for the cases that
    // follow.
    void TearDown() override { shell::forms::setLoginRunner(std::move(runner_)); }
    Table make(const std::string& name, const table::TableDef& def) {
        const auto p = site.fx.site.file(kFolder + name);
        std::filesystem::create_directories(p.parent_path());
        Table::create(p, def);
        return Table::open(p, def);
    }
    // A second handle on a table the form may still have open, used to check what was written.
    Table open(const std::string& name, const table::TableDef& def) {
        return Table::open(site.fx.site.file(kFolder + name), def);
    }
    std::unique_ptr<frm_trmanual> openForm() {
        return std::unique_ptr<frm_trmanual>(
            static_cast<frm_trmanual*>(frm_trmanual::open(nullptr)));
    }
    // The other way a separator can arrive: a key event with no key code, just the character 0x1D
    // as its text. A form that looked only at the key would miss it.
    void groupSeparatorAsText(QWidget* box) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0x1d)));
        // sendEvent delivers at once and does not take ownership, so an event on the stack is
        // right here; a posted one would have to live on the heap.
        QApplication::sendEvent(box, &press);
    }
    void scan(frm_trmanual& f) {
        f.entry()->setFocus();
        // Element 01 has a fixed length of fourteen digits, 07790000000019, so 21 with the serial
        // can follow directly. The serial varies in length and needs a separator after it.
        QTest::keyClicks(f.entry(), "010779000000001921Ab12-x/9");
        // Ctrl+] is how a keyboard sends 0x1D. This separator ends the serial; the one after lot
        // L1234 is sent as text, so one scan covers both ways.
        QTest::keyClick(f.entry(), Qt::Key_BracketRight, Qt::ControlModifier);
        QTest::keyClicks(f.entry(), "10L1234");
        groupSeparatorAsText(f.entry());
        // Element 17 has a fixed length, year, month and day in six digits, and needs no separator
        // after it. Return then hands over the whole scan.
        QTest::keyClicks(f.entry(), "17270531");
        QTest::keyClick(f.entry(), Qt::Key_Return);
    }
    void chooseSupplier(frm_trmanual& f) {
        // Armed before Return is pressed, because the picker keeps control until it is answered.
        whenModal([](QWidget* w) {
            auto* p = dynamic_cast<korvex::forms::PickerBase*>(w);
            ASSERT_NE(p, nullptr);
            // The select button is hidden here, so Enter on the list is the way to choose.
            EXPECT_FALSE(p->seleccionar()->isVisible());
            QTest::keyClick(p->list(), Qt::Key_Return);
        });
        QTest::keyClick(f.razon(), Qt::Key_Return);
    }
    std::vector<QString> messages() {
        std::vector<QString> out;
        for (const Shown& s : site.fx.ui.shown(Shown::Kind::Message))
            out.push_back(s.text);
        return out;
    }
    std::int64_t stoact() {
        Table stock = open("STOCK", stock::tables::stock());
        EXPECT_TRUE(stock.seek("0000001"));
        return stock.getDecimal("STOACT").toInt64();
    }
    testing::PurchasingSite site;
    shell::forms::LoginRunner runner_;
};

TEST_F(ManualReceipt, AScanFillsTheBoxesAndIngresarWritesOneUnit) {
    auto f = openForm();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), "Ingreso Manual de PRODUCTO TRAZABLES");
    scan(*f);
    EXPECT_EQ(f->nombre()->text(), "PARACETAMOL 500");
    EXPECT_EQ(f->gtin()->text(), "07790000000019");
    EXPECT_EQ(f->serie()->text(), "Ab12-x/9");  // the case kept
    EXPECT_EQ(f->lote()->text(), "L1234");
    // The two-digit year 27 becomes 2027.
    EXPECT_EQ(f->vence()->date().yyyymmdd, "20270531");
    chooseSupplier(*f);
    EXPECT_EQ(f->cod()->text(), "0001");
    EXPECT_EQ(f->razon()->text(), "DROGUERIA SUR");
    // The blanks in front are deliberate: the boxes accept them, and the checks below show how
    // they are stored.
    f->ptoVta()->setText(" 003");
    f->nroCpbt()->setText("  1234");
    site.fx.ui.answer(Answer::Yes);
    QTest::mouseClick(f->ingresarButton(), Qt::LeftButton);
    EXPECT_TRUE(site.fx.ui.scriptDone());
    // One unit on top of the 5 in stock.
    EXPECT_EQ(stoact(), 6);
    Table units = open("PRMALOTE", tables::prmalote());
    ASSERT_EQ(units.recCount(), 1u);
    ASSERT_TRUE(units.first());
    EXPECT_EQ(table::trimRight(units.getString("NUM_SERIE")), "Ab12-x/9");
    EXPECT_EQ(units.getString("PROV_COMPR"), "0001");
    // The field is four wide, so " 003" is trimmed and then filled up again on the right.
    EXPECT_EQ(units.getString("TEMP_COMPR"), "003 ");  // blanks at both ends dropped
    EXPECT_EQ(units.getDecimal("CPBT_COMPR"), table::Decimal::fromInt(1234));
    EXPECT_EQ(units.getDate("FEC_VENC"), "20270531");
    // The movement in CRITICO carries the same supplier and the same trimmed point as the unit in
    // PRMALOTE.
    Table critico = open("CRITICO", stock::tables::critico());
    ASSERT_TRUE(critico.first());
    EXPECT_EQ(critico.getString("CRIPRO"), "0001");
    EXPECT_EQ(critico.getString("CRITEM"), "003 ");
    // Cleared for the next unit; the supplier's voucher stays.
    EXPECT_TRUE(f->serie()->text().isEmpty());
    EXPECT_EQ(f->cod()->text(), "0001");
    // The leading blank is still in the box: trimming applies to the value written, not to what
    // was typed.
    EXPECT_EQ(f->ptoVta()->text(), " 003");
}

TEST_F(ManualReceipt, RefusalsWriteNothing) {
    auto f = openForm();
    ASSERT_NE(f, nullptr);
    QTest::mouseClick(f->ingresarButton(), Qt::LeftButton);  // no product
    // A plain thirteen-digit barcode also finds the product, but it brings no serial, so the next
    // click is refused for that.
    f->entry()->setText("7790000000019");
    QTest::keyClick(f->entry(), Qt::Key_Return);
    EXPECT_EQ(f->nombre()->text(), "PARACETAMOL 500");
    QTest::mouseClick(f->ingresarButton(), Qt::LeftButton);  // no serial
    // This unit is accepted, which gives the second attempt something to repeat.
    f->serie()->setText("S1");
    site.fx.ui.answer(Answer::Yes);
    QTest::mouseClick(f->ingresarButton(), Qt::LeftButton);
    // The serial is set again because a written unit clears its box. The product is not entered
    // again and still holds, or the refusal would be the one for a missing product.
    f->serie()->setText("S1");
    // The repeated unit is found out after the question, so this attempt needs its Yes too.
    site.fx.ui.answer(Answer::Yes);
    QTest::mouseClick(f->ingresarButton(), Qt::LeftButton);  // the same unit again
    // Fourteen digits without the leading 01 are neither the barcode nor a scan the form can
    // split.
    f->entry()->setText("07790000000019");                   // a GTIN without its element
    QTest::keyClick(f->entry(), Qt::Key_Return);
    // 5 + 1: the accepted S1 alone has moved the stock.
    EXPECT_EQ(stoact(), 6);
    const auto told = messages();
    // No product (0), no serial (1), the question for the first S1 (2), the question and refusal
    // for the second (3, 4), and the unrecognised code (5).
    ASSERT_EQ(told.size(), 6u);
    EXPECT_EQ(told[0], "DEBE ELEGIR EL PRODUCTO");
    EXPECT_EQ(told[1], "DEBE INGRESAR EL NUMERO DE SERIE");
    EXPECT_EQ(told[4], "PRODUCTO YA INGRESADO... PONGA MAS CUIDADO");
    EXPECT_EQ(told[5], "CODIGO DATAMATRIX NO RECONOCIDO");
}

}  // namespace
}  // namespace korvex::purchasing::forms
