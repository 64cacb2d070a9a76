// The counter sale's pickers offscreen over the site: frm_clientes (Enter
// sets the six customer results; Esc and "Cerrar" leave them),
// frm_mutual1 (an insurer, then a plan; moving stores nothing; Esc in the
// insurer list blanks its six results; "Cerrar" and the close box put back
// what was there; Esc among the plans keeps the insurer) and frm_planes1.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "invoicing/forms/frm_clientes.h"
#include "invoicing/forms/frm_mutual1.h"
#include "invoicing/forms/frm_planes1.h"
#include "invoicing/forms/tests/counter_sale_form_site.h"
#include "platform/forms/data_grid.h"

namespace korvex::invoicing::forms {
namespace {

using korvex::forms::PublicVariables;
using report::Decimal;
using report::Value;
using testing::declareEarlierChoice;
using testing::FormSite;

// Drives three pickers with real key and mouse events and reads what they leave in the public
// variables. A test builds its site first, then declares the variables, then constructs the
// picker, whose list is already filled from both before it is shown. run() blocks until the picker
// closes, so the keystrokes are queued beforehand on a zero-delay timer that fires once run()
// turns the event loop. The variables start with earlier values unlike the expected ones, so a
// result left alone can be told from one that was stored.
enum class Leave { Esc, Cerrar };

// `cdcl` is the prefix the picker lists by; the other six are its results. They hold marks the
// expected customer does not have, such as XXXX and a limit of 0.01 (1 with two decimals).
void declareCustomerResults(PublicVariables& v, const char* cdcl) {
    v.declare("cdcl", Value::text(cdcl));
    v.declare("wclicod", Value::text("XXXX"));
    v.declare("wclinom", Value::text("ANTES"));
    v.declare("wclidom", Value::text("ANTES"));
    v.declare("wclilim", Value::number(Decimal::of(1, 2)));
    v.declare("wcliest", Value::text("X"));
    v.declare("wcliest2", Value::text("X"));
}

TEST(frm_clientes, EnterOnACustomerSetsTheSixResults) {
    FormSite site;
    PublicVariables vars;
    declareCustomerResults(vars, "AB");
    frm_clientes picker(vars);
    EXPECT_EQ(picker.windowTitle(), "Selecciono Clientes");
    EXPECT_FALSE(picker.windowFlags() & Qt::WindowCloseButtonHint);
    ASSERT_EQ(picker.list()->model()->rowCount(), 2);  // the deleted ABEL is not listed
    // Runs inside run(), with the window open and the cursor on the first row before a key is
    // pressed, hence ABRAHAM JOSE in the box.
    QTimer::singleShot(0, &picker, [&] {
        EXPECT_EQ(picker.razonSocial()->text(), "ABRAHAM JOSE");
        picker.list()->setCurrentRow(1);
        // The boxes follow the cursor; nothing is stored by moving.
        EXPECT_EQ(picker.codigo()->text(), "0002");
        EXPECT_EQ(picker.domicilio()->text(), "MITRE 200");
        EXPECT_EQ(picker.mes(1)->text(), "100.50");
        EXPECT_EQ(picker.mes(12)->text(), "-25.25");
        // The total is a signed sum: 100.50 in month 1 and -25.25 in month 12 give 75.25, so a
        // negative month must lower it.
        EXPECT_EQ(picker.total()->text(), "75.25");
        EXPECT_EQ(picker.autorizada(1)->text(), "HIJA");
        EXPECT_EQ(vars.text("wclicod"), "XXXX");
        QTest::keyClick(picker.list(), Qt::Key_Return);
    });
    EXPECT_TRUE(picker.run());
    EXPECT_EQ(vars.text("wclicod"), "0002");
    EXPECT_EQ(vars.text("wclinom"), "ABRIL ANA");
    EXPECT_EQ(vars.text("wclidom"), "MITRE 200");
    // A limit of zero is a result like the others: it has to replace the 0.01 declared before, not
    // be skipped as empty.
    EXPECT_EQ(vars.get("wclilim").asNumber(), Decimal::of(0, 2));
    EXPECT_EQ(vars.text("wcliest"), "A");
    EXPECT_EQ(vars.text("wcliest2"), "B");
}

TEST(frm_clientes, AWindows1252CapitalPrefixListsItsCustomers) {
    FormSite site;
    PublicVariables vars;
    // C3 91 is Ñ in UTF-8, while Windows-1252 holds it as the single byte D1, so the prefix must
    // be converted before it is compared. The U is not a hex digit and therefore ends the escape;
    // a letter from A to F there would be read into it.
    declareCustomerResults(vars, "\xC3\x91U");  // ÑU as the screen hands it
    frm_clientes picker(vars);
    ASSERT_EQ(picker.list()->model()->rowCount(), 1);
    EXPECT_EQ(picker.razonSocial()->text(), QString::fromUtf8("ÑUÑEZ CARLOS"));
}

TEST(frm_clientes, EscOrCerrarLeaveTheResults) {
    for (Leave how : {Leave::Esc, Leave::Cerrar}) {
        FormSite site;
        PublicVariables vars;
        declareCustomerResults(vars, "AB");
        frm_clientes picker(vars);
        QTimer::singleShot(0, &picker, [&] {
            // The cursor is moved off the first row before leaving, so a picker that stored
            // results on moving would fail here.
            picker.list()->setCurrentRow(1);
            if (how == Leave::Esc)
                QTest::keyClick(picker.list(), Qt::Key_Escape);
            else
                QTest::mouseClick(picker.cerrar(), Qt::LeftButton);
        });
        // False tells the caller that no customer was chosen.
        EXPECT_FALSE(picker.run());
        EXPECT_EQ(vars.text("wclicod"), "XXXX");
        EXPECT_EQ(vars.text("wclinom"), "ANTES");
        EXPECT_EQ(vars.get("wclilim").asNumber(), Decimal::of(1, 2));
    }
}

// Site and variables of one frm_mutual1 run. The picker works on `vars` itself, so this object is
// declared before the picker and outlives it. With `encontre` "N", `cdmu` is the beginning of a
// name (OSP lists OSPAC and OSPRERA); with "S" it is a code already found, matched whole.
struct Insurers {
    FormSite site;
    PublicVariables vars;
    Insurers(const char* cdmu, const char* encontre) {
        declareEarlierChoice(vars);
        vars.declare("cdmu", Value::text(cdmu));
        vars.declare("encontre", Value::text(encontre));
    }
    // The order is relied on by the tests: index 0 is the code and index 1 the name.
    std::vector<std::string> insurer() const {
        std::vector<std::string> out;
        for (const char* n : {"wcodmut", "wnommut", "west_mut1", "wforma1", "wcose1", "wmedi1"})
            out.push_back(vars.text(n));
        return out;
    }
    // Percentages are compared as displayed, so the two decimals count: 1100 with two decimals
    // reads 11.00.
    std::vector<std::string> plan() const {
        return {vars.text("vist"), vars.get("porc").display(), vars.get("porc_0").display(),
                vars.get("porc_1").display()};
    }
};

using Texts = std::vector<std::string>;
// These two lists repeat the values of declareEarlierChoice in the order of insurer() and plan();
// a change there has to be made here too.
const Texts kEarlierInsurer{"555", "ANTERIOR", "N", "P", "N", "S"};
const Texts kEarlierPlan{"PLAN ANTERIOR", "11.00", "22.00", "33.00"};

TEST(frm_mutual1, EnterOnAnInsurerListsItsPlansAndEnterOnAPlanCloses) {
    Insurers in("OSP", "N");
    frm_mutual1 picker(in.vars);
    EXPECT_EQ(picker.windowTitle(), QString::fromUtf8("Selección Mutual # 1"));
    EXPECT_TRUE(picker.windowFlags() & Qt::WindowCloseButtonHint);
    ASSERT_EQ(picker.list()->model()->rowCount(), 2);  // OSPAC, OSPRERA
    EXPECT_EQ(picker.list()->model()->headerData(1, Qt::Horizontal).toString(),
              "Nombre Mutual /O.Social");
    QTimer::singleShot(0, &picker, [&] {
        picker.list()->setCurrentRow(1);
        // Down to OSPRERA and back, so the cursor really moves before the results are checked;
        // Enter then acts on OSPAC.
        picker.list()->setCurrentRow(0);
        EXPECT_EQ(in.insurer(), kEarlierInsurer);  // moving stores nothing
        QTest::keyClick(picker.list(), Qt::Key_Return);
        EXPECT_TRUE(picker.isVisible());
        EXPECT_TRUE(picker.showingPlans());
        // The state is an empty text here, not the blank of width one that Esc leaves in the
        // insurer list.
        EXPECT_EQ(in.insurer(), (Texts{"100", "OSPAC", "", "M", "S", "N"}));
        ASSERT_EQ(picker.list()->model()->rowCount(), 1);
        EXPECT_EQ(picker.list()->model()->headerData(2, Qt::Horizontal).toString(),
                  "Detalles de Planes");
        // The same list now holds the plans, so this second Enter picks a plan and ends run().
        QTest::keyClick(picker.list(), Qt::Key_Return);
    });
    picker.run();
    EXPECT_TRUE(picker.planChosen());
    EXPECT_EQ(in.plan(), (Texts{"OSPAC GENERAL", "40.00", "40.00", "15.00"}));
}

TEST(frm_mutual1, AFoundCodeListsThatInsurerAlone) {
    // The code comes padded to three characters. It must match insurer 1 as a whole code, since as
    // a prefix it would also list 100.
    Insurers in("1  ", "S");
    frm_mutual1 picker(in.vars);
    ASSERT_EQ(picker.list()->model()->rowCount(), 1);  // not "100"
    QTimer::singleShot(0, &picker, [&] {
        QTest::keyClick(picker.list(), Qt::Key_Return);
        ASSERT_EQ(picker.list()->model()->rowCount(), 2);  // its own two plans
        picker.list()->setCurrentRow(1);
        QTest::keyClick(picker.list(), Qt::Key_Return);
    });
    picker.run();
    EXPECT_EQ(in.insurer()[1], "OSDE");
    EXPECT_EQ(in.plan(), (Texts{"PLAN 310 OSDE", "100.00", "20.00", "0.00"}));
}

TEST(frm_mutual1, EscInTheInsurerListBlanksTheSixInsurerResults) {
    Insurers in("OSP", "N");
    frm_mutual1 picker(in.vars);
    QTimer::singleShot(0, &picker, [&] { QTest::keyClick(picker.list(), Qt::Key_Escape); });
    picker.run();
    // Blanked means filled with spaces to widths 3, 30, 1, 2, 1 and 1, not emptied; the comparison
    // fails on a different width. The plan results are not part of the blanking.
    EXPECT_EQ(in.insurer(), (Texts{"   ", std::string(30, ' '), " ", "  ", " ", " "}));
    EXPECT_EQ(in.plan(), kEarlierPlan);
}

TEST(frm_mutual1, CerrarOrTheCloseBoxPutBackWhatWasThereBefore) {
    enum class How { CerrarAmongInsurers, CerrarAmongPlans, CloseBoxAmongPlans };
    for (How how : {How::CerrarAmongInsurers, How::CerrarAmongPlans, How::CloseBoxAmongPlans}) {
        Insurers in("OSP", "N");
        frm_mutual1 picker(in.vars);
        QTimer::singleShot(0, &picker, [&] {
            // In the two plan cases OSPAC is already stored when the picker is left, so code 100
            // has to go back to 555. Leaving from the insurer list has nothing to undo.
            if (how != How::CerrarAmongInsurers)
                QTest::keyClick(picker.list(), Qt::Key_Return);  // OSPAC chosen
            if (how == How::CloseBoxAmongPlans)
                picker.close();
            else
                QTest::mouseClick(picker.cerrar(), Qt::LeftButton);
        });
        picker.run();
        EXPECT_FALSE(picker.planChosen());
        EXPECT_EQ(in.insurer(), kEarlierInsurer) << static_cast<int>(how);
        EXPECT_EQ(in.plan(), kEarlierPlan) << static_cast<int>(how);
    }
}

TEST(frm_mutual1, EscAmongThePlansKeepsTheInsurerChosen) {
    Insurers in("OSP", "N");
    frm_mutual1 picker(in.vars);
    QTimer::singleShot(0, &picker, [&] {
        QTest::keyClick(picker.list(), Qt::Key_Return);
        // This Esc reaches the plan list, where it blanks nothing: the insurer stays 100 while the
        // plan results still hold the earlier choice.
        QTest::keyClick(picker.list(), Qt::Key_Escape);
    });
    picker.run();
    EXPECT_EQ(in.insurer()[0], "100");
    EXPECT_EQ(in.plan(), kEarlierPlan);
}

TEST(frm_planes1, EnterOnAPlanSetsTheFourResultsAndEscOrCerrarLeaveThem) {
    // An empty optional stands for Enter, the one way out that stores a plan.
    for (std::optional<Leave> how :
         {std::optional<Leave>(), std::optional(Leave::Esc), std::optional(Leave::Cerrar)}) {
        FormSite site;
        PublicVariables vars;
        declareEarlierChoice(vars);
        // Replaces the 555 of the earlier choice, because this picker lists the plans of the
        // insurer in `wcodmut`; insurer 1 has two.
        vars.declare("wcodmut", Value::text("1"));
        frm_planes1 picker(vars);
        EXPECT_EQ(picker.windowTitle(), "Seleccion de Planes Mutual  # 1");
        EXPECT_FALSE(picker.windowFlags() & Qt::WindowCloseButtonHint);
        ASSERT_EQ(picker.list()->model()->rowCount(), 2);
        // Singular "Detalle" here, while frm_mutual1 heads the same column "Detalles de Planes";
        // the two headings are checked as they differ.
        EXPECT_EQ(picker.list()->model()->headerData(2, Qt::Horizontal).toString(),
                  "Detalle de Planes");
        QTimer::singleShot(0, &picker, [&] {
            picker.list()->setCurrentRow(1);
            if (!how)
                QTest::keyClick(picker.list(), Qt::Key_Return);
            else if (*how == Leave::Esc)
                QTest::keyClick(picker.list(), Qt::Key_Escape);
            else
                QTest::mouseClick(picker.cerrar(), Qt::LeftButton);
        });
        // run() returns true for Enter and false for Esc and "Cerrar", which matches `how` being
        // empty.
        EXPECT_EQ(picker.run(), !how);
        const Texts plan{vars.text("vist"), vars.get("porc").display(),
                         vars.get("porc_0").display(), vars.get("porc_1").display()};
        EXPECT_EQ(plan, how ? kEarlierPlan : (Texts{"PLAN 310 OSDE", "100.00", "20.00", "0.00"}));
    }
}

}  // namespace
}  // namespace korvex::invoicing::forms
