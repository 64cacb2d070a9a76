// The coverage import as the operator runs it: DIBA emptied at opening, the
// file imported with its progress, counter and messages, an amount that
// does not fit skipped, told and logged; a missing and an empty file; and
// DIBA held by another workstation, where the form does not open.
#include "accounts/forms/frm_pasacoberturas.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <fstream>

#include "accounts/core/coverage_import.h"
#include "accounts/core/tables.h"
#include "accounts/forms/register_forms.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/scripted_interaction.h"
#include "shell/core/tables.h"
#include "shell/core/tests/site_fixture.h"
#include "shell/forms/error_log_handler.h"
#include "shell/forms/form_registry.h"
#include "tests/support/child_process.h"

namespace korvex::accounts::forms {
namespace {

using korvex::forms::ScriptedInteraction;
using korvex::forms::Shown;
using table::Table;

// The tests build a fixed-width input file, let the import form load it into DIBA and then read
// the table, the labels, the messages and the error log. The form takes no site argument, so SetUp
// installs the path mapper, the log and the error handler for the whole process before a form is
// opened. Opening empties DIBA and pressing procesar fills it. The last form test uses child
// processes to check that DIBA is held by one workstation at a time.
constexpr std::string_view kDiba = "\\oldsys\\prg\\dbf\\diba";
constexpr std::string_view kSysErr = "\\oldsys\\prg\\dbf\\sys_err";

// Builds one record of kCoverageBlock characters: code at 0, name at 11, amount at 42, sign at 61,
// percentage at 62 and the line end at 96. Each piece replaces as many blanks as it has
// characters, so the length stays fixed. A piece must fit before the next offset: an amount has 19
// characters, from 42 to 60, before the sign overwrites it.
std::string block(std::string_view code, std::string_view name, std::string_view amount, char sign,
                  std::string_view percent) {
    std::string b(kCoverageBlock, ' ');
    b.replace(0, code.size(), code);
    b.replace(11, name.size(), name);
    b.replace(42, amount.size(), amount);
    b[61] = sign;
    b.replace(62, percent.size(), percent);
    b.replace(96, 2, "\r\n");
    return b;
}

class CoverageForm : public ::testing::Test {
  protected:
    void SetUp() override {
        os::setPaths(site.mapper());
        Table diba = site.create(kDiba, tables::diba());
        table::Record r = diba.blankRecord();
        // A row left from before, so that an empty DIBA after opening means it was cleared, and a
        // count of one means it was left alone.
        r.setString("CODMED", " OLD");
        diba.append(r);
        site.create(kSysErr, shell::tables::sysErr());
        // The log is pointed at the folder where sys_err was just created, so the row for a
        // skipped record can be read back from there.
        shell::forms::installErrorLog(
            [] { return std::vector<std::string>{"\\oldsys\\prg\\dbf"}; });
        korvex::forms::setErrorHandler([this](const std::string& where, const std::exception& e) {
            errors.push_back(where + ": " + e.what());
        });
    }
    // The handler holds this and has to be dropped before the fixture goes; an empty one takes its
    // place.
    void TearDown() override { korvex::forms::setErrorHandler({}); }
    void writeInput(const std::string& data) {
        // Binary mode keeps the bytes exactly as built, with no line-end translation that would
        // shift the fixed blocks. The stream is a temporary, so the file is flushed and closed
        // when the statement ends, before the form reads it.
        std::ofstream(site.file("\\oldsys\\prg\\dbf\\drovel.txt").replace_extension(".txt"),
                      std::ios::binary)
            << data;
    }
    std::uint32_t dibaRows() {
        Table t = Table::open(site.file(kDiba));
        return t.recCount();
    }
    // The caller owns the form. When open refuses, its null passes through the cast unchanged, so
    // the caller can test for it.
    std::unique_ptr<frm_pasacoberturas> opened() {
        return std::unique_ptr<frm_pasacoberturas>(
            static_cast<frm_pasacoberturas*>(frm_pasacoberturas::open(nullptr)));
    }
    std::vector<Shown> told() const { return ui.shown(Shown::Kind::Message); }

    shell::testing::SiteFixture site;
    ScriptedInteraction ui;
    // Forms talk to ui while this object lives. It is declared after ui and so is destroyed before
    // it.
    korvex::forms::ScopedInteraction useUi{ui};
    std::vector<std::string> errors;
};

TEST_F(CoverageForm, OpeningEmptiesDibaAndCerrarLeavesItEmpty) {
    auto form = opened();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Pasaje  Coberturas de Drovel a Zep"));
    EXPECT_EQ(form->entrada()->text(), QStringLiteral("drovel.txt"));
    EXPECT_EQ(form->salida()->text(), QStringLiteral("DIBA.DBF"));
    form->cerrar()->click();
    // The form is destroyed before DIBA is opened for the count.
    form.reset();
    EXPECT_EQ(dibaRows(), 0u);
    EXPECT_TRUE(told().empty());
}

// Four blocks, the second's amount too wide for DIBA, the last one short:
// three rows in file order; the counter says the four records read; the
// skip is told before the end and logged.
TEST_F(CoverageForm, ImportsTheFileRowByRowAndTellsWhatWasSkipped) {
    // The second amount, 1234567890.00, is the one that does not fit. The third code has five
    // digits. The last block is cut at 66 characters: it loses its line end but still holds the
    // percentage at 62 to 64, so it is imported.
    writeInput(block("000011", "NOMBRE UNO", "10.50", '-', "050") +
               block("000022", "NOMBRE DOS", "1234567890.00", ' ', "040") +
               block("00033", "NOMBRE TRES", "3", ' ', "100") +
               block("000044", "CUATRO", "7", ' ', "030").substr(0, 66));
    auto form = opened();
    form->show();
    form->procesar()->click();
    ASSERT_TRUE(errors.empty()) << errors.front();
    // The counter counts records read, not rows written: four here, though DIBA gets three.
    EXPECT_EQ(form->contador()->text(), QStringLiteral("4"));
    EXPECT_TRUE(form->registro()->text().startsWith(QStringLiteral("000044-CUATRO")));
    auto progress = ui.shown(Shown::Kind::Progress);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().text, QStringLiteral("Registros: 4 de 4"));
    auto messages = told();
    ASSERT_EQ(messages.size(), 2u);
    // Just the opening of the text is compared, since more may follow it.
    EXPECT_TRUE(messages[0].text.startsWith(
        QStringLiteral("No se importaron 1 de 4 registros: su importe fijo no cabe en DIBA.DBF.")));
    EXPECT_EQ(messages[1].text, QStringLiteral("FIN DE ACTUALIZACION DE DATOS DE PRODUCTOS"));
    EXPECT_EQ(messages[1].title, QStringLiteral("MENSAJES DEL SISTEMA"));
    // Runs what is still queued, so that a close requested by the import is done before visibility
    // is checked.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(form->isVisible());
    form.reset();

    Table diba = Table::open(site.file(kDiba), tables::diba());
    // Order 0 walks the records as they were appended, not by an index, which is what shows that
    // the file's order was kept.
    diba.setOrder(0);  // the order of the file
    std::vector<std::string> rows;
    for (bool on = diba.first(); on; on = diba.next())
        rows.push_back(std::string(table::trimRight(diba.getString("CODMED"))) + " " +
                       diba.getDecimal("VADMFIJ1").toString() + " " + diba.getString("VADPOR") +
                       diba.getString("VADAUT"));
    // The stored code has a space in front: 000011 becomes " 000011". The amount 3 reads back as
    // 3.00. The minus sign of the first record turns into the A after 050; a blank sign stays
    // blank.
    EXPECT_EQ(rows, (std::vector<std::string>{" 000011 10.50 050A", " 00033 3.00 100 ",
                                              " 000044 7.00 030 "}));
    Table log = Table::open(site.file(kSysErr));
    ASSERT_EQ(log.recCount(), 1u);
    ASSERT_TRUE(log.first());
    // The one log row names the code of the record that was skipped.
    EXPECT_NE(log.getString("ERR_MES").find("000022"), std::string::npos);
}

TEST_F(CoverageForm, AMissingOrEmptyFileIsToldAndProcesarIsOff) {
    struct {
        const char* what;
        bool present;
        QString message;
    } cases[] = {
        {"missing", false, QStringLiteral("ERROR IMPOSIBLE ABRIR EL ARCHIVO BASE.DAT")},
        {"empty", true, QStringLiteral("ERROR IMPOSIBLE LEER EL ARCHIVO BASE.DAT")},
    };
    // The missing case must run first, because the file written for the empty case stays on disk.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own recorder, so the count of one message does not include the
        // previous case's.
        ScriptedInteraction mine;
        korvex::forms::ScopedInteraction use(mine);
        if (c.present)
            writeInput("");
        auto form = opened();
        ASSERT_TRUE(form);
        form->procesar()->click();
        ASSERT_TRUE(errors.empty()) << errors.front();
        auto messages = mine.shown(Shown::Kind::Message);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, c.message);
        EXPECT_EQ(messages[0].title, QStringLiteral("MENSAJES DEL SISTEMA"));
        // After either failure the button is off, so the import cannot be started again from this
        // form.
        EXPECT_FALSE(form->procesar()->isEnabled());
        EXPECT_EQ(dibaRows(), 0u);
    }
}

// Another workstation has DIBA open: this one's form does not open, is told
// why, and DIBA keeps its row.
TEST_F(CoverageForm, DibaHeldByAnotherWorkstationKeepsTheFormClosed) {
    korvex::testing::Signal holding, release;
    // The child keeps DIBA open until it is told to let go. The wait has a limit, so a parent that
    // stops early does not leave it hanging for good.
    korvex::testing::Child other([&] {
        Table t = Table::open(site.file(kDiba));
        holding.notify();
        release.waitFor(20000);
        return 0;
    });
    // Without this wait the form might open before the child has the table, and the refusal would
    // depend on timing.
    ASSERT_TRUE(holding.waitFor());
    EXPECT_EQ(frm_pasacoberturas::open(nullptr), nullptr);
    release.notify();
    // Waiting for the child to end makes sure it has given DIBA up before the row count and the
    // second opening below.
    EXPECT_EQ(other.wait(), 0);
    ASSERT_EQ(told().size(), 1u);
    EXPECT_EQ(told()[0].text, kDibaInUse);
    // The old row is still there: a refused opening must not have emptied the table.
    EXPECT_EQ(dibaRows(), 1u);

    // And while this one imports, the other cannot open DIBA.
    auto form = opened();
    ASSERT_TRUE(form);
    // The child reports through its exit code: 0 when DIBA is held exclusively, 2 for another
    // table error, 1 when the table opened after all.
    korvex::testing::Child again([&] {
        try {
            Table t = Table::open(site.file(kDiba));
        } catch (const table::TableError& e) {
            return e.code() == table::ErrorCode::HeldExclusively ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(again.wait(), 0);
}

TEST(AccountsCoverageForms, TheMenuBarOpensTheImport) {
    shell::forms::FormRegistry registry;
    registerAccountsForms(registry);
    EXPECT_TRUE(registry.has("frm_pasacoberturas"));
}

}  // namespace
}  // namespace korvex::accounts::forms
