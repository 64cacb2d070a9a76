// The serial control offscreen: the gate and the data folder that keep it
// closed, a product chosen by name, its units listed, one taken out (its
// pack, its log row, its mark), and "NO IDENTIFICADO" before a selection.
#include "purchasing/forms/frm_trprmalote.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "engine/core/tables.h"
#include "platform/forms/boxes.h"
#include "platform/forms/data_grid.h"
#include "platform/forms/picker_base.h"
#include "platform/table/value.h"
#include "purchasing/forms/tests/purchasing_forms_fixture.h"
#include "shell/forms/login_gate.h"
#include "stock/core/tables.h"

namespace korvex::purchasing::forms {
namespace {

using korvex::forms::publicVariables;
using korvex::forms::Shown;
using table::Table;
using testing::whenModal;

// Drives the serial control form against seeded tables, with a scripted login in place of the
// operator. SetUp writes the configuration row, two products and two units of the first product; a
// test then installs a ScopedLogin and calls frm_trprmalote::open, which yields null when access
// is refused. From there the steps depend on each other: a product has to be chosen before a
// search lists units, and a unit selected before it can be taken out. Results are read from the
// recorded messages, the public variables and the tables reopened from disk.
class ScopedLogin {
  public:
    // Installing the new runner returns the previous one, which is kept so that the destructor can
    // put it back. The login therefore holds for one scope, and a test can use two in turn.
    // Operator "07" is the one later expected in CRIOPE.
    ScopedLogin(bool granted, std::vector<int> rights)
        : before_(shell::forms::setLoginRunner([granted, rights](shell::LoginDialog, QWidget*) {
              publicVariables().setLogin(granted, "07", rights);
          })) {}
    ~ScopedLogin() { shell::forms::setLoginRunner(std::move(before_)); }

  private:
    shell::forms::LoginRunner before_;
};

// Must name the same folder as the RUTADBF value in SetUp, or the form would look for its tables
// elsewhere. The trailing backslash is needed because table names are appended directly.
constexpr const char* kFolder = "c:\\datos\\";

class SerialControl : public ::testing::Test {
  protected:
    // Both units belong to product 0000001 and differ in serial and date, so a search for that
    // product gives two rows and the test can tell which one was removed.
    void SetUp() override {
        Table conffis = site.fx.site.create("c:\\korvex\\data\\conffis", engine::tables::conffis());
        table::Record c = conffis.blankRecord();
        c.setString("RUTADBF", "c:\\datos");
        c.setString("MARCA", "X");
        conffis.append(c);
        Table stock = make("STOCK", stock::tables::stock());
        for (auto [codigo, nombre, stoact] : {std::tuple{"0000001", "PARACETAMOL 500", 5},
                                              std::tuple{"0000002", "IBUPROFENO", 3}}) {
            table::Record r = stock.blankRecord();
            r.setString("CODIGO", codigo);
            r.setString("NOMBRE", nombre);
            r.setString("PRESENTA", "X 20 COMP");
            r.setInt("STOACT", stoact);
            stock.append(r);
        }
        make("CRITICO", stock::tables::critico());
        Table units = make("PRMALOTE", tables::prmalote());
        for (auto [serie, alta] : {std::pair{"S1", "20130610"}, std::pair{"S2", "20130611"}}) {
            table::Record r = units.blankRecord();
            r.setString("COD_ALFA", "0000001");
            r.setString("NUM_SERIE", serie);
            r.setDate("FEC_ALTA", alta);
            r.setInt("CAN_STOCK", 1);
            units.append(r);
        }
    }
    Table make(const std::string& name, const table::TableDef& def) {
        const auto p = site.fx.site.file(kFolder + name);
        // The folder has to exist before the table file can be created in it.
        std::filesystem::create_directories(p.parent_path());
        Table::create(p, def);
        return Table::open(p, def);
    }
    Table open(const std::string& name, const table::TableDef& def) {
        return Table::open(site.fx.site.file(kFolder + name), def);
    }
    std::vector<QString> messages() {
        std::vector<QString> out;
        for (const Shown& s : site.fx.ui.shown(Shown::Kind::Message))
            out.push_back(s.text);
        return out;
    }
    // The caller owns the form that open returns; a refused form becomes an empty pointer, so
    // check it before use.
    std::unique_ptr<frm_trprmalote> openForm() {
        return std::unique_ptr<frm_trprmalote>(
            static_cast<frm_trprmalote*>(frm_trprmalote::open(nullptr)));
    }
    void chooseParacetamol(frm_trprmalote& f) {
        f.producto()->setText("PARACETAMOL FORTE");  // its first six characters count
        // Queued before the key press because Return opens a modal picker and does not come back
        // until it closes. Here "PARACE" matches PARACETAMOL 500 but not IBUPROFENO.
        whenModal([](QWidget* w) {
            auto* p = dynamic_cast<korvex::forms::PickerBase*>(w);
            ASSERT_NE(p, nullptr);
            QTest::keyClick(p->list(), Qt::Key_Return);
        });
        QTest::keyClick(f.producto(), Qt::Key_Return);
    }
    // The range covers June 2013, so both seeded units, of the 10th and the 11th, fall inside it.
    void search(frm_trprmalote& f) {
        f.desde()->setDate(report::Date{"20130601"});
        f.hasta()->setDate(report::Date{"20130630"});
        QTest::mouseClick(f.buscarButton(), Qt::LeftButton);
    }
    testing::PurchasingSite site;
};

TEST_F(SerialControl, StaysClosedWithoutRightThreeOrAMarkedConfiguration) {
    {
        ScopedLogin login(true, {1, 2});
        EXPECT_EQ(frm_trprmalote::open(nullptr), nullptr);
    }
    {
        Table conffis = Table::open(site.fx.site.file("c:\\korvex\\data\\conffis"));
        ASSERT_TRUE(conffis.first());
        // Right 3 is granted below, so the lowercase mark is the only thing left to keep the form
        // closed: the comparison is case sensitive.
        conffis.setString("MARCA", "x");
    }
    ScopedLogin login(true, {3});
    EXPECT_EQ(frm_trprmalote::open(nullptr), nullptr);
    const auto told = messages();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], "SIN AUTORIZACION DE ACCESO");
    EXPECT_TRUE(told[1].contains("MARCADA CON X")) << told[1].toStdString();
}

TEST_F(SerialControl, TakesOneUnitOutOfTheListAndItsPackOutOfStock) {
    ScopedLogin login(true, {3});
    auto f = openForm();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), "Control del PRMALOTE");
    search(*f);  // no product chosen yet
    EXPECT_EQ(messages().back(), "Producto no encontrado");
    chooseParacetamol(*f);
    EXPECT_EQ(publicVariables().text("vecpro"), "0000001");
    EXPECT_EQ(f->nombre()->text(), "PARACETAMOL 500");
    search(*f);
    ASSERT_EQ(f->grid()->datasetModel()->rowCount(), 2);
    QTest::mouseClick(f->sacarloButton(), Qt::LeftButton);
    EXPECT_EQ(messages().back(), "NO IDENTIFICADO");
    // Row 1 is S2, the later unit. Moving the grid row is not enough; the select button is what
    // fills the serial box.
    f->grid()->setCurrentRow(1);
    QTest::mouseClick(f->seleccionoButton(), Qt::LeftButton);
    EXPECT_EQ(f->numSerie()->text(), "S2");
    QTest::mouseClick(f->sacarloButton(), Qt::LeftButton);
    EXPECT_EQ(messages().back(), "Sacado de Lista de trazabilidad");
    EXPECT_EQ(f->grid()->datasetModel()->rowCount(), 1);
    EXPECT_TRUE(f->numSerie()->text().isEmpty());
    EXPECT_TRUE(f->producto()->text().isEmpty());
    // The boxes are cleared after the removal, but the public variable keeps the product code.
    EXPECT_EQ(publicVariables().text("vecpro"), "0000001");

    Table stock = open("STOCK", stock::tables::stock());
    ASSERT_TRUE(stock.seek("0000001"));
    // One unit out is one pack out: 5 in SetUp, 4 now.
    EXPECT_EQ(stock.getDecimal("STOACT"), table::Decimal::fromInt(4));
    Table critico = open("CRITICO", stock::tables::critico());
    ASSERT_EQ(critico.recCount(), 1u);
    ASSERT_TRUE(critico.first());
    EXPECT_EQ(critico.getString("CRITIP"), "40");
    EXPECT_EQ(critico.getString("CRIOPE"), "07");
    Table units = open("PRMALOTE", tables::prmalote());
    // Order 0 walks the rows as they were appended, so last() lands on S2. Its row stays in the
    // table with a count of zero.
    units.setOrder(0);
    ASSERT_TRUE(units.last());
    EXPECT_TRUE(units.getDecimal("CAN_STOCK").isZero());
}

}  // namespace
}  // namespace korvex::purchasing::forms
