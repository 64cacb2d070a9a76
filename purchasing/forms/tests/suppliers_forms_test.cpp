// The supplier screen and the two pickers, offscreen: moving, adding,
// editing, the codes and deletes refused, a balance moved meanwhile kept;
// the pickers' flags, messages and separate pages.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "platform/forms/boxes.h"
#include "platform/forms/record_buttons.h"
#include "platform/table/value.h"
#include "purchasing/forms/pro_abmprove.h"
#include "purchasing/forms/sel_comprov.h"
#include "purchasing/forms/sel_proveedor.h"
#include "purchasing/forms/tests/purchasing_forms_fixture.h"

namespace korvex::purchasing::forms {
namespace {

using korvex::forms::Answer;
using korvex::forms::publicVariables;
using korvex::forms::Shown;
using report::Value;
using table::Table;
using testing::whenModal;

// Exercises the supplier screen and the supplier and voucher type pickers against a seeded PROVE
// table. On the screen, the record buttons move between browsing, adding and editing; a refused
// save stays in its mode so the entry can be corrected, and a successful one returns to browsing.
// The pickers run modally and hand their choice back through the public variables, with a flag
// that says whether something was chosen. Anything that answers a dialog must be queued before the
// click or run() that opens it. Stored results are checked through separately opened tables, not
// the form's own view.
void click(QPushButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
}

class SupplierForms : public ::testing::Test {
  protected:
    // Rows are appended as 0002, 0001, 0003, and the names sort in the reverse of the codes.
    // Append order, code order and name order therefore all differ, and a test that moves by the
    // wrong one fails.
    void SetUp() override {
        Table prove = site.open("PROVE", tables::prove());
        for (auto [code, name] :
             {std::pair{"0002", "BETA SA"}, {"0001", "ZETA SRL"}, {"0003", "ALFA SA"}}) {
            table::Record r = prove.blankRecord();
            r.setString("PROCOD", code);
            r.setString("PRORAZ", name);
            r.setString("PROCUIT", "30111111112");
            prove.append(r);
        }
    }
    // Walks the table as it opens, which is by code: 0001 comes first although it was appended
    // second. An empty table gives an empty list, since first() is then false.
    std::vector<std::string> codes() {
        Table prove = site.open("PROVE", tables::prove());
        std::vector<std::string> out;
        for (bool on = prove.first(); on; on = prove.next())
            out.push_back(std::string(table::trimRight(prove.getString("PROCOD"))) + " " +
                          std::string(table::trimRight(prove.getString("PRORAZ"))));
        return out;
    }
    std::vector<QString> messageTexts() {
        std::vector<QString> out;
        for (const Shown& s : site.fx.ui.shown(Shown::Kind::Message))
            out.push_back(s.text);
        return out;
    }
    testing::PurchasingSite site;
};

TEST_F(SupplierForms, MovesInCodeOrderAndSetsCamino) {
    pro_abmprove form;
    EXPECT_EQ(publicVariables().camino(), "\\oldsys\\prg\\dbf\\");
    EXPECT_EQ(form.windowTitle(), "A.B.M. de Proveedores");
    auto* b = form.buttons();
    // The form opens on the lowest code, not on the first row appended.
    EXPECT_EQ(form.box("PROCOD")->text(), "0001");
    click(b->siguiente());
    EXPECT_EQ(form.box("PROCOD")->text(), "0002");
    click(b->ultimo());
    EXPECT_EQ(form.box("PROCOD")->text(), "0003");
    click(b->siguiente());  // stays on the last
    EXPECT_EQ(form.box("PROCOD")->text(), "0003");
    click(b->anterior());
    EXPECT_EQ(form.box("PRORAZ")->text(), "BETA SA");
    click(b->primero());
    EXPECT_EQ(form.box("PRORAZ")->text(), "ZETA SRL");
    // Boxes are read-only while browsing; adding or editing unlocks them.
    EXPECT_TRUE(form.box("PRORAZ")->isReadOnly());
    EXPECT_EQ(form.box("PROCOD")->maxLength(), 4);
    EXPECT_EQ(form.box("PRORAZ")->maxLength(), 40);
}

TEST_F(SupplierForms, AddsAndEditsAndRefusesBlankAndHeldCodes) {
    pro_abmprove form;
    auto* b = form.buttons();
    click(b->agregar());
    EXPECT_TRUE(form.box("PROCOD")->text().isEmpty());
    EXPECT_FALSE(form.box("PROCOD")->isReadOnly());
    form.box("PRORAZ")->setText("NUEVO SA");
    click(b->grabar());  // blank code
    form.box("PROCOD")->setText("0002");
    click(b->grabar());  // held by BETA SA
    // Two refused saves leave the form in adding mode with the name still typed, so only the code
    // has to be corrected.
    EXPECT_EQ(b->mode(), korvex::forms::RecordButtons::Mode::Adding);
    form.box("PROCOD")->setText("0004");
    form.box("PROSAL")->setText("12.5");
    click(b->grabar());
    EXPECT_EQ(b->mode(), korvex::forms::RecordButtons::Mode::Browsing);
    EXPECT_EQ(messageTexts(), (std::vector<QString>{"DEBE INGRESAR EL CODIGO DEL PROVEEDOR",
                                                    "YA EXISTE UN PROVEEDOR CON ESE CODIGO"}));
    // The balance typed as 12.5 is shown with two decimals once saved.
    EXPECT_EQ(form.box("PROSAL")->text(), "12.50");

    click(b->primero());
    click(b->editar());
    form.box("PROCOD")->setText("0003");  // held by ALFA SA
    click(b->grabar());
    EXPECT_EQ(messageTexts().back(), "YA EXISTE UN PROVEEDOR CON ESE CODIGO");
    // Keeping its own code is not a duplicate: the check must pass over the row being edited, or
    // no supplier could be saved without a new code.
    form.box("PROCOD")->setText("0001");
    form.box("PRORAZ")->setText("ZETA SRL NUEVA");
    click(b->grabar());
    EXPECT_EQ(codes(), (std::vector<std::string>{"0001 ZETA SRL NUEVA", "0002 BETA SA",
                                                 "0003 ALFA SA", "0004 NUEVO SA"}));

    // The form is still on 0001 after the save, so undoing has to bring back the name just stored,
    // not the one it had when the form opened.
    click(b->editar());
    form.box("PRORAZ")->setText("NO SE GRABA");
    click(b->deshacer());
    EXPECT_EQ(form.box("PRORAZ")->text(), "ZETA SRL NUEVA");
}

TEST_F(SupplierForms, AnEditKeepsABalanceAVoucherMovedMeanwhile) {
    pro_abmprove form;
    auto* b = form.buttons();
    click(b->editar());
    form.box("PRODOM")->setText("SAN MARTIN 100");
    {
        // Another handle sets the balance to 121.00 after the form has loaded the row and begun
        // its edit.
        Table prove = site.open("PROVE", tables::prove());
        ASSERT_TRUE(prove.seek("0001", table::SeekRule::Exact));
        prove.setDecimal("PROSAL", table::Decimal(12100, 2));
    }
    // The form still holds the old balance. Saving must write the changed address and leave PROSAL
    // alone; writing the whole row back would wipe out the 121.00.
    click(b->grabar());
    Table prove = site.open("PROVE", tables::prove());
    ASSERT_TRUE(prove.seek("0001", table::SeekRule::Exact));
    EXPECT_EQ(prove.getDecimal("PROSAL"), table::Decimal(12100, 2));
    EXPECT_EQ(table::trimRight(prove.getString("PRODOM")), "SAN MARTIN 100");
}

TEST_F(SupplierForms, RefusesToDeleteASupplierWithVouchersAndDeletesOneWithout) {
    {
        // The CTAPRO field of the CTAPRO table holds the supplier's code, so this one voucher ties
        // supplier 0001 to its row.
        Table ctapro = site.open("CTAPRO", tables::ctapro());
        table::Record r = ctapro.blankRecord();
        r.setString("CTATIP", "07");
        r.setString("CTAPRO", "0001");
        r.setDate("CTAFECOP", "20130601");
        ctapro.append(r);
    }
    pro_abmprove form;
    auto* b = form.buttons();
    click(b->borrar());
    EXPECT_EQ(messageTexts().back(), "EL PROVEEDOR TIENE COMPROBANTES: NO SE PUEDE BORRAR");
    EXPECT_EQ(site.fx.ui.scriptDone(), true);  // nothing asked
    click(b->editar());
    // A new code would cut the voucher off from its supplier, so a change of code is refused for
    // the same reason as the delete.
    form.box("PROCOD")->setText("0009");
    click(b->grabar());
    EXPECT_EQ(messageTexts().back(),
              "EL PROVEEDOR TIENE COMPROBANTES: NO SE PUEDE CAMBIAR SU CODIGO");
    click(b->deshacer());

    // Moves to 0002, which has no vouchers, so the delete now reaches the question. "No" leaves
    // the three suppliers in place.
    click(b->siguiente());
    site.fx.ui.answer(Answer::No);
    click(b->borrar());
    EXPECT_EQ(codes().size(), 3u);
    site.fx.ui.answer(Answer::Yes);
    click(b->borrar());
    EXPECT_EQ(codes(), (std::vector<std::string>{"0001 ZETA SRL", "0003 ALFA SA"}));
    // After the delete the form shows the supplier that followed the removed one.
    EXPECT_EQ(form.box("PROCOD")->text(), "0003");
}

TEST_F(SupplierForms, ARowLockedElsewhereGivenUpWritesNothingAndIsLogged) {
    pro_abmprove form;
    auto* b = form.buttons();
    Table other = site.open("PROVE", tables::prove());
    ASSERT_TRUE(other.seek("0001", table::SeekRule::Exact));
    // Holds the row from a second handle, as another station would, until unlockAll below.
    ASSERT_TRUE(other.lockRecord());
    click(b->editar());
    form.box("PRORAZ")->setText("OTRO NOMBRE");
    // Two answers are queued because the save asks again after a retry that also fails.
    // scriptDone() confirms that both were used.
    site.fx.ui.answer(Answer::Retry).answer(Answer::Cancel);
    click(b->grabar());
    EXPECT_TRUE(site.fx.ui.scriptDone());
    // Giving up keeps the form in editing mode with the typed name, so the later click on save
    // succeeds without typing it again.
    EXPECT_EQ(b->mode(), korvex::forms::RecordButtons::Mode::Editing);
    EXPECT_EQ(site.errorRows(), 1u);
    other.unlockAll();
    EXPECT_EQ(codes().front(), "0001 ZETA SRL");
    click(b->grabar());
    EXPECT_EQ(codes().front(), "0001 OTRO NOMBRE");
}

class Pickers : public SupplierForms {
  protected:
    // Seeds the results with recognisable old values, so a test can tell a variable that was left
    // alone from one that was written. The flags start blank, which makes both "0" and "1" visible
    // as changes.
    void declareResults() {
        auto& v = publicVariables();
        v.declare("procod", Value::text("OLD"));
        v.declare("proraz", Value::text("ANTERIOR"));
        v.declare("vuelta", Value::text(""));
        v.declare("tipo", Value::text("XX"));
        v.declare("descrip", Value::text("ANTES"));
        v.declare("multip", Value::number(report::Decimal::of(0, 0)));
        v.declare("vuelta1", Value::text(""));
    }
};

TEST_F(Pickers, SupplierPagesAreSeparateAndEachSelectsItsOwnRow) {
    declareResults();
    Table prove = site.open("PROVE", tables::prove());
    sel_proveedor picker(publicVariables(), prove);
    EXPECT_EQ(picker.windowTitle(), "Proveedores");
    EXPECT_EQ(picker.pages()->tabText(0), "Razon Social");
    EXPECT_EQ(picker.pages()->tabText(1), QString::fromUtf8("Código Proveedor"));
    // By name the rows are ALFA, BETA, ZETA; by code they are 0001, 0002, 0003. Moving to row 1 on
    // the first page must not move the second, or the wrong supplier would be handed back.
    picker.page(0)->list()->setCurrentRow(1);  // BETA SA by name
    picker.pages()->setCurrentIndex(1);
    EXPECT_EQ(picker.page(1)->list()->currentRow(), 0);  // 0001 by code, not moved
    // Queued before run(), which blocks until the dialog closes. The button is on the code page,
    // so its row, 0001, is the one returned.
    whenModal([&](QWidget*) { click(picker.page(1)->seleccionar()); });
    ASSERT_TRUE(picker.run());
    EXPECT_EQ(publicVariables().text("procod"), "0001");
    EXPECT_EQ(publicVariables().text("proraz"), "ZETA SRL");
    EXPECT_EQ(publicVariables().text("vuelta"), "1");

    // Choosing from the name page gives BETA SA, the row selected there, though the code page
    // still stands on its own first row.
    sel_proveedor again(publicVariables(), prove);
    again.page(0)->list()->setCurrentRow(1);
    whenModal([&](QWidget*) { click(again.page(0)->seleccionar()); });
    ASSERT_TRUE(again.run());
    EXPECT_EQ(publicVariables().text("proraz"), "BETA SA");
}

TEST_F(Pickers, CerrarKeepsTheResultsSetsTheFlagsToZeroAndTells) {
    declareResults();
    Table prove = site.open("PROVE", tables::prove());
    // The two pickers report through different flags, vuelta for suppliers and vuelta1 for voucher
    // types, so both are closed here to check that each sets its own.
    sel_proveedor suppliers(publicVariables(), prove);
    whenModal([&](QWidget*) { click(suppliers.page(1)->cerrar()); });
    EXPECT_FALSE(suppliers.run());
    Table types = site.open("COM_PROV", tables::comProv());
    sel_comprov comprov(publicVariables(), types);
    whenModal([&](QWidget*) { click(comprov.cerrar()); });
    EXPECT_FALSE(comprov.run());
    EXPECT_EQ(publicVariables().text("vuelta"), "0");
    EXPECT_EQ(publicVariables().text("vuelta1"), "0");
    // Closing without a choice leaves the earlier results as they were; callers have to look at
    // the flag, not at whether procod is filled.
    EXPECT_EQ(publicVariables().text("procod"), "OLD");
    EXPECT_EQ(publicVariables().text("tipo"), "XX");
    const auto shown = site.fx.ui.shown(Shown::Kind::Message);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "No Selecciono Ningun Proveedor");
    EXPECT_EQ(shown[1].text, "No Selecciono Ningun Comprobante");
    EXPECT_EQ(shown[0].title, "Mensajes del KORVEX");
    EXPECT_EQ(shown[1].title, "Mensajes del KORVEX");
}

TEST_F(Pickers, AVoucherTypeHandsBackItsCodeNameAndMultiplier) {
    declareResults();
    Table types = site.open("COM_PROV", tables::comProv());
    sel_comprov picker(publicVariables(), types);
    EXPECT_EQ(picker.windowTitle(), "Tipo Cpbt");
    // By name: FACTURA, NOTA DE CREDITO, NOTA DE DEBITO.
    picker.list()->setCurrentRow(1);
    whenModal([&](QWidget*) { click(picker.seleccionar()); });
    ASSERT_TRUE(picker.run());
    EXPECT_EQ(publicVariables().text("tipo"), "08");
    EXPECT_EQ(publicVariables().text("descrip"), "NOTA DE CREDITO");
    // The multiplier comes back as a number with its sign: -1 for a credit note, where the other
    // two types have 1.
    EXPECT_EQ(publicVariables().get("multip").asNumber().units, -1);
    EXPECT_EQ(publicVariables().text("vuelta1"), "1");
    EXPECT_EQ(picker.tcomprov().rowCount(), 3u);
}

}  // namespace
}  // namespace korvex::purchasing::forms
