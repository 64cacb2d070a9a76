/*
 * Tests the modal list from which the user picks one row of a dataset. On a choice, the configured
 * columns are copied into public variables and a flag variable is set to \"1\"; on leaving without
 * one, the flag becomes \"0\" and the result variables stay as they were. The Suppliers helper
 * holds the rows and variables that the pickers work on. Keys and clicks are sent to the real
 * widgets, and the outcome is read from the variables.
 */
#include "platform/forms/picker_base.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/forms/public_variables.h"

namespace korvex::forms {
namespace {

using report::Value;

// Must outlive the pickers it makes, as the tests read the outcome from its vars.
struct Suppliers {
    report::MemoryDataset rows{{{"procod", report::ColumnType::Text, 4, 0},
                                {"pronom", report::ColumnType::Text, 30, 0},
                                {"prosal", report::ColumnType::Number, 12, 2}}};
    PublicVariables vars;
    Suppliers() {
        rows.addRow({Value::text("0001"), Value::text("DROGUERIA SUR"), Value::number({1000, 2})});
        rows.addRow({Value::text("0002"), Value::text("LABORATORIO ESTE"), Value::number({0, 2})});
        // Four blanks rather than an empty text, so that even a result variable that was merely
        // cleared would be noticed.
        vars.declare("codp", Value::text("    "));
        vars.declare("nomp", Value::text(""));
        // Starts as neither \"1\" nor \"0\", so either outcome is visible as a change.
        vars.declare("vuelta1", Value::text("9"));
    }
    // Each pair names a dataset column and the variable that receives it.
    std::unique_ptr<DatasetPicker> picker(std::vector<DatasetPicker::Result> results = {
                                              {"procod", "codp"}, {"pronom", "nomp"}}) {
        return std::make_unique<DatasetPicker>(QStringLiteral("Proveedores"), rows,
                                               std::vector<GridColumn>{}, std::move(results), vars,
                                               DatasetPicker::Flag{"vuelta1", "1", "0"});
    }
};

TEST(Picker, HasNoCloseBoxAndIsModal) {
    Suppliers s;
    auto p = s.picker();
    EXPECT_FALSE(p->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(p->isModal());
}

TEST(Picker, EscOrCerrarLeaveTheResultsAsTheyWere) {
    for (bool useButton : {false, true}) {
        Suppliers s;
        auto p = s.picker();
        p->show();
        // A row is selected on purpose: leaving must hand back nothing even when there is
        // something to hand back.
        p->list()->setCurrentRow(1);
        if (useButton) {
            QTest::mouseClick(p->cerrar(), Qt::LeftButton);
        } else {
            QTest::keyClick(p->list(), Qt::Key_Escape);
        }
        EXPECT_FALSE(p->isVisible()) << useButton;
        EXPECT_FALSE(p->chosen());
        EXPECT_EQ(s.vars.text("codp"), "    ");
        EXPECT_EQ(s.vars.text("nomp"), "");
        EXPECT_EQ(s.vars.text("vuelta1"), "0");  // the flag says "no choice"
    }
}

TEST(Picker, EnterOnARowHandsItBack) {
    Suppliers s;
    auto p = s.picker();
    // run() does not return until the picker closes, so the keystroke is queued beforehand and
    // delivered by the picker's own event loop.
    QTimer::singleShot(0, p.get(), [&] {
        p->list()->setCurrentRow(1);
        QTest::keyClick(p->list(), Qt::Key_Return);
    });
    EXPECT_TRUE(p->run());
    EXPECT_EQ(s.vars.text("codp"), "0002");
    EXPECT_EQ(s.vars.text("nomp"), "LABORATORIO ESTE");
    EXPECT_EQ(s.vars.text("vuelta1"), "1");
}

TEST(Picker, AChoiceThatCannotBeHandedBackChangesNothing) {
    Suppliers s;
    // prosal is a number; nomp holds text: refused before codp is touched.
    auto p = s.picker({{"procod", "codp"}, {"prosal", "nomp"}});
    bool shown = false;
    ErrorHandler before =
        setErrorHandler([&](const std::string&, const std::exception&) { shown = true; });
    // Opened with show(), not run(): the picker stays open after the refused choice, and run()
    // would never return.
    p->show();
    p->list()->setCurrentRow(0);
    QTest::mouseClick(p->seleccionar(), Qt::LeftButton);
    // The handler refers to the local shown, so it is taken out before the test ends.
    setErrorHandler(before);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(p->chosen());
    EXPECT_TRUE(p->isVisible());
    // All columns are checked before the first is written; otherwise codp would already hold
    // \"0001\".
    EXPECT_EQ(s.vars.text("codp"), "    ");
}

}  // namespace
}  // namespace korvex::forms
