// frm_venta offscreen over the site, with the scripted interaction and
// doubles of its three pickers: lines by troquel (seven digits, a four-digit
// prefix), barcode (thirteen digits) and name ("AB12", "12A4"), a failed
// lookup then Esc, a quantity changed and one that does not fit, No and Yes
// to the delete question, seller, customer and insurer codes known, unknown
// and suspended; every file of the site as it was.
#include "invoicing/forms/frm_venta.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "invoicing/forms/frm_clientes.h"
#include "invoicing/forms/frm_mutual1.h"
#include "invoicing/forms/tests/counter_sale_form_site.h"
#include "platform/forms/boxes.h"
#include "platform/forms/data_grid.h"
#include "platform/table/errors.h"
#include "stock/core/tables.h"

namespace korvex::invoicing::forms {
namespace {

using korvex::forms::Answer;
using korvex::forms::Icon;
using korvex::forms::publicVariables;
using korvex::forms::Shown;
using report::Value;
using testing::FormSite;

// The pickers' doubles: each records what it was opened with and hands back
// what the test put in `choose` (nothing when it is empty).
struct Doubles {
    // Entries are in call order, so a comparison with the whole list also proves that no other
    // picker was opened.
    std::vector<std::string> opened;  // "clientes AB", "mutual1 N OSP", "seleprod IBU"
    // Each is run after the opening is recorded. Left empty, it behaves like a picker closed
    // without a choice: the public variables stay as the form left them.
    std::function<void()> clientes, mutual1, seleprod;
    // The lambdas capture `this`, so the Doubles object must stay at its address and outlive the
    // form that receives the pickers.
    frm_venta::Pickers pickers() {
        frm_venta::Pickers p;
        p.clientes = [this] {
            // The variables are read at the moment of opening, so the record shows what the form
            // had set before it called the picker.
            opened.push_back("clientes " + publicVariables().text("cdcl"));
            if (clientes)
                clientes();
        };
        p.mutual1 = [this] {
            // Both values are recorded because the insurer picker is opened in two ways: "S" with
            // a code that was found, "N" with the beginning of a name.
            opened.push_back("mutual1 " + publicVariables().text("encontre") + " " +
                             publicVariables().text("cdmu"));
            if (mutual1)
                mutual1();
        };
        p.seleprod = [this] {
            opened.push_back("seleprod " + publicVariables().text("prip"));
            if (seleprod)
                seleprod();
        };
        return p;
    }
};

// The order of the members matters. The site must exist before the form opens its tables, and the
// doubles must be built before the form takes its pickers; destruction then runs the other way
// round, the form going first.
struct Screen {
    FormSite site;
    // Taken before the form is constructed, so a later comparison also covers whatever opening the
    // screen does to the files.
    std::map<std::string, std::string> files = site.snapshot();
    Doubles doubles;
    frm_venta form{doubles.pickers()};

    // The text is put in whole, without keystrokes; the key that leaves the box is a real key
    // event, and that is what sets off the form's check of the entry.
    void type(korvex::forms::TextBox* box, const QString& text, Qt::Key leave = Qt::Key_Tab) {
        box->setText(text);
        QTest::keyClick(box, leave);
    }
    // The product entry starts disabled, so a test that enters lines calls this first. A failed
    // ASSERT here ends only this helper, not the test that called it.
    void seller() {
        type(form.vendedor(), "01");
        ASSERT_TRUE(form.producto()->isEnabled());
    }
    // The product entry is finished with Return, where the other boxes are left with Tab.
    void enter(const QString& entry) { type(form.producto(), entry, Qt::Key_Return); }
    // Reads the sale's temporary table and not the grid: texts come in the bytes the table stores,
    // numbers with their decimals, such as "1.00".
    std::vector<std::string> column(const char* field) const {
        std::vector<std::string> out;
        const auto& rows = form.mitemp().rows();
        for (std::size_t i = 0; i < rows.rowCount(); ++i) {
            const table::Value& v = rows.at(i, field);
            out.push_back(v.kind() == table::Value::Kind::Number ? v.asNumber().toString()
                                                                 : v.asText());
        }
        return out;
    }
    // The display text of the grid, already converted for the screen; compare with column(), which
    // gives the stored value.
    QString cell(int row, int column) const {
        return form.grid()->model()->index(row, column).data().toString();
    }
    // Only message boxes. The notices of the Wait kind, used for unknown sellers and customers,
    // are checked separately through site.texts().
    std::vector<QString> messages() const { return site.texts(Shown::Kind::Message); }
};

using Texts = std::vector<std::string>;

// The public variables outlive a form, so two of them are filled before the Screen is built:
// blanks afterwards prove that the constructor resets them.
TEST(frm_venta, OpensWithEveryPickerResultBlankAndTheEntryDisabled) {
    publicVariables().declare("wclicod", Value::text("0001"));  // a former sale's
    // 5000 with two decimals is 50.00; the opened form must bring it back to 0.00.
    publicVariables().declare("porc_0", Value::number(report::Decimal::of(5000, 2)));
    Screen s;
    EXPECT_EQ(s.form.windowTitle(), "Ventas  korvex");
    EXPECT_EQ(publicVariables().camino(), "\\oldsys\\prg\\dbf\\");
    // A blank text variable keeps its width, four spaces for this code, and is not an empty
    // string.
    EXPECT_EQ(publicVariables().text("wclicod"), "    ");
    EXPECT_EQ(publicVariables().get("porc_0").display(), "0.00");
    EXPECT_EQ(publicVariables().text("wcod"), std::string(7, ' '));
    EXPECT_EQ(publicVariables().text("wnommut"), std::string(30, ' '));
    EXPECT_EQ(publicVariables().text("wforma1"), "  ");
    EXPECT_EQ(publicVariables().text("vist"), std::string(20, ' '));
    EXPECT_FALSE(s.form.producto()->isEnabled());

    // Tab order: seller, customer, insurer, entry, grid, then the buttons.
    s.form.producto()->setEnabled(true);
    // Qt's focus chain is a ring through all the widgets of the window, so the walk starts at the
    // seller and stops on coming back to it, or at twenty entries if something is badly linked.
    std::vector<QWidget*> chain;
    QWidget* w = s.form.vendedor();
    do {
        // Widgets that Tab does not stop at, such as labels, are in the ring too and are left out
        // of the comparison.
        if (w->focusPolicy() & Qt::TabFocus)
            chain.push_back(w);
        w = w->nextInFocusChain();
    } while (w != s.form.vendedor() && chain.size() < 20);
    const std::vector<QWidget*> want{s.form.vendedor(), s.form.cliente(),  s.form.mutual(),
                                     s.form.producto(), s.form.grid(),     s.form.agregar(),
                                     s.form.borrar(),   s.form.imprimir(), s.form.cerrar()};
    EXPECT_EQ(chain, want);
}

// The entry is opened by the first valid seller and not closed again by a bad one, so the order of
// the codes typed here is part of the test.
TEST(frm_venta, AnUnknownSellerIsToldAndBlankedAndAKnownOneOpensTheEntry) {
    Screen s;
    s.type(s.form.vendedor(), "99");
    EXPECT_EQ(s.site.texts(Shown::Kind::Wait),
              std::vector<QString>{
                  QString::fromUtf8("VENDEDOR NO EXISTE EN ARCHIVO...Presione « ENTER »")});
    EXPECT_EQ(s.form.vendedor()->text(), "");
    EXPECT_EQ(s.form.nombreVendedor()->text(), "");
    EXPECT_FALSE(s.form.producto()->isEnabled());
    s.type(s.form.vendedor(), "02");  // deleted
    // The list accumulates over the test: one notice for "99" and a second for the deleted "02",
    // which is treated as unknown.
    EXPECT_EQ(s.site.texts(Shown::Kind::Wait).size(), 2u);
    EXPECT_FALSE(s.form.producto()->isEnabled());

    s.type(s.form.vendedor(), "01");
    EXPECT_EQ(s.form.nombreVendedor()->text(), "GOMEZ MARIA");
    EXPECT_TRUE(s.form.producto()->isEnabled());
    s.type(s.form.vendedor(), "98");  // a later unknown code leaves the entry open
    EXPECT_TRUE(s.form.producto()->isEnabled());
}

// Each way of finding a product is entered once, and the name picker answers only for "IBU", so
// four of the six entries become lines.
TEST(frm_venta, LinesByTroquelBarcodeAndNameAddUpToTheCent) {
    Screen s;
    s.seller();
    s.doubles.seleprod = [] {
        auto& v = publicVariables();
        // The entry reached the double in capitals although the test enters "ibu".
        if (v.text("prip") != "IBU")
            return;  // left without a choice
        v.setText("wcod", "D000004");
        // The literal is split after \x91 because a hexadecimal escape takes every hex digit that
        // follows, and the A of "ANDU" would be read as one.
        v.setText("wnom",
                  "\xC3\x91"
                  "ANDU COLONIA");
        v.setText("wpres", "100 ML");
        v.setText("wlab", "PERFUMES");
        // 99999 with two decimals is 999.99, the net expected for the fourth line.
        v.set("wprec", Value::number(report::Decimal::of(99999, 2)));
    };
    s.enter("1234567");        // seven digits: troquel
    s.enter("7790000000028");  // thirteen: barcode
    s.enter("1234");           // the first troquel beginning with it
    s.enter("AB12");           // names: the picker, left without a choice
    s.enter("12A4");
    s.enter("ibu");
    // The three numeric entries are missing from this list: they are resolved by the form without
    // a picker. "12A4" shows that one letter is enough to make an entry a name.
    EXPECT_EQ(s.doubles.opened, (Texts{"seleprod AB12", "seleprod 12A4", "seleprod IBU"}));
    // Entering the same product again adds a second line and does not raise the quantity of the
    // first; "1234" finds 10001 once more.
    EXPECT_EQ(s.column("CODIGO"), (Texts{"  10001", "  10002", "  10001", "D000004"}));
    EXPECT_EQ(s.column("NOMBRE")[0], "IBUPIRAC 400 MG COMPRIMID");
    // The double gave the name in UTF-8, but the table holds the Ñ as the single byte D1. The cell
    // checked below shows it converted back.
    EXPECT_EQ(s.column("NOMBRE")[3],
              "\xD1"
              "ANDU COLONIA");
    EXPECT_EQ(s.column("CANTIDAD"), (Texts{"1.00", "1.00", "1.00", "1.00"}));
    EXPECT_EQ(s.column("NETO"), (Texts{"10.00", "12.34", "10.00", "999.99"}));
    // 10.00 + 12.34 + 10.00 + 999.99 = 1032.33.
    EXPECT_EQ(s.form.subTotal()->text(), "1032.33");
    EXPECT_EQ(s.form.totalAbonar()->text(), "1032.33");
    EXPECT_EQ(s.cell(3, 0), QString::fromUtf8("ÑANDU COLONIA"));
    EXPECT_EQ(s.form.producto()->text(), "");
    EXPECT_TRUE(s.messages().empty());
    // The picker's result is blanked once its line is added, so it cannot be taken for the choice
    // of a later picker closed without one.
    EXPECT_EQ(publicVariables().text("wcod"), std::string(7, ' '));
}

// A product that is not found is told in a message box with a button, and the entry is emptied for
// the next attempt.
TEST(frm_venta, AFailedLookupIsToldAndEscAfterItAddsNothing) {
    Screen s;
    s.seller();
    s.enter("9999999");
    s.enter("7790000000035");  // the product is deleted
    // An ASSERT because the checks below index both messages.
    ASSERT_EQ(s.site.ui.shown(Shown::Kind::Message).size(), 2u);
    const Shown& troquel = s.site.ui.shown(Shown::Kind::Message)[0];
    EXPECT_EQ(troquel.text, " Producto por Troquel no Encontrado..!! ");
    EXPECT_EQ(troquel.title, QString::fromUtf8("Atención"));
    EXPECT_EQ(troquel.icon, Icon::Information);
    EXPECT_EQ(s.messages()[1], " Producto por Cod.Barras no Encontrado..!! ");
    EXPECT_EQ(s.form.producto()->text(), "");
    // "1234" finds a product when entered with Return, so the empty table afterwards shows that
    // Esc cleared the box without looking it up.
    s.form.producto()->setText("1234");
    QTest::keyClick(s.form.producto(), Qt::Key_Escape);
    EXPECT_EQ(s.form.producto()->text(), "");
    EXPECT_EQ(s.form.mitemp().size(), 0u);
    EXPECT_EQ(s.form.totalAbonar()->text(), "0.00");
}

// Changes go through the grid's model with the edit role, the way a cell editor hands over its
// text.
TEST(frm_venta, AQuantityChangedRecomputesTheLineAndBothTotals) {
    Screen s;
    s.seller();
    s.enter("1234567");  // 10.00
    s.enter("1234999");  // 12.34
    QAbstractItemModel* model = s.form.grid()->model();
    const int cant = 3;
    // Guards the fixed column number: if the columns were reordered, the test would stop here and
    // not change another field.
    ASSERT_EQ(model->headerData(cant, Qt::Horizontal).toString(), "Cant.");
    EXPECT_EQ(s.form.subTotal()->text(), "22.34");
    ASSERT_TRUE(model->setData(model->index(0, cant), "3.00", Qt::EditRole));
    EXPECT_EQ(s.cell(0, 5), "30.00");  // Importe
    EXPECT_EQ(s.cell(0, 7), "30.00");  // Neto
    EXPECT_EQ(s.form.subTotal()->text(), "42.34");
    EXPECT_EQ(s.form.totalAbonar()->text(), "42.34");

    // 1000.00 passes the mask but not the field: refused with a word, the
    // line as it was.
    model->setData(model->index(0, cant), "1000.00", Qt::EditRole);
    ASSERT_EQ(s.messages().size(), 1u);
    EXPECT_TRUE(s.messages()[0].startsWith("CANTIDAD NO ACEPTADA"))
        << s.messages()[0].toStdString();
    EXPECT_EQ(s.cell(0, cant), "3.00");
    EXPECT_EQ(s.form.subTotal()->text(), "42.34");

    // A typed net stays as typed; the read-only columns take nothing.
    ASSERT_TRUE(model->setData(model->index(1, 7), "2.00", Qt::EditRole));
    EXPECT_FALSE(model->flags(model->index(1, 0)) & Qt::ItemIsEditable);
    // The net typed by hand lasts only until the quantity changes: 2 x 12.34 = 24.68 replaces the
    // 2.00, and the total is 30.00 + 24.68 = 54.68.
    ASSERT_TRUE(model->setData(model->index(1, cant), "2.00", Qt::EditRole));
    EXPECT_EQ(s.cell(1, 7), "24.68");
    EXPECT_EQ(s.form.totalAbonar()->text(), "54.68");
}

// The same question is answered both ways on the same line, so the only difference between the two
// halves is the answer.
TEST(frm_venta, NoToTheDeleteQuestionKeepsEveryLineAndYesDeletesTheCurrentOne) {
    Screen s;
    s.seller();
    s.enter("1234567");
    s.enter("1234999");
    s.form.grid()->setCurrentRow(0);
    // The answer has to be queued before the click, because the question is asked and answered
    // while the click is being handled.
    s.site.ui.answer(Answer::No);
    QTest::mouseClick(s.form.borrar(), Qt::LeftButton);
    const Shown& asked = s.site.ui.shown(Shown::Kind::Message).back();
    EXPECT_EQ(asked.text, QString::fromUtf8("¿ Elimina el Producto Seleccionado ?"));
    EXPECT_EQ(asked.title, QString::fromUtf8("Atención"));
    // No is the default button, so a stray Enter deletes nothing.
    EXPECT_EQ(asked.defaultAnswer, Answer::No);
    EXPECT_EQ(asked.icon, Icon::Question);
    EXPECT_EQ(s.form.mitemp().size(), 2u);
    EXPECT_EQ(s.form.subTotal()->text(), "22.34");

    // The row is chosen again so that the second question concerns the first line whatever the
    // first click did to the selection.
    s.form.grid()->setCurrentRow(0);
    s.site.ui.answer(Answer::Yes);
    QTest::mouseClick(s.form.borrar(), Qt::LeftButton);
    EXPECT_EQ(s.column("CODIGO"), Texts{"  10002"});
    EXPECT_EQ(s.form.subTotal()->text(), "12.34");
    EXPECT_EQ(s.form.totalAbonar()->text(), "12.34");
    // Both queued answers were used up, so the question was asked for each click.
    EXPECT_TRUE(s.site.ui.scriptDone());
}

// Four digits are looked up as a code, while letters open the picker with what was typed, even
// when they fill the four places as "ZAPA" does.
TEST(frm_venta, CustomersByCodeOrThroughThePickerByName) {
    Screen s;
    s.type(s.form.cliente(), "9999");
    EXPECT_EQ(s.site.texts(Shown::Kind::Wait),
              std::vector<QString>{
                  QString::fromUtf8("CLIENTE INEXISTENTE...Presione « ENTER » (SELECCION)")});
    EXPECT_EQ(s.form.cliente()->text(), "");
    EXPECT_EQ(s.form.nombreCliente()->text(), "");

    s.type(s.form.cliente(), "0002");
    EXPECT_EQ(s.form.nombreCliente()->text(), "ABRIL ANA");

    // A name prefix: the picker, then what it left. Closed without a choice
    // the first time, it shows the blanks the screen started with.
    s.type(s.form.cliente(), "ZAPA");
    EXPECT_EQ(s.form.cliente()->text(), "");
    EXPECT_EQ(s.form.nombreCliente()->text(), "");
    s.doubles.clientes = [] {
        publicVariables().setText("wclicod", "0004");
        // Split before "EZ" for the same reason as in the product name above: E is a hex digit.
        publicVariables().setText("wclinom",
                                  "\xC3\x91U\xC3\x91"
                                  "EZ CARLOS");
    };
    s.type(s.form.cliente(), QString::fromUtf8("ÑU"));
    EXPECT_EQ(s.doubles.opened, (Texts{"clientes ZAPA", "clientes \xC3\x91U"}));
    EXPECT_EQ(s.form.cliente()->text(), "0004");
    EXPECT_EQ(s.form.nombreCliente()->text(), QString::fromUtf8("ÑUÑEZ CARLOS"));
    // Still only the notice for "9999": neither a known code nor the picker adds one.
    EXPECT_EQ(s.site.texts(Shown::Kind::Wait).size(), 1u);
}

// By code the form finds the insurer and the picker only supplies the plan; by name the picker
// supplies both.
TEST(frm_venta, InsurersByCodeOrNameWithTheirPlan) {
    Screen s;
    // It sets no insurer code or name, so the OSPAC expected below can only come from the form's
    // own lookup.
    auto choosePlan = [] {
        auto& v = publicVariables();
        v.setText("vist", "OSPAC GENERAL");
        v.set("porc_0", Value::number(report::Decimal::of(4000, 2)));
    };
    s.doubles.mutual1 = choosePlan;
    s.type(s.form.mutual(), "100");
    EXPECT_EQ(s.form.nombreMutual()->text(), "OSPAC");
    EXPECT_EQ(s.form.plan()->text(), "OSPAC GENERAL");
    EXPECT_EQ(s.form.porcentajePlan()->text(), "40.00");
    EXPECT_EQ(publicVariables().text("wcodmut"), "100");
    EXPECT_EQ(publicVariables().text("wforma1"), "M");

    s.doubles.mutual1 = [&] {
        auto& v = publicVariables();
        v.setText("wcodmut", "1");
        v.setText("wnommut", "OSDE");
        v.setText("vist", "PLAN 210 OSDE");
    };
    // Key clicks add to the text already there, so the former code has to be cleared first.
    s.form.mutual()->clear();
    QTest::keyClicks(s.form.mutual(), "osd");  // typed letters become capitals
    QTest::keyClick(s.form.mutual(), Qt::Key_Tab);
    EXPECT_EQ(s.doubles.opened, (Texts{"mutual1 S 100", "mutual1 N OSD"}));
    EXPECT_EQ(s.form.mutual()->text(), "1");
    EXPECT_EQ(s.form.nombreMutual()->text(), "OSDE");
    EXPECT_EQ(s.form.plan()->text(), "PLAN 210 OSDE");
    EXPECT_TRUE(s.messages().empty());
}

TEST(frm_venta, AnUnknownOrSuspendedInsurerIsToldAndItsResultsBlanked) {
    Screen s;
    // The blanks in the order of the names in `insurer` below, each as wide as its variable: 3,
    // 30, 1, 2, 1 and 1.
    const Texts blank{"   ", std::string(30, ' '), " ", "  ", " ", " "};
    auto insurer = [] {
        Texts out;
        for (const char* n : {"wcodmut", "wnommut", "west_mut1", "wforma1", "wcose1", "wmedi1"})
            out.push_back(publicVariables().text(n));
        return out;
    };
    // The picker's Enter on the suspended insurer stores it once more.
    s.doubles.mutual1 = [] { publicVariables().setText("west_mut1", "S"); };
    s.type(s.form.mutual(), "200");
    ASSERT_EQ(s.site.ui.shown(Shown::Kind::Message).size(), 1u);
    const Shown& suspended = s.site.ui.shown(Shown::Kind::Message)[0];
    EXPECT_EQ(suspended.text, "MUTUAL SUSPENDIDA!!!");
    EXPECT_EQ(suspended.title, "Control de Sistemas");
    EXPECT_EQ(suspended.icon, Icon::Question);
    EXPECT_EQ(insurer(), blank);
    EXPECT_EQ(s.form.nombreMutual()->text(), "OSPRERA SUSPENDIDA");  // the boxes keep it

    s.type(s.form.mutual(), "999");
    ASSERT_EQ(s.messages().size(), 2u);
    EXPECT_EQ(s.messages()[1], "MUTUAL INHEXISTENTE!!!");
    EXPECT_EQ(insurer(), blank);
    EXPECT_EQ(s.doubles.opened, Texts{"mutual1 S 200"});  // no picker for an unknown code
}

// Goes through lookups, a picker, an edit, a deletion, printing and closing in one sale, then
// compares the site's files with those from before the form opened.
TEST(frm_venta, ADayAtTheScreenWritesNoFile) {
    Screen s;
    s.seller();
    s.type(s.form.cliente(), "0001");
    s.type(s.form.mutual(), "100");
    s.enter("1234567");
    s.enter("7790000000011");
    // Opens the product picker, whose double makes no choice, so the sale still has two lines.
    s.enter("ABC");
    s.form.grid()->model()->setData(s.form.grid()->model()->index(0, 3), "2.00", Qt::EditRole);
    s.site.ui.answer(Answer::Yes);
    s.form.grid()->setCurrentRow(1);
    QTest::mouseClick(s.form.borrar(), Qt::LeftButton);
    QTest::mouseClick(s.form.imprimir(), Qt::LeftButton);
    // The first line with its quantity raised to 2.00 at 10.00 each; the second was deleted.
    EXPECT_EQ(s.form.totalAbonar()->text(), "20.00");
    QTest::mouseClick(s.form.cerrar(), Qt::LeftButton);
    EXPECT_EQ(s.site.snapshot(), s.files);
}

// The real pickers: what the operator chooses in them reaches the screen.
TEST(frm_venta, TheChoicesMadeInTheRealPickersReachTheScreen) {
    // No Screen here, because the form must be built without the doubles and only after the
    // product rows below are in place.
    FormSite site;
    for (const table::TableDef* def : {&stock::tables::monoDro(), &stock::tables::accionf()})
        table::Table::create(site.data / (def->name + ".DBF"), *def);
    {
        // The tables are opened in a block of their own so that they are closed before the form
        // opens the same files.
        table::Table mono = site.open(stock::tables::monoDro());
        table::Record m = mono.blankRecord();
        m.setString("CODIGO", "M1");
        m.setString("DESC_MONO", "IBUPROFENO");
        mono.append(m);
        table::Table accion = site.open(stock::tables::accionf());
        table::Record a = accion.blankRecord();
        a.setString("CODACCFA", "A1");
        a.setString("CODDESFA", "ANALGESICO");
        accion.append(a);
        table::Table stock = site.open(stock::tables::stock());
        table::Record p = stock.blankRecord();
        p.setString("CODIGO", "  10009");
        p.setString("NOMBRE", "IBUEVANOL");
        p.setString("PRESENTA", "X 8");
        p.setString("LABORATOR", "BAYER");
        // This code and the next match the rows appended to the two tables above, so the product's
        // references lead to existing records.
        p.setString("COD_MON", "M1");
        p.setString("COD_ACFA", "A1");
        p.setDecimal("PRECIO", table::Decimal(2550, 2));
        stock.append(p);
    }
    frm_venta form;
    // A picker blocks in its own event loop until it is closed. The timer is therefore set before
    // the key that opens it, fires inside that loop and acts on the active modal window.
    auto inModal = [](auto act) {
        QTimer::singleShot(0, [act] {
            QWidget* w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            act(w);
        });
    };
    inModal([](QWidget* w) {
        auto* picker = dynamic_cast<frm_clientes*>(w);
        ASSERT_NE(picker, nullptr);
        // The second row of the list, the customer 0002 expected below.
        picker->list()->setCurrentRow(1);
        QTest::keyClick(picker->list(), Qt::Key_Return);
    });
    form.cliente()->setText("AB");
    QTest::keyClick(form.cliente(), Qt::Key_Tab);
    EXPECT_EQ(form.cliente()->text(), "0002");
    EXPECT_EQ(form.nombreCliente()->text(), "ABRIL ANA");

    inModal([](QWidget* w) {
        auto* picker = dynamic_cast<frm_mutual1*>(w);
        ASSERT_NE(picker, nullptr);
        // Two Returns in the same window: the first chooses the insurer and the second the plan,
        // which closes the picker.
        QTest::keyClick(picker->list(), Qt::Key_Return);  // OSPAC
        QTest::keyClick(picker->list(), Qt::Key_Return);  // its plan
    });
    form.mutual()->setText("OSP");
    QTest::keyClick(form.mutual(), Qt::Key_Tab);
    EXPECT_EQ(form.mutual()->text(), "100");
    EXPECT_EQ(form.nombreMutual()->text(), "OSPAC");
    EXPECT_EQ(form.plan()->text(), "OSPAC GENERAL");
    EXPECT_EQ(form.porcentajePlan()->text(), "40.00");

    form.vendedor()->setText("01");
    QTest::keyClick(form.vendedor(), Qt::Key_Tab);
    inModal([](QWidget* w) {
        // Only the common picker base is needed to reach the list, so the window is identified by
        // its title.
        auto* picker = dynamic_cast<korvex::forms::PickerBase*>(w);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->windowTitle(), "Seleccion del Producto");
        QTest::keyClick(picker->list(), Qt::Key_Return);
    });
    form.producto()->setText("ibue");
    QTest::keyClick(form.producto(), Qt::Key_Return);
    ASSERT_EQ(form.mitemp().size(), 1u);
    EXPECT_EQ(form.mitemp().rows().ref(0).text("NOMBRE"), "IBUEVANOL");
    EXPECT_EQ(form.totalAbonar()->text(), "25.50");
    // Nothing of any kind was shown, neither notices nor messages, on the whole way through the
    // three pickers.
    EXPECT_TRUE(site.ui.shown().empty());
}

// Another workstation adds a product and deletes one while the screen is
// open: the next lookups see both changes.
TEST(frm_venta, ProductsChangedElsewhereWhileTheScreenIsOpenAreSeen) {
    // The first lookup fails on purpose before the product exists, so that finding it later proves
    // the form does not keep the earlier result.
    Screen s;
    s.seller();
    s.enter("8888888");
    s.site.product({"  10010", "NUEVO", "X 5", "ROEMMERS", "8888888", "7790000000110", 777});
    {
        // A second, independent opening of the table stands in for the other workstation; the
        // block closes it before the form looks again.
        table::Table stock = s.site.open(stock::tables::stock());
        // The order must be set before the seek, which searches the active index for the troquel.
        stock.setOrder(std::string_view("STO4"));
        ASSERT_TRUE(stock.seek("1234999", table::SeekRule::Exact));
        stock.deleteRecord();
    }
    s.enter("8888888");
    s.enter("1234999");
    s.enter("12349");  // no other troquel begins with it now
    EXPECT_EQ(s.column("CODIGO"), Texts{"  10010"});
    EXPECT_EQ(s.messages(), (std::vector<QString>{" Producto por Troquel no Encontrado..!! ",
                                                  " Producto por Troquel no Encontrado..!! ",
                                                  " Producto por Troquel no Encontrado..!! "}));
}

TEST(frm_venta, ATableMissingFromTheDataFolderIsTakenFromTheSaleFolder) {
    FormSite site;
    // The seller table is moved together with its companion files, as far as they exist, before
    // the form is constructed and looks for it.
    for (const char* f : {"VENDE.DBF", "VENDE.kixl", "VEN1.kix"}) {
        if (std::filesystem::exists(site.data / f))
            std::filesystem::rename(site.data / f, site.sales / f);
    }
    Doubles doubles;
    frm_venta form(doubles.pickers());
    form.vendedor()->setText("01");
    QTest::keyClick(form.vendedor(), Qt::Key_Tab);
    EXPECT_EQ(form.nombreVendedor()->text(), "GOMEZ MARIA");
}

TEST(frm_venta, ATableInNeitherFolderIsNamedWhenTheScreenCannotOpen) {
    FormSite site;
    std::filesystem::remove(site.data / "STOCK.DBF");
    Doubles doubles;
    try {
        // The constructor opens the tables, so it is the construction itself that has to throw,
        // and the error must name the table for the operator.
        frm_venta form(doubles.pickers());
        FAIL() << "opened without STOCK";
    } catch (const table::TableError& e) {
        EXPECT_EQ(e.code(), table::ErrorCode::NotFound);
        EXPECT_NE(std::string(e.what()).find("STOCK"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace korvex::invoicing::forms
