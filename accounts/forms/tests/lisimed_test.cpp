// The IMED analysis as the operator runs it: IMEDHIST emptied at opening,
// each source told, a missing one told, logged and skipped, the browse
// window then the preview, no item twice over two runs; IMEDHIST held by
// another workstation; and the source-list editor's add and delete.
#include "accounts/forms/lisimed.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include "accounts/core/tables.h"
#include "accounts/forms/register_forms.h"
#include "accounts/forms/tests/listing_site.h"
#include "platform/forms/boxes.h"
#include "platform/forms/data_grid.h"
#include "platform/forms/date_controls.h"
#include "platform/forms/error_boundary.h"
#include "shell/core/tables.h"
#include "shell/forms/error_log_handler.h"
#include "tests/support/child_process.h"
#include "tests/support/golden.h"

namespace korvex::accounts::forms {
namespace {

using korvex::forms::Answer;
using korvex::forms::ListingForm;
using korvex::forms::Shown;
using table::Table;
using table::fields::date;
using table::fields::text;
using testing::ListingSite;

// Barcode 1-13, product code 14-20, description from 47.
std::string item(const char* barras, const char* codigo, const char* descrip) {
    std::string s = std::string(barras) + codigo;
    // A 13-character barcode and a 7-character code make 20; the dots fill up to 46, so the
    // description starts at position 47. Arguments of other lengths would shift the code or its
    // neighbours without any error.
    s.resize(46, '.');
    return s + descrip;
}

// Each test starts from one readable source with two items, a source list with a deleted entry and
// an entry without a table, and an IMEDHIST holding one old row. The counts in the tests all
// follow from these.
class ImedForms : public ::testing::Test {
  protected:
    void SetUp() override {
        os::setPaths(site.paths);
        const std::filesystem::path src = site.file("\\imed\\a\\trans");
        std::filesystem::create_directories(src.parent_path());
        Table::create(src,
                      table::Schema{date("FECHA"), text("B39", 2), text("T24", 20), text("T71", 40),
                                    text("T76", 20), text("B02", 30), text("T87_1", 100),
                                    text("T87_2", 100), text("T87_3", 100)});
        Table t = Table::open(src);
        // The binding called item hides the item() function only inside the loop body; the calls
        // in the list are still to the function.
        for (auto [fecha, receta, nombre, afiliado, item] :
             {std::tuple{"20261210", "0000000000123", "PEREZ JUAN", "XX1234567890123456789",
                         item("7790000000011", "0000011", "ANALGESICO")},
              {"20261211", "0000000000200", "GOMEZ ANA", "XX55",
               item("7790000000022", "0000022", "JARABE")}}) {
            table::Record r = t.blankRecord();
            r.setDate("FECHA", fecha);
            r.setString("B39", "00");
            r.setString("T24", receta);
            r.setString("T71", nombre);
            r.setString("T76", "PAMI");
            r.setString("B02", afiliado);
            // Only the first of the three item columns is filled, so the two source rows give two
            // items in all.
            r.setString("T87_1", item);
            t.append(r);
        }
        Table guia = site.create("c:\\korvex\\data\\guia", tables::guia());
        // The entries become records 1, 2 and 3. The second is deleted and must not be read; the
        // third has no table behind it, which exercises the skipping of a source.
        for (const char* path : {"\\imed\\a\\trans", "\\imed\\borrada", "\\imed\\nada"}) {
            table::Record r = guia.blankRecord();
            r.setString("NCARPETA", path);
            guia.append(r);
            // The deletion has to follow its own append, while the new record is still the current
            // one.
            if (std::string(path) == "\\imed\\borrada")
                guia.deleteRecord();
        }
        Table hist = site.create("c:\\korvex\\data\\imedHist", tables::imedhist());
        table::Record old = hist.blankRecord();
        old.setDate("FECHA", "20261201");
        old.setString("APENOM", "DE OTRA APERTURA");
        hist.append(old);

        site.create(ListingSite::legacy("SYS_ERR"), shell::tables::sysErr());
        shell::forms::installErrorLog(
            [] { return std::vector<std::string>{std::string(shell::kLegacyDataFolder)}; });
        // Failures that reach the handler are collected here. A skipped source must not be among
        // them: the first test expects errors to stay empty while SYS_ERR gains a row.
        korvex::forms::setErrorHandler([this](const std::string& where, const std::exception& e) {
            errors.push_back(where + ": " + e.what());
        });
    }
    void TearDown() override { korvex::forms::setErrorHandler({}); }
    std::uint32_t histRows() {
        Table t = Table::open(site.file("c:\\korvex\\data\\imedHist"));
        return t.recCount();
    }
    std::vector<Shown> told() const { return site.ui.shown(Shown::Kind::Message); }

    ListingSite site;
    std::vector<std::string> errors;
};

TEST_F(ImedForms, EachRunTellsItsSourcesThenBrowsesAndPreviews) {
    std::unique_ptr<ListingForm> form(
        static_cast<ListingForm*>(open_lisimed(site.services, &site.paths)));
    // Opening can give a null pointer, as it does when IMEDHIST is in use, so this is checked
    // before the form is touched.
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Listado Mov.Imed"));
    EXPECT_TRUE(form->dates()->Text1()->isEmptyDate());
    // Only the end date is set. With the start left empty, the items of 10 and 11 December both
    // fall in the period.
    form->dates()->Text2()->setDate(report::Date{"20261231"});
    ListingSite::run(*form);
    ASSERT_TRUE(errors.empty()) << errors.front();
    auto messages = told();
    // Each live source is announced before it is read, and the one that fails adds a message of
    // its own: 2 + 1 = 3. The deleted entry adds none.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].text, QStringLiteral("leo la carpeta :\\imed\\a\\trans"));
    EXPECT_EQ(messages[1].text, QStringLiteral("leo la carpeta :\\imed\\nada"));
    EXPECT_TRUE(messages[2].text.startsWith(
        QStringLiteral("No se leyó la carpeta \\imed\\nada: no se pudo abrir la tabla.")));
    // The variable is left on the last source tried, even though that one could not be opened.
    EXPECT_EQ(site.vars.text("ncarpeta"), "\\imed\\nada");
    auto browsed = site.ui.shown(Shown::Kind::Browse);
    ASSERT_EQ(browsed.size(), 1u);
    EXPECT_EQ(browsed[0].rows, 2u);  // the row of an earlier opening went at this one
    ASSERT_TRUE(form->lastRun() && form->lastRun()->previewed);
    korvex::testing::expectGolden(korvex::testing::pageDump(form->lastRun()->document), "lisImed",
                                  KORVEX_TEST_SOURCE_DIR);
    {
        Table log = Table::open(site.file(ListingSite::legacy("SYS_ERR")));
        EXPECT_EQ(log.recCount(), 1u);
    }
    // Read again: nothing is added twice.
    ListingSite::run(*form);
    // The record of shown windows grows over both runs, so back() picks the second run's browse.
    EXPECT_EQ(site.ui.shown(Shown::Kind::Browse).back().rows, 2u);
    // The form is destroyed before the file is counted. Two runs over two items leave two rows,
    // not four.
    form.reset();
    EXPECT_EQ(histRows(), 2u);
}

// Two processes: while another workstation has IMEDHIST open, this one's
// analysis does not open and IMEDHIST keeps its row.
TEST_F(ImedForms, ImedhistHeldElsewhereKeepsTheFormClosed) {
    // Two signals fix the order: the child has the table open before the form is tried, and lets
    // go only after the attempt.
    korvex::testing::Signal holding, release;
    korvex::testing::Child other([&] {
        Table t = Table::open(site.file("c:\\korvex\\data\\imedHist"));
        holding.notify();
        // The wait has a limit and its result is ignored, so the child ends even if the test stops
        // before it can notify.
        release.waitFor(20000);
        return 0;
    });
    ASSERT_TRUE(holding.waitFor());
    EXPECT_EQ(open_lisimed(site.services, &site.paths), nullptr);
    release.notify();
    EXPECT_EQ(other.wait(), 0);
    ASSERT_EQ(told().size(), 1u);
    EXPECT_EQ(told()[0].text, kImedhistInUse);
    // The one row is the old one from SetUp, so the refusal comes before IMEDHIST is emptied.
    EXPECT_EQ(histRows(), 1u);
}

TEST_F(ImedForms, TheSourceListEditorAddsAndDeletes) {
    // The editor is given only the paths, not the services, so the scripted answers must be
    // installed around it for the delete question to find them.
    korvex::forms::ScopedInteraction use(site.ui);
    lisimed2 editor(&site.paths);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Carga Rutas Imed"));
    korvex::forms::DatasetModel* model = editor.grid()->datasetModel();
    ASSERT_EQ(model->rowCount(), 2);  // the deleted row is hidden
    editor.agregar()->click();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(editor.grid()->currentRow(), 2);
    ASSERT_TRUE(model->setData(model->index(2, 0), QStringLiteral("\\imed\\nueva"), Qt::EditRole));
    {
        Table guia = Table::open(site.file("c:\\korvex\\data\\guia"));
        // Grid rows and record numbers differ: the deleted record 2 is hidden but keeps its
        // number, so rows 0, 1 and 2 are records 1, 3 and 4. The separate handle shows that the
        // edit is on file while the editor is still open.
        guia.goTo(4);
        EXPECT_EQ(table::trimRight(guia.getString("NCARPETA")), "\\imed\\nueva");
    }
    editor.grid()->setCurrentRow(0);
    // The answer is queued before the click, because the question is asked and answered within it.
    // No must leave all three rows.
    site.ui.answer(Answer::No);
    editor.borrar()->click();
    EXPECT_EQ(model->rowCount(), 3);
    auto question = told().back();
    EXPECT_EQ(question.text, QStringLiteral("¿Confirma Eliminar éste Registro?"));
    EXPECT_EQ(question.title, QStringLiteral("Vasmorel"));
    EXPECT_EQ(question.defaultAnswer, Answer::No);
    EXPECT_EQ(question.icon, korvex::forms::Icon::Question);
    site.ui.answer(Answer::Yes);
    editor.borrar()->click();
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(editor.grid()->currentRow(), 0);
    Table guia = Table::open(site.file("c:\\korvex\\data\\guia"));
    // Deleting only marks the record: row 0 was record 1, which can still be reached by number
    // after it has left the grid.
    guia.goTo(1);
    EXPECT_TRUE(guia.isDeleted());
}

// Only the registration of the names is checked; no form is opened, so no tables are needed.
TEST(AccountsImedForms, TheMenuBarsOpenTheAnalysisAndTheEditor) {
    shell::forms::FormRegistry registry;
    registerAccountsForms(registry);
    EXPECT_TRUE(registry.has("lisimed"));
    EXPECT_TRUE(registry.has("lisimed2"));
}

}  // namespace
}  // namespace korvex::accounts::forms
