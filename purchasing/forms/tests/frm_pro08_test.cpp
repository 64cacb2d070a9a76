// The voucher entry offscreen, with the pickers answered from inside their
// own loop: a voucher written and the screen reset, the refusals that keep
// the boxes, a duplicate after "No", a part changed after "D.G.R.".
#include "purchasing/forms/frm_pro08.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "platform/forms/boxes.h"
#include "platform/table/value.h"
#include "purchasing/forms/sel_comprov.h"
#include "purchasing/forms/sel_proveedor.h"
#include "purchasing/forms/tests/purchasing_forms_fixture.h"

namespace korvex::purchasing::forms {
namespace {

using korvex::forms::Answer;
using korvex::forms::Shown;
using table::Decimal;
using table::Table;
using testing::whenModal;

void click(QPushButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
}

// The cases share one supplier table and one scripted message service, both held by `site`. A
// voucher is entered in a fixed order: supplier, type, typed boxes, scripted answer, then
// "Aceptar". GoogleTest builds a new fixture for each case, so balances and row counts start
// afresh.
class VoucherEntryForm : public ::testing::Test {
  protected:
    void SetUp() override {
        Table prove = site.open("PROVE", tables::prove());
        for (auto [code, name] : {std::pair{"0001", "DROGUERIA SUR"}, {"0002", "LAB NORTE"}}) {
            table::Record r = prove.blankRecord();
            r.setString("PROCOD", code);
            r.setString("PRORAZ", name);
            prove.append(r);
        }
    }
    // The supplier on row `row` of the code page.
    void pickSupplier(frm_pro08& f, int row) {
        // The callback has to be armed before the click. The picker runs its own loop inside the
        // click, so a callback set afterwards would come too late to answer it.
        whenModal([row](QWidget* w) {
            auto* p = qobject_cast<sel_proveedor*>(w);
            // A failed ASSERT in here returns from the callback alone; the rest of the case goes
            // on running.
            ASSERT_NE(p, nullptr);
            // The code page orders suppliers by code, so row 0 is "0001" and row 1 is "0002". Its
            // tab is brought forward before its list and button are used.
            p->pages()->setCurrentIndex(1);
            p->page(1)->list()->setCurrentRow(row);
            click(p->page(1)->seleccionar());
        });
        click(f.proveedorButton());
    }
    // The type on row `row` by name (FACTURA, NOTA DE CREDITO, NOTA DE DEBITO).
    void pickType(frm_pro08& f, int row) {
        whenModal([row](QWidget* w) {
            auto* p = qobject_cast<sel_comprov*>(w);
            ASSERT_NE(p, nullptr);
            p->list()->setCurrentRow(row);
            click(p->seleccionar());
        });
        click(f.tipoButton());
    }
    // Fills what the pickers do not. Point and number are the same on each call, so a second
    // accepted call for the same supplier and type is a duplicate. Parts 2 to 6 are left as they
    // were.
    void type(frm_pro08& f, const char* total, const char* gravado, const char* iva21) {
        f.point()->setText("0003");
        f.number()->setText("1234");
        f.fecha()->setDate(report::Date{"20130615"});
        f.period()->setText("2013/06");
        f.total()->setText(total);
        f.part(0)->setText(gravado);
        f.part(1)->setText(iva21);
    }
    // Opens its own handle and so reads the balance as stored in the table, not what the form
    // holds. EXPECT is used because ASSERT cannot return from a function that yields a value.
    Decimal balance(const char* code) {
        Table prove = site.open("PROVE", tables::prove());
        EXPECT_TRUE(prove.seek(code, table::SeekRule::Exact));
        return prove.getDecimal("PROSAL");
    }
    // Questions are listed along with refusals, in the order shown, so an index into the result
    // also tells which step came first.
    std::vector<QString> messages() {
        std::vector<QString> out;
        for (const Shown& s : site.fx.ui.shown(Shown::Kind::Message))
            out.push_back(s.title + ": " + s.text);
        return out;
    }
    testing::PurchasingSite site;
};

TEST_F(VoucherEntryForm, WritesTheVoucherMovesTheBalanceAndResets) {
    frm_pro08 f;
    EXPECT_EQ(f.windowTitle(), "Ingreso de Comprobantes - Ingreso IVA COMPRAS");
    EXPECT_EQ(f.point()->text(), "0000");
    EXPECT_EQ(f.sum()->text(), "0.00");
    pickSupplier(f, 0);
    EXPECT_EQ(f.procod()->text(), "0001");
    EXPECT_EQ(f.proraz()->text(), "DROGUERIA SUR");
    pickType(f, 1);  // NOTA DE CREDITO, -1
    EXPECT_EQ(f.tipo()->text(), "08");
    EXPECT_EQ(f.multiplier(), Decimal::fromInt(-1));
    type(f, "121.00", "100.00", "21.00");
    EXPECT_EQ(f.sum()->text(), "121.00");
    // The answer is queued before the click, as the question is asked and answered while the click
    // is still being handled.
    site.fx.ui.answer(Answer::Yes);
    click(f.aceptar());
    // An empty script proves that the question really was asked and took the Yes.
    EXPECT_TRUE(site.fx.ui.scriptDone());
    EXPECT_EQ(site.rows("CTAPRO"), 1u);
    // The multiplier signs the total: 121.00 x -1 moves the blank starting balance to -121.00.
    EXPECT_EQ(balance("0001"), *Decimal::parse("-121.00"));
    Table ctapro = site.open("CTAPRO", tables::ctapro());
    ASSERT_TRUE(ctapro.first());
    EXPECT_EQ(ctapro.getString("CTAPART"), "H");
    // The period typed as "2013/06" is stored as the number 201306, without the slash.
    EXPECT_EQ(ctapro.getDecimal("CTASEMA"), Decimal::fromInt(201306));
    // Reset; the multiplier is kept.
    EXPECT_TRUE(f.procod()->text().isEmpty());
    EXPECT_TRUE(f.tipo()->text().isEmpty());
    EXPECT_EQ(f.number()->text(), "0");
    EXPECT_EQ(f.total()->text(), "0.00");
    EXPECT_EQ(f.multiplier(), Decimal::fromInt(-1));
    // One message in the whole run: a voucher that is written is followed by no further box.
    const auto questions = site.fx.ui.shown(Shown::Kind::Message);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, "Ingresa el Comprobante Si/No");
    EXPECT_EQ(questions[0].title, "Mensaje del ZEP");
}

// Each "Aceptar" gets one check further than the last: supplier, type, then totals. No answer is
// scripted, since none of these clicks may reach the confirming question.
TEST_F(VoucherEntryForm, RefusalsKeepTheBoxesAndNothingTypedResets) {
    frm_pro08 f;
    type(f, "121.00", "100.00", "21.00");
    click(f.aceptar());  // no supplier
    pickSupplier(f, 1);
    click(f.aceptar());  // no type
    pickType(f, 0);
    f.part(3)->setText("1.00");  // a part changed after "D.G.R."
    // 100.00 + 21.00 + 1.00 = 122.00 against a typed total of 121.00, so the next click is refused
    // for the mismatch.
    EXPECT_EQ(f.sum()->text(), "122.00");
    click(f.aceptar());
    EXPECT_EQ(f.total()->text(), "121.00");
    EXPECT_EQ(f.procod()->text(), "0002");
    EXPECT_EQ(site.rows("CTAPRO"), 0u);
    // With the total and the seven parts empty there is no mismatch left to report. This refusal
    // has its own text and, unlike the three before it, clears the supplier.
    f.total()->clear();
    for (int i = 0; i < 7; ++i)
        f.part(i)->clear();
    click(f.aceptar());
    EXPECT_TRUE(f.procod()->text().isEmpty());
    // The whole list is compared, so an extra question or a refusal out of order fails too. Title
    // and text must match letter for letter.
    EXPECT_EQ(messages(),
              (std::vector<QString>{"Mensajes del ZEP: DEBE SELECCIONAR EL PROVEEDOR",
                                    "Mensajes del ZEP: DEBE SELECCIONAR EL TIPO DE COMPROBANTE",
                                    "Mensajes del ZEP: ESTA MAL INGRESADO ALGUN VALOR NO "
                                    "COINCIDEN LOS TOTALES",
                                    "Mensajes del ZEP: DEBE INGRESAR VALORES DEL COMPOBANTE"}));
}

// The same voucher is entered three times. Only the first is written; the other two are told as
// duplicates whether the question got No or Yes.
TEST_F(VoucherEntryForm, ADuplicateIsToldEvenAfterNoAndWritesNothing) {
    frm_pro08 f;
    for (Answer a : {Answer::Yes, Answer::No, Answer::Yes}) {
        // Supplier and type are picked again in each round because the voucher written in the
        // first round clears them.
        pickSupplier(f, 0);
        pickType(f, 0);
        // 0.10 + 0.20 equals 0.30 exactly in Decimal. In binary floating point the sum would miss
        // 0.30 and the totals check would refuse the voucher.
        type(f, "0.30", "0.10", "0.20");
        site.fx.ui.answer(a);
        click(f.aceptar());
    }
    EXPECT_EQ(site.rows("CTAPRO"), 1u);
    EXPECT_EQ(balance("0001"), *Decimal::parse("0.30"));
    const auto shown = messages();
    // Round one shows its question (0), round two its question and the duplicate (1, 2), and round
    // three the same pair (3, 4).
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[2], "MENSAJE DEL SISTEMA: YA EXISTE COMPROBANTE INGRESADO");
    EXPECT_EQ(shown[4], "MENSAJE DEL SISTEMA: YA EXISTE COMPROBANTE INGRESADO");
}

// The boxes still show supplier "0002" when its record is gone, so "Aceptar" has to look the code
// up again rather than rely on the earlier choice.
TEST_F(VoucherEntryForm, ASupplierGoneSinceThePickerWritesNothing) {
    frm_pro08 f;
    pickSupplier(f, 1);
    pickType(f, 0);
    type(f, "121.00", "100.00", "21.00");
    {
        // The block closes this handle before the form works on the table.
        Table prove = site.open("PROVE", tables::prove());
        ASSERT_TRUE(prove.seek("0002", table::SeekRule::Exact));
        prove.deleteRecord();
    }
    site.fx.ui.answer(Answer::Yes);
    click(f.aceptar());
    EXPECT_EQ(site.rows("CTAPRO"), 0u);
    EXPECT_EQ(messages().back(), "Mensajes del ZEP: PROVEEDOR NO ENCOTRADO..");
}

TEST_F(VoucherEntryForm, ASupplierLockedElsewhereGivenUpKeepsTheBoxes) {
    frm_pro08 f;
    pickSupplier(f, 0);
    pickType(f, 0);
    type(f, "121.00", "100.00", "21.00");
    Table other = site.open("PROVE", tables::prove());
    ASSERT_TRUE(other.seek("0001", table::SeekRule::Exact));
    // A second handle holds the record lock through the first click, so the form cannot take it to
    // move the balance.
    ASSERT_TRUE(other.lockRecord());
    // Yes confirms the voucher; Cancel then gives up waiting for the locked supplier.
    site.fx.ui.answer(Answer::Yes).answer(Answer::Cancel);
    click(f.aceptar());
    EXPECT_TRUE(site.fx.ui.scriptDone());
    EXPECT_EQ(site.rows("CTAPRO"), 0u);
    // Giving up leaves one row in the error log and no voucher.
    EXPECT_EQ(site.errorRows(), 1u);
    EXPECT_EQ(f.procod()->text(), "0001");
    other.unlockAll();
    // Nothing is typed again: with the lock released, the boxes kept from the failed attempt are
    // enough to write the voucher.
    site.fx.ui.answer(Answer::Yes);
    click(f.aceptar());
    EXPECT_EQ(site.rows("CTAPRO"), 1u);
}

}  // namespace
}  // namespace korvex::purchasing::forms
