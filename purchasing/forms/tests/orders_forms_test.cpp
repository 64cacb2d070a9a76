// The three order screens offscreen: the shortage list's merged and red
// lines, "Borrar", "Falta Alta", "Agregar" by troquel and barcode and a
// quantity changed by another station; generation with its messages; the
// review's pick, a quantity edited, "Agregar", "Borrar" twice and the file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "platform/forms/boxes.h"
#include "platform/forms/data_grid.h"
#include "platform/forms/korvex_bar.h"
#include "platform/os/paths.h"
#include "purchasing/forms/ped_ges051n.h"
#include "purchasing/forms/ped_ges4sn.h"
#include "purchasing/forms/ped_pedido1.h"
#include "purchasing/forms/tests/purchasing_forms_fixture.h"
#include "stock/core/tables.h"
#include "tests/support/temp_dir.h"

namespace korvex::purchasing::forms {
namespace {

using korvex::forms::Shown;
using table::Table;

// Runs the shortage list, order generation and order review forms against real tables in a
// temporary site. Shortage rows in FALTAS feed the generation form, which turns them into an order
// table named after the wholesaler and its number, registers it in PEDINRO and zeroes what it
// ordered; the review form then opens that table, edits it and writes the text file for the
// wholesaler. Tests act through clicks and typed entries, and check both the grid and the stored
// rows, since the two can differ. Messages and list picks go through the scripted operator, whose
// picks must be queued before the action that asks for them.
void click(QPushButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
}

// Setting the text does not submit it; the Return key does. The forms look up the product or
// wholesaler on that key.
void type(korvex::forms::TextBox* box, const QString& text) {
    box->setFocus();
    box->setText(text);
    QTest::keyClick(box, Qt::Key_Return);
}

class OrderForms : public ::testing::Test {
  protected:
    // Troquel, barcode and name differ from product to product, so a lookup by any of them has one
    // possible result. The wholesaler's ULT_PEDI of 7 is the number the next order takes, giving
    // table ABC00007.DBF, and ARCHENV names the text file that the review writes.
    void SetUp() override {
        Table stock = site.make("STOCK", stock::tables::stock());
        struct P {
            const char *codigo, *nombre, *troquel, *codbarra, *seccion;
        } products[] = {
            {"0000001", "ASPIRINA", "1111111", "7790000000001", "F"},
            {"0000002", "BETA", "2222222", "7790000000002", "P"},
            {"0000003", "CREMA", "3333333", "12345678", "F"},
        };
        for (const P& p : products) {
            table::Record r = stock.blankRecord();
            r.setString("CODIGO", p.codigo);
            r.setString("NOMBRE", p.nombre);
            r.setString("PRESENTA", "X 20");
            r.setString("TROQUEL", p.troquel);
            r.setString("CODBARRA", p.codbarra);
            r.setString("SECCION", p.seccion);
            r.setInt("STOACT", 3);
            stock.append(r);
        }
        site.make("FALTAS", tables::faltas());
        Table drogueri = site.make("DROGUERI", tables::drogueri());
        table::Record d = drogueri.blankRecord();
        d.setString("COD_DROG", "ABC");
        d.setString("NOM_DROG", "DROGUERIA DEL SUR");
        d.setInt("ULT_PEDI", 7);
        d.setString("ARCHENV", "PEDABC.TXT");
        drogueri.append(d);
        site.make("PEDINRO", tables::pedinro());
    }
    // Appends a row without looking for an existing one, so two calls with the same code leave two
    // rows, which is how the merge is tested. A jue of "1" makes the line red.
    void shortage(const char* code, int qty, const char* sec = "", const char* jue = "") {
        Table t = site.open("FALTAS", tables::faltas());
        table::Record r = t.blankRecord();
        r.setString("FALCOD", code);
        r.setInt("FALCAN", qty);
        r.setString("FALSEC", sec);
        r.setString("FALJUE", jue);
        t.append(r);
    }
    // Gives the stored rows as code|quantity|level in the order they were appended, including rows
    // at zero that the grid no longer shows. The callback returns true to keep the scan going.
    std::vector<std::string> faltas() {
        Table t = site.open("FALTAS", tables::faltas());
        std::vector<std::string> out;
        t.scan([&](std::uint32_t, const table::Record& r) {
            out.push_back(std::string(table::trimRight(r.raw("FALCOD"))) + "|" +
                          r.getDecimal("FALCAN").toString() + "|" +
                          std::string(table::trimRight(r.raw("FALJUE"))));
            return true;
        });
        return out;
    }
    // Texts come oldest first, so back() is the answer to the latest action.
    std::vector<QString> messages() {
        std::vector<QString> out;
        for (const Shown& s : site.fx.ui.shown(Shown::Kind::Message))
            out.push_back(s.text);
        return out;
    }
    testing::PurchasingSite site;
};

TEST_F(OrderForms, TheShortageListMergesPaintsRemovesRaisesAndAdds) {
    shortage("0000001", 1);
    shortage("0000001", 1);
    shortage("0000002", 4, "", "1");
    ped_pedido1 form;
    auto* model = form.grid()->datasetModel();
    // Three stored rows give two lines, because the two ASPIRINA rows are shown as one.
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->data(model->index(0, 2), Qt::DisplayRole).toString(), "ASPIRINA");
    EXPECT_FALSE(form.isRed(0));
    EXPECT_TRUE(form.isRed(1));
    EXPECT_FALSE(form.entry()->isEnabled());

    form.grid()->setCurrentRow(1);
    click(form.faltaNormal());
    // Lets work queued by the click run before the colour is read; the same is done after the
    // other buttons and edits that change a line.
    QApplication::processEvents();
    EXPECT_FALSE(form.isRed(1));
    click(form.faltaAlta());
    QApplication::processEvents();
    EXPECT_TRUE(form.isRed(1));

    {
        ped_pedido1 again;  // the level is stored: red after closing and opening
        EXPECT_TRUE(again.isRed(1));
    }
    form.grid()->setCurrentRow(0);
    click(form.borrar());  // the merged line: both rows
    QApplication::processEvents();
    // "Borrar" sets the quantity to zero and leaves the rows in place. Both rows behind the merged
    // line have to be zeroed, or the product would still be listed.
    EXPECT_EQ(faltas(), (std::vector<std::string>{"0000001|0|", "0000001|0|", "0000002|4|1"}));
    EXPECT_EQ(model->rowCount(), 1);

    // The entry box opens for one product at a time: a successful lookup disables it again, so
    // "Agregar" is clicked before the next one.
    click(form.agregar());
    ASSERT_TRUE(form.entry()->isEnabled());
    type(form.entry(), "3333");  // troquel prefix
    EXPECT_FALSE(form.entry()->isEnabled());
    click(form.agregar());
    type(form.entry(), "7790000000001");  // barcode
    click(form.agregar());
    type(form.entry(), "9999");
    EXPECT_EQ(messages().back(), " Producto por Troquel no Encontrado..!! ");
    // After a failed lookup the box stays open, which is why the next entry is typed without
    // another click on "Agregar".
    EXPECT_TRUE(form.entry()->isEnabled());
    // Stands in for the name list. Letters go to it in upper case, so "be" arrives as "BE", and
    // the code it returns is the product added.
    form.setNamePicker([](std::string_view prip) -> std::optional<std::string> {
        EXPECT_EQ(prip, "BE");
        return std::string("0000002");
    });
    type(form.entry(), "be");
    // Additions are new rows of quantity 1, even where the product already has a row: the zeroed
    // ASPIRINA rows are not reused.
    EXPECT_EQ(faltas(), (std::vector<std::string>{"0000001|0|", "0000001|0|", "0000002|4|1",
                                                  "0000003|1|", "0000001|1|", "0000002|1|"}));
    // Six rows are stored and two are at zero, leaving four lines. The new BETA row is listed
    // apart from the red one with 4.
    EXPECT_EQ(model->rowCount(), 4);
}

TEST_F(OrderForms, AQuantityChangedElsewhereIsKeptAndTheClerkIsTold) {
    shortage("0000001", 2);
    ped_pedido1 form;
    auto* model = form.grid()->datasetModel();
    {
        // Changes the stored quantity from 2 to 5 after the form has read it; the block closes
        // this second handle before the edit.
        Table other = site.open("FALTAS", tables::faltas());
        other.first();
        other.setInt("FALCAN", 5);  // a counter sale at another station
    }
    // The model accepts the typed 9, but the stored 5 no longer matches the 2 the line was read
    // with, so the 9 is dropped and the line refreshed. A plain write would lose the other
    // station's change.
    ASSERT_TRUE(model->setData(model->index(0, 0), QStringLiteral("9"), Qt::EditRole));
    QApplication::processEvents();
    EXPECT_EQ(faltas(), (std::vector<std::string>{"0000001|5|"}));
    ASSERT_FALSE(messages().empty());
    EXPECT_TRUE(messages().back().startsWith("OTRA TERMINAL CAMBIO"));
    EXPECT_EQ(model->data(model->index(0, 0), Qt::DisplayRole).toString().trimmed(), "5");
    // A quantity that is no whole number of six digits is refused and told.
    const std::size_t told = messages().size();
    // One value has a fraction and the other has seven digits. Both are refused by setData itself,
    // with one message apiece, and the stored 5 is untouched.
    for (const char* bad : {"1.5", "1234567"}) {
        EXPECT_FALSE(model->setData(model->index(0, 0), QString::fromLatin1(bad), Qt::EditRole));
        QApplication::processEvents();
    }
    EXPECT_EQ(messages().size(), told + 2);
    EXPECT_EQ(faltas(), (std::vector<std::string>{"0000001|5|"}));
    // Typed again on the fresh line, it is written.
    ASSERT_TRUE(model->setData(model->index(0, 0), QStringLiteral("9"), Qt::EditRole));
    QApplication::processEvents();
    EXPECT_EQ(faltas(), (std::vector<std::string>{"0000001|9|"}));
}

TEST_F(OrderForms, GenerationChoosesTheWholesalerRunsAndShowsTheNextNumber) {
    // One shortage in section F and one in P, so generating for F alone must leave the second as
    // it was.
    shortage("0000001", 2, "F");
    shortage("0000002", 1, "P");
    ped_ges4sn form;
    click(form.bar()->Command2());
    EXPECT_EQ(messages().back(), "DEBE INGRESAR CODIGO DE DROGUERIA!!!");
    type(form.codDrogueria(), "XYZ");
    EXPECT_EQ(messages().back(), "NO EXISTE ESTA DROGUERIA");
    EXPECT_TRUE(form.drogueria()->text().isEmpty());
    // The choice is queued first because an empty code opens the wholesaler list, which takes it
    // at once.
    site.fx.ui.pick(0);
    type(form.codDrogueria(), "");
    EXPECT_EQ(site.fx.ui.shown(Shown::Kind::PickList).back().entries,
              QStringList{"ABC DROGUERIA DEL SUR"});
    EXPECT_EQ(form.nroPedido()->text(), "7");
    click(form.bar()->Command2());
    EXPECT_EQ(messages().back(), "DEBE INGRESAR UN RUBRO = F,P,A,L etc. o T = Todos");
    // With F, the ASPIRINA shortage goes into the order and drops to zero, while BETA keeps its 1.
    // The order uses number 7 and the box moves on to 8.
    form.rubro()->setText("F");
    click(form.bar()->Command2());
    EXPECT_EQ(messages().back(), "PEDIDO GENERADO!!!");
    EXPECT_EQ(form.nroPedido()->text(), "8");
    EXPECT_EQ(faltas(), (std::vector<std::string>{"0000001|0|", "0000002|1|"}));
    EXPECT_EQ(site.rows("ABC00007.DBF"), 1u);
    EXPECT_EQ(site.rows("PEDINRO"), 1u);
}

TEST_F(OrderForms, TheReviewPicksEditsAddsRemovesAndWritesTheFile) {
    shortage("0000001", 2, "F");
    shortage("0000003", 1, "F");
    {
        ped_ges4sn gen;
        type(gen.codDrogueria(), "ABC");
        gen.rubro()->setText("F");
        click(gen.bar()->Command2());
    }
    ped_ges051n form;
    // The detail tab stays disabled until an order has been opened.
    EXPECT_FALSE(form.pages()->isTabEnabled(1));
    type(form.codDrogueria(), "ABC");
    ASSERT_TRUE(form.seleccionar()->isVisibleTo(&form));
    click(form.seleccionar());
    ASSERT_TRUE(form.pages()->isTabEnabled(1));
    EXPECT_EQ(form.nroPedido()->text(), "7");
    auto* model = form.lines()->datasetModel();
    ASSERT_EQ(model->rowCount(), 2);
    // A quantity typed reaches the table at once.
    ASSERT_TRUE(model->setData(model->index(0, 0), QStringLiteral("12"), Qt::EditRole));
    {
        Table order = site.open("ABC00007.DBF", tables::orderTable());
        order.first();
        EXPECT_EQ(order.getDecimal("FALCAN").toInt64(), 12);
    }
    // BETA is added as the third line with quantity 1, so CREMA is still at row 1 for the removal
    // below.
    click(form.agregar());
    type(form.entry(), "2222");
    ASSERT_EQ(model->rowCount(), 3);
    // "Borrar" twice on CREMA: it comes back empty and is not written.
    form.lines()->setCurrentRow(1);
    click(form.borrar());
    EXPECT_EQ(model->rowCount(), 2);
    click(form.borrar());
    EXPECT_EQ(model->rowCount(), 3);
    click(form.txtDrog());
    EXPECT_EQ(messages().back(), "Archivo TxT Generado para Drogueria");
    // A line of the file is the barcode, the name and the presentation padded to 15 characters
    // each, and the quantity as three digits: 12 becomes 012. CREMA, back at zero, is left out.
    const std::string file =
        korvex::testing::readFile(os::paths().map("\\oldsys\\prg\\pedidos\\PEDABC.TXT"));
    EXPECT_EQ(file,
              "7790000000001ASPIRINA       X 20           012\r\n"
              "7790000000002BETA           X 20           001\r\n");
}

TEST_F(OrderForms, AMissingOrderTableIsToldAndTheDetailStaysDisabled) {
    Table pedinro = site.open("PEDINRO", tables::pedinro());
    // Two registered orders without a usable table: the first has a valid name but no file, the
    // second a name with a path in it. They fail with different messages.
    for (const char* deta : {"ABC00003.DBF", "..\\X.DBF"}) {
        table::Record r = pedinro.blankRecord();
        r.setInt("PEDNRO", deta[0] == 'A' ? 3 : 4);
        r.setString("PEDDRO", "ABC");
        r.setString("PEDDETA", deta);
        pedinro.append(r);
    }
    ped_ges051n form;
    type(form.codDrogueria(), "ABC");
    form.orders()->setCurrentRow(0);
    click(form.seleccionar());
    EXPECT_EQ(messages().back(), "NO EXISTE LA TABLA DEL PEDIDO ABC00003.DBF");
    EXPECT_FALSE(form.pages()->isTabEnabled(1));
    form.orders()->setCurrentRow(1);  // a name that would leave the folder
    click(form.seleccionar());
    EXPECT_TRUE(messages().back().startsWith("EL NOMBRE DE LA TABLA DEL PEDIDO NO ES VALIDO"));
    EXPECT_FALSE(form.pages()->isTabEnabled(1));
    // Neither attempt leaves an order open behind the disabled tab.
    EXPECT_EQ(form.order(), nullptr);
}

}  // namespace
}  // namespace korvex::purchasing::forms
