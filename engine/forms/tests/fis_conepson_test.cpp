// The configuration editor over the fixture site's data-folder copy.
#include "engine/forms/fis_conepson.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "engine/core/tests/engine_site.h"
#include "platform/forms/scripted_interaction.h"

namespace korvex::engine::forms {
namespace {

using namespace korvex::engine::testing;
using korvex::forms::Answer;
using korvex::forms::ScopedInteraction;
using korvex::forms::ScriptedInteraction;

// Drives the configuration editor through its boxes and its save and close calls, then reads the
// tables back from disk to see what was written. A scripted interaction plays the operator: a test
// queues its answers before the step that asks, and afterwards reads the questions from the record
// of what was shown. An edit locks its row from the first change until it is saved, and several
// tests turn on who holds that lock. Widgets need a QApplication first, so the fixture makes sure
// it exists before a test body builds an editor.
QApplication& app() {
    static int argc = 1;
    static char name[] = "engine_forms_tests";
    static char* argv[] = {name, nullptr};
    static QApplication a(argc, argv);
    return a;
}

class Editor : public ::testing::Test {
  protected:
    Editor() { app(); }
    // Reads SIGLA from the file through a table opened for this call alone, so the value is what
    // was stored and not what an editor still holds in its boxes.
    std::string sigla(std::string_view copy, int row = 0) {
        table::Table t = table::Table::open(site.engineFile(copy));
        // Record numbers start at 1 and rows at 0, so the default row 0 reads record 1.
        t.goTo(static_cast<std::uint32_t>(row + 1));
        // Character fields come back padded with blanks to their width; without the trim "EP2000"
        // would not compare equal.
        return std::string(table::trimRight(t.getString("SIGLA")));
    }
    // Types into a box and leaves it, as the operator does.
    void type(fis_conepson& f, const char* field, const QString& text) {
        QLineEdit* b = f.box(field);
        // A failed ASSERT leaves this helper only, not the test that called it, and it needs the
        // helper to return void.
        ASSERT_NE(b, nullptr) << field;
        b->setText(text);
        // setText does not emit editingFinished, so it is emitted by hand to make the editor take
        // the change.
        emit b->editingFinished();
    }

    EngineSite site;
    ScriptedInteraction ui;
    // Declared after ui because it refers to it: members are destroyed in reverse order, so the
    // scope ends while ui still exists.
    ScopedInteraction scope{ui};
};

TEST_F(Editor, GrabarYesWritesTheDataCopyOnly) {
    fis_conepson f(site.mapper(), ConfigVariant::StandAlone);
    bool ended = false;
    QObject::connect(&f, &fis_conepson::ended, [&] { ended = true; });
    type(f, "SIGLA", "EP2000");
    // Rows count from 0 here, so this is record 2, the one the test goes to below for PPREVTA.
    f.setCurrentRow(1);
    type(f, "PPREVTA", "4");
    // Queued before grabar(), which asks its question and takes the answer before it returns.
    ui.answer(Answer::Yes);
    EXPECT_TRUE(f.grabar());
    EXPECT_TRUE(ended);
    EXPECT_EQ(sigla(tables::kDataConffisPath), "EP2000");
    EXPECT_EQ(sigla(tables::kEngineConffisPath), "MATRIZ");
    table::Table t = table::Table::open(site.engineFile(tables::kDataConffisPath));
    t.goTo(2);
    EXPECT_EQ(t.getDecimal("PPREVTA").toInt64(), 4);
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown()[0].text, QStringLiteral("¿Confirma los Datos?"));
    EXPECT_EQ(ui.shown()[0].title, "Corbelin");
    EXPECT_EQ(ui.shown()[0].defaultAnswer, Answer::No);
}

TEST_F(Editor, GrabarNoAndCerrarLeaveTheTableUnchanged) {
    {
        fis_conepson f(site.mapper(), ConfigVariant::StandAlone);
        type(f, "SIGLA", "EP2000");
        ui.answer(Answer::No);
        // No returns true as well, so the result does not tell whether anything was written; only
        // the table read at the end does.
        EXPECT_TRUE(f.grabar());
    }
    {
        // The block above has destroyed the first editor, so this one does not compete with it for
        // the same row.
        fis_conepson f(site.mapper(), ConfigVariant::StandAlone);
        type(f, "SIGLA", "EP2000");
        f.cerrar();
    }
    EXPECT_EQ(sigla(tables::kDataConffisPath), "MATRIZ");
}

TEST_F(Editor, ARowAnotherProgramHoldsIsAskedForAtTheFirstChangeAndGivenUpWithoutAWrite) {
    table::Table other = table::Table::open(site.engineFile(tables::kDataConffisPath));
    ASSERT_TRUE(other.lockRecord(1));
    fis_conepson f(site.mapper(), ConfigVariant::StandAlone);
    ui.answer(Answer::Cancel);
    type(f, "SIGLA", "EP2000");
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown()[0].text,
              "INTENTANDO GRABAR.....CONFFIS.DBF.. <ENTER>=ReIntenta <ESC>=Sale");
    // Giving up puts the stored value back in the box, so the operator does not go on looking at a
    // change that was dropped.
    EXPECT_EQ(f.box("SIGLA")->text().trimmed(), "MATRIZ");

    other.unlockAll();
    // The same editor takes the same edit once the row is free; giving up earlier does not bar it.
    type(f, "SIGLA", "EP2000");
    ui.answer(Answer::Yes);
    EXPECT_TRUE(f.grabar());
    EXPECT_EQ(sigla(tables::kDataConffisPath), "EP2000");
}

TEST_F(Editor, TheMainProgramsVariantHasNoPresaleDigitAndNoHints) {
    fis_conepson main(site.mapper(), ConfigVariant::MainProgram);
    // box() gives null for a field the variant does not have, so a caller must check before using
    // it.
    EXPECT_EQ(main.box("PPREVTA"), nullptr);
    EXPECT_TRUE(main.box("SIGLA")->toolTip().isEmpty());
    fis_conepson alone(site.mapper(), ConfigVariant::StandAlone);
    ASSERT_NE(alone.box("PPREVTA"), nullptr);
    EXPECT_EQ(alone.box("TIEMPO")->toolTip(), "Tiempo de Espera Optimo=800");
    EXPECT_EQ(alone.box("SIGLA")->maxLength(), 8);
    // Ten grid columns, pprevta not among them.
    EXPECT_EQ(alone.Grid1->datasetModel()->columnCount(), 10);
    EXPECT_EQ(alone.Grid1->datasetModel()->headerData(0, Qt::Horizontal, Qt::DisplayRole), "Id");
}

TEST_F(Editor, TwoEditorsOnOneRowTheSecondWaitsOrGivesUpAndNothingIsOverwritten) {
    fis_conepson first(site.mapper(), ConfigVariant::StandAlone);
    fis_conepson second(site.mapper(), ConfigVariant::StandAlone);
    type(first, "SIGLA", "EP2000");  // the first editor's row is locked from here

    // The second asks, retries once, then gives up: its change is dropped.
    ui.answer(Answer::Retry).answer(Answer::Cancel);
    type(second, "PUERTO", "com9");
    // One edit asks twice: Retry tries the lock again and finds it still held, and Cancel ends the
    // attempt.
    ASSERT_EQ(ui.shown().size(), 2u);
    EXPECT_NE(ui.shown()[0].text.indexOf("<ENTER>=ReIntenta <ESC>=Sale"), -1);
    EXPECT_EQ(second.box("PUERTO")->text().trimmed(), "COM1");

    ui.answer(Answer::Yes);
    // Saving also frees the row, which lets the second editor change it below.
    EXPECT_TRUE(first.grabar());
    EXPECT_EQ(sigla(tables::kDataConffisPath), "EP2000");

    // Now free: the second's edit takes the row as the first left it.
    type(second, "PUERTO", "com9");
    ui.answer(Answer::Yes);
    EXPECT_TRUE(second.grabar());
    table::Table t = table::Table::open(site.engineFile(tables::kDataConffisPath));
    t.goTo(1);
    // Both values must be there. Had the second editor written back the row as it read it at
    // opening, SIGLA would be "MATRIZ" again.
    EXPECT_EQ(table::trimRight(t.getString("SIGLA")), "EP2000");
    EXPECT_EQ(table::trimRight(t.getString("PUERTO")), "com9");
}

}  // namespace
}  // namespace korvex::engine::forms
