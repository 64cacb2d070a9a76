// The four pickers on screen (offscreen): Enter or "Seleccionar" on a row
// fills the results from that row; Esc and "Cerrar" leave them as the opener
// set them, whichever row the cursor is on.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "platform/forms/interaction.h"
#include "platform/forms/public_variables.h"
#include "platform/forms/scripted_interaction.h"
#include "stock/core/tables.h"
#include "stock/core/tests/stock_fixture.h"
#include "stock/forms/frm_seleprod.h"
#include "stock/forms/frm_selestock.h"
#include "stock/forms/frm_veosto.h"
#include "stock/forms/sel_laboratorio.h"

namespace korvex::stock::forms {
namespace {

using report::Value;
using table::Table;

// Opens the four product and laboratory pickers and leaves them by a choice, by Esc or by
// "Cerrar". A picker reads its rows from a table or dataset and hands its result back through
// public variables, which the test declares beforehand with recognisable values. Since run()
// blocks until the picker closes, the keys and clicks are queued on a zero timer first and act
// inside its event loop. After run() the test compares its return value and the variables: a
// choice overwrites them, an escape leaves the results as they were.
enum class Leave { Esc, Cerrar };

// Four products whose names begin with IBUPIRAC, with the ingredient and action tables that
// frm_seleprod joins to them. Members are built in the order declared, so data has to stay first:
// the two tables are created in its folder.
struct Products {
    testing::DataFolder data;
    Table mono = Table::open(testing::createIn(data.dir.path(), tables::monoDro()));
    Table accion = Table::open(testing::createIn(data.dir.path(), tables::accionf()));
    Products() {
        ref(mono, "CODIGO", "DESC_MONO", "M1", "IBUPROFENO");
        ref(accion, "CODACCFA", "CODDESFA", "A1", "ANTIINFLAMATORIO");
        product("  20001", "IBUPIRAC", "X 10", "PFIZER", "1111111", "7790000000011", "M1", 1234);
        product("  20002", "IBUPIRAC", "X 20", "PFIZER", "2222222", "7790000000028", "M1", 2050);
        // The byte D1 is Ñ in the Windows Latin code page, the way the table stores it; the
        // picker's result is expected in UTF-8.
        product("  20003", "IBUPIRAC \xD1", "X 30", "PFIZER", "3333333", "7790000000035", "M1",
                3000);
        // M9 has no row in the ingredient table. The joined list of frm_seleprod therefore drops
        // this product, while the plain search of frm_veosto keeps it: 3 rows against 4.
        product("  20004", "IBUPIRAC SIN DROGA", "X 40", "PFIZER", "4444444", "", "M9", 100);
    }
    // Field names are passed in because the two reference tables name their code and description
    // fields differently.
    static void ref(Table& t, const char* cf, const char* df, const char* c, const char* d) {
        table::Record r = t.blankRecord();
        r.setString(cf, c);
        r.setString(df, d);
        t.append(r);
    }
    // Sets what tells the products apart; action, section, state and stock are the same for the
    // four. The price comes in hundredths, so 2050 is 20.50.
    void product(const char* code, const char* name, const char* pres, const char* lab,
                 const char* troquel, const char* barra, const char* mon, std::int64_t cents) {
        table::Record r = data.stock.blankRecord();
        r.setString("CODIGO", code);
        r.setString("NOMBRE", name);
        r.setString("PRESENTA", pres);
        r.setString("LABORATOR", lab);
        r.setString("TROQUEL", troquel);
        r.setString("CODBARRA", barra);
        r.setString("COD_MON", mon);
        r.setString("COD_ACFA", "A1");
        r.setString("SECCION", "F");
        r.setString("ESTADO", "H");
        r.setDecimal("PRECIO", table::Decimal(cents, 2));
        r.setInt("STOACT", 4);
        data.stock.append(r);
    }
};

// Declares what the opener must supply: prip, the name to search for, and the seven results. wcod
// starts as seven blanks and wprec as zero with two decimals, so an untouched result can be told
// from a filled one.
void declareSeleprod(korvex::forms::PublicVariables& v) {
    v.declare("prip", Value::text("IBUPIRAC"));
    v.declare("wcod", Value::text("       "));
    for (const char* n : {"wnom", "wpres", "wlab", "wcodbar", "wsecc"})
        v.declare(n, Value::text(""));
    v.declare("wprec", Value::number({0, 2}));
}

TEST(frm_seleprod, EnterOnARowFillsTheSevenResults) {
    Products p;
    korvex::forms::PublicVariables vars;
    declareSeleprod(vars);
    frm_seleprod picker(vars, {p.data.dir.path()});
    EXPECT_EQ(picker.windowTitle(), "Seleccion del Producto");
    EXPECT_FALSE(picker.windowFlags() & Qt::WindowCloseButtonHint);
    ASSERT_EQ(picker.list()->model()->rowCount(), 3);  // no row without an ingredient
    // The picker is passed as the timer's context, so the callback is dropped if the picker is
    // destroyed before it fires.
    QTimer::singleShot(0, &picker, [&] {
        // Rows count from zero: row 2 is the third product, 20003, and the results below must come
        // from it and not from the row the picker opened on.
        picker.list()->setCurrentRow(2);
        EXPECT_EQ(picker.troquel()->text(), "3333333");  // the boxes follow the cursor
        EXPECT_EQ(picker.monodroga()->text(), "IBUPROFENO");
        EXPECT_EQ(picker.accionFarm()->text(), "ANTIINFLAMATORIO");
        QTest::keyClick(picker.list(), Qt::Key_Return);
    });
    EXPECT_TRUE(picker.run());
    EXPECT_EQ(vars.text("wcod"), "  20003");
    EXPECT_EQ(vars.text("wnom"), "IBUPIRAC \xC3\x91");  // Ñ shown as UTF-8
    EXPECT_EQ(vars.text("wpres"), "X 30");
    EXPECT_EQ(vars.text("wlab"), "PFIZER");
    EXPECT_EQ(vars.get("wprec").asNumber(), report::Decimal::of(3000, 2));
    EXPECT_EQ(vars.text("wcodbar"), "7790000000035");
    EXPECT_EQ(vars.text("wsecc"), "F");
}

TEST(frm_seleprod, EscOrCerrarLeaveTheResults) {
    for (Leave how : {Leave::Esc, Leave::Cerrar}) {
        Products p;
        korvex::forms::PublicVariables vars;
        declareSeleprod(vars);
        frm_seleprod picker(vars, {p.data.dir.path()});
        QTimer::singleShot(0, &picker, [&] {
            // The cursor is moved off the first row before leaving, so a picker that filled the
            // results while moving would be caught.
            picker.list()->setCurrentRow(1);
            if (how == Leave::Esc)
                QTest::keyClick(picker.list(), Qt::Key_Escape);
            else
                QTest::mouseClick(picker.cerrar(), Qt::LeftButton);
        });
        EXPECT_FALSE(picker.run());
        EXPECT_EQ(vars.text("wcod"), "       ");
        EXPECT_EQ(vars.text("wnom"), "");
        EXPECT_EQ(vars.get("wprec").asNumber(), report::Decimal::of(0, 2));
    }
}

// An exclusive work table of three candidates. dir is declared before workf0 because the table is
// created inside it.
struct Candidates {
    korvex::testing::TempDir dir;
    Table workf0;
    Candidates() : workf0(make(dir.path())) {
        for (const char* c : {"  30001", "  30002", "  30003"}) {
            table::Record r = workf0.blankRecord();
            r.setString("WORCOD", c);
            r.setString("WORNOM", std::string("PRODUCTO ") + c);
            workf0.append(r);
        }
        // Appending moves the record pointer, so it is set back to the first record before a
        // picker opens on the table.
        workf0.first();
    }
    // Static because it runs in the constructor's initialiser list, before the table member
    // exists.
    static Table make(const std::filesystem::path& folder) {
        auto path = testing::createIn(folder, tables::workf0());
        return Table::open(path, table::OpenMode::Exclusive);
    }
};

TEST(frm_selestock, EnterOnTheThirdCandidateChoosesIt) {
    Candidates c;
    korvex::forms::PublicVariables vars;
    vars.declare("vecpro", Value::text("       "));
    frm_selestock picker(vars, c.workf0);
    EXPECT_EQ(picker.windowTitle(), "Seleccion de Productos");
    EXPECT_EQ(picker.list()->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              "Cod.Prod.");
    // Column 6 is the seventh, so this also shows that the grid has at least that many columns.
    EXPECT_EQ(picker.list()->model()->headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(),
              "Cant.Frac.");
    EXPECT_EQ(picker.list()->currentRow(), 0);  // starts on the first candidate
    QTimer::singleShot(0, &picker, [&] {
        // Two steps down from row 0 reach row 2, which is record 3 and code 30003.
        QTest::keyClick(picker.list(), Qt::Key_Down);
        QTest::keyClick(picker.list(), Qt::Key_Down);
        QTest::keyClick(picker.list(), Qt::Key_Return);
    });
    EXPECT_TRUE(picker.run());
    EXPECT_EQ(vars.text("vecpro"), "  30003");
    // The table is left on the chosen record too, so an opener can read further fields from it
    // without searching for the code.
    EXPECT_EQ(c.workf0.recno(), 3u);
}

TEST(frm_selestock, EscOrCerrarChooseNothingWhateverTheCursor) {
    for (Leave how : {Leave::Esc, Leave::Cerrar}) {
        Candidates c;
        korvex::forms::PublicVariables vars;
        vars.declare("vecpro", Value::text("       "));
        frm_selestock picker(vars, c.workf0);
        QTimer::singleShot(0, &picker, [&] {
            QTest::keyClick(picker.list(), Qt::Key_Down);
            if (how == Leave::Esc)
                QTest::keyClick(picker.list(), Qt::Key_Escape);
            else
                QTest::mouseClick(picker.cerrar(), Qt::LeftButton);
        });
        EXPECT_FALSE(picker.run());
        EXPECT_EQ(vars.text("vecpro"), "       ");
    }
}

// The question marks stand for values no product has, so a result still holding one was not
// written.
void declareVeosto(korvex::forms::PublicVariables& v) {
    for (const char* n : {"codigo", "nombre", "presenta", "laborator"})
        v.declare(n, Value::text("?"));
    v.declare("precio", Value::number({0, 2}));
}

TEST(frm_veosto, EnterCopiesTheRowAndEscOrCerrarSayEscaped) {
    Products p;
    // The blanks around the search text must not count: the four products are still found.
    auto tstock = tstockDataset(p.data.stock, " IBUPIRAC ");
    ASSERT_EQ(tstock->rowCount(), 4u);  // the follow-up search has no join
    {
        korvex::forms::PublicVariables vars;
        declareVeosto(vars);
        frm_veosto picker(vars, *tstock);
        // The picker's constructor sets nada itself, as declareVeosto does not declare it. It
        // stays blank after a choice and becomes "*" on leaving without one, which is how an
        // opener can tell the two apart.
        EXPECT_EQ(vars.text("nada"), " ");
        QTimer::singleShot(0, &picker, [&] {
            picker.list()->setCurrentRow(1);
            QTest::keyClick(picker.list(), Qt::Key_Return);
        });
        EXPECT_TRUE(picker.run());
        EXPECT_EQ(vars.text("nada"), " ");
        EXPECT_EQ(vars.text("codigo"), "  20002");
        EXPECT_EQ(vars.text("nombre"), "IBUPIRAC");
        EXPECT_EQ(vars.text("presenta"), "X 20");
        EXPECT_EQ(vars.text("laborator"), "PFIZER");
        EXPECT_EQ(vars.get("precio").asNumber(), report::Decimal::of(2050, 2));
    }
    // The dataset is shared with the picker above and between both rounds, while the variables are
    // new each time, so the flag of one round cannot show up in the next.
    for (Leave how : {Leave::Esc, Leave::Cerrar}) {
        korvex::forms::PublicVariables vars;
        declareVeosto(vars);
        frm_veosto picker(vars, *tstock);
        QTimer::singleShot(0, &picker, [&] {
            picker.list()->setCurrentRow(2);
            if (how == Leave::Esc)
                QTest::keyClick(picker.list(), Qt::Key_Escape);
            else
                QTest::mouseClick(picker.cerrar(), Qt::LeftButton);
        });
        EXPECT_FALSE(picker.run());
        EXPECT_EQ(vars.text("nada"), "*");
        EXPECT_EQ(vars.text("codigo"), "?");
    }
}

// Two ordinary laboratories and two that one page each leaves out: the page by name skips the name
// starting with a blank, the page by code skips the blank code. Both pages therefore show 3 of the
// 4 rows.
struct Labs {
    korvex::testing::TempDir dir;
    Table labor = Table::open(testing::createIn(dir.path(), tables::labor()));
    Labs() {
        add("002", "ROEMMERS");
        add("001", "BAGO");
        add("003", " SIN NOMBRE");  // left out by name only
        add("   ", "SIN CODIGO");   // left out by code only
    }
    void add(const char* cod, const char* nom) {
        table::Record r = labor.blankRecord();
        r.setString("CODLAB", cod);
        r.setString("NOMLAB", nom);
        labor.append(r);
    }
};

// The laboratory starts with an earlier choice, to show whether it is kept. vuelta starts blank,
// which is neither "1" nor "0", so either outcome proves that the picker wrote it.
void declareLab(korvex::forms::PublicVariables& v) {
    v.declare("codlab_o", Value::text("XXX"));
    v.declare("nomlab_o", Value::text("ANTES"));
    v.declare("vuelta", Value::text(" "));
}

TEST(sel_laboratorio, SeleccionarTakesTheRowOfThePageShown) {
    struct Case {
        int page, row;
        const char* cod;
        // Page 0 is in name order: BAGO, ROEMMERS, SIN CODIGO. Page 1 is in code order: 001, 002,
        // 003. Row 2 therefore gives a different laboratory on each page. A blank code comes back
        // as an empty text, while the leading blank of " SIN NOMBRE" is kept.
        const char* nom;
    } cases[] = {{0, 1, "002", "ROEMMERS"},
                 {0, 2, "", "SIN CODIGO"},
                 {1, 0, "001", "BAGO"},
                 {1, 2, "003", " SIN NOMBRE"}};
    for (const Case& c : cases) {
        Labs labs;
        korvex::forms::PublicVariables vars;
        declareLab(vars);
        sel_laboratorio picker(vars, labs.labor);
        EXPECT_EQ(picker.windowTitle(), "Seleccion Laboratorios");
        EXPECT_FALSE(picker.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_EQ(picker.grid(0)->model()->rowCount(), 3);
        EXPECT_EQ(picker.grid(1)->model()->rowCount(), 3);
        QTimer::singleShot(0, &picker, [&] {
            picker.pages()->setCurrentIndex(c.page);
            picker.grid(c.page)->setCurrentRow(c.row);
            QTest::mouseClick(picker.seleccionar(c.page), Qt::LeftButton);
        });
        EXPECT_TRUE(picker.run());
        EXPECT_EQ(vars.text("codlab_o"), c.cod);
        EXPECT_EQ(vars.text("nomlab_o"), c.nom);
        EXPECT_EQ(vars.text("vuelta"), "1");
    }
}

TEST(sel_laboratorio, CerrarOrEscSayNoChoiceAndLeaveTheLaboratory) {
    for (Leave how : {Leave::Esc, Leave::Cerrar}) {
        Labs labs;
        korvex::forms::PublicVariables vars;
        declareLab(vars);
        korvex::forms::ScriptedInteraction ui;
        // Leaving without a choice makes the picker show a message, so a scripted interaction
        // takes its place on screen and records it.
        korvex::forms::Interaction* before = korvex::forms::setInteraction(&ui);
        sel_laboratorio picker(vars, labs.labor);
        QTimer::singleShot(0, &picker, [&] {
            picker.grid(0)->setCurrentRow(1);
            if (how == Leave::Esc)
                QTest::keyClick(picker.grid(0), Qt::Key_Escape);
            else
                QTest::mouseClick(picker.cerrar(0), Qt::LeftButton);
        });
        EXPECT_FALSE(picker.run());
        // Put back before the ASSERT below, which may end the test early; otherwise the global
        // pointer would still refer to ui after it is destroyed.
        korvex::forms::setInteraction(before);
        EXPECT_EQ(vars.text("vuelta"), "0");
        EXPECT_EQ(vars.text("codlab_o"), "XXX");
        EXPECT_EQ(vars.text("nomlab_o"), "ANTES");
        auto shown = ui.shown(korvex::forms::Shown::Kind::Message);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "No Selecciono Ningun Laboratorio");
        EXPECT_EQ(shown[0].title, "Mensajes del KORVEX");
    }
}

}  // namespace
}  // namespace korvex::stock::forms
