// The error boundary of korvex: an action that throws leaves exactly one
// SYS_ERR row and the program goes on; a refused lock of the log prompts,
// Esc writes nothing and Enter tries again.
#include "shell/forms/error_log_handler.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "platform/forms/error_boundary.h"
#include "platform/table/errors.h"
#include "shell/core/error_log.h"
#include "shell/forms/frm_syserror.h"
#include "shell/forms/shell_site.h"
#include "shell/forms/tests/forms_fixture.h"

namespace korvex::shell::forms {
namespace {

using korvex::forms::Answer;
using korvex::forms::Buttons;
using korvex::forms::guarded;
using table::Table;

// Gives each test an empty SYS_ERR in c:\datos and a fixed time of 21:05 on 30 November 2025.
// `evening` must be declared before `useClock`, which refers to it.
class ErrorLogHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fx.site.create("c:\\datos\\sys_err", tables::sysErr());
        // The first folder holds no log, so each row that gets written also shows that the search
        // goes on to the next folder.
        installErrorLog([] { return std::vector<std::string>{"\\vacia", "c:\\datos"}; });
    }
    std::filesystem::path log() const { return fx.site.file("c:\\datos\\sys_err"); }
    // Opens the table anew for each count, so the number comes from the file and not from a handle
    // opened earlier.
    std::uint32_t rows() { return Table::open(log()).recCount(); }
    testing::FormsFixture fx;
    testing::FixedClock evening{os::DateTime{2025, 11, 30, 21, 5, 0}};
    testing::ScopedClock useClock{evening};
};

TEST_F(ErrorLogHandlerTest, ActionThatThrowsLeavesOneRowAndTheProgramGoesOn) {
    bool restOfAction = false;
    bool afterwards = false;
    long line = 0;
    guarded("frm_cli073.Command2", [&] {
        // The throw must stay on the very next line, because the row is expected to carry the line
        // where the error was made.
        line = __LINE__ + 1;
        throw ActionError(1705, "Acceso denegado a CLIENTE.DBF");
        // Never reached; the flag staying false shows that the rest of the action was given up.
        restOfAction = true;
    });
    afterwards = true;

    EXPECT_FALSE(restOfAction);
    EXPECT_TRUE(afterwards);
    Table t = Table::open(log());
    // Stops the test here if there is no row, since the reads below need a current record.
    ASSERT_EQ(t.recCount(), 1u);
    ASSERT_TRUE(t.first());
    EXPECT_EQ(t.getDate("ERR_FEC"), "20251130");
    EXPECT_EQ(t.getString("ERR_HOR"), "21:05:00");
    // Character fields are padded with blanks to their width, so they are trimmed before the
    // comparison.
    EXPECT_EQ(std::string(table::trimRight(t.getString("ERR_PRO"))), "frm_cli073.Command2");
    EXPECT_EQ(std::string(table::trimRight(t.getString("ERR_LIN"))), std::to_string(line));
    EXPECT_EQ(std::string(table::trimRight(t.getString("ERR_NRO"))), "1705");
    EXPECT_EQ(std::string(table::trimRight(t.getString("ERR_MES"))),
              "Acceso denegado a CLIENTE.DBF");
    // The operator learns that the action did not finish.
    auto told = testing::messages(fx.ui);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].text.contains(QStringLiteral("Acceso denegado a CLIENTE.DBF")));

    // The next action runs and logs on its own.
    guarded("frm_x.Command1", [] { throw std::runtime_error("otro"); });
    // A plain exception without an error number is logged too, as a second row after the first.
    EXPECT_EQ(rows(), 2u);
}

TEST_F(ErrorLogHandlerTest, RefusedLogLockWithEscWritesNothing) {
    // A second handle on the same file plays the other station: while it holds the lock, the
    // handler's own attempt is refused.
    Table other = Table::open(log());
    ASSERT_TRUE(other.lockFile());
    // Queued before the action runs, because the prompt comes up inside guarded().
    fx.ui.answer(Answer::Cancel);  // Esc at the waiting window
    guarded("frm_x.Command2", [] { throw std::runtime_error("falla"); });
    other.unlockFile();
    EXPECT_EQ(rows(), 0u);
    auto shown = testing::messages(fx.ui);
    // First the lock prompt, then the error message, which also says that nothing was recorded.
    ASSERT_EQ(shown.size(), 2u);
    // The length is passed along so that the conversion doesn't depend on a terminating zero.
    EXPECT_EQ(shown[0].text, QString::fromLatin1(kLogRetryPrompt.data(),
                                                 static_cast<qsizetype>(kLogRetryPrompt.size())));
    EXPECT_EQ(shown[0].buttons, Buttons::RetryCancel);
    EXPECT_EQ(shown[0].defaultAnswer, Answer::Retry);
    EXPECT_TRUE(shown[1].text.contains(QStringLiteral("No se registró")));
    // The single queued answer has been used up, so Esc was really taken from the script.
    EXPECT_TRUE(fx.ui.scriptDone());
}

// Enter at the waiting window while the other station still holds the log,
// then again once it let go.
class ReleasingInteraction : public korvex::forms::ScriptedInteraction {
  public:
    explicit ReleasingInteraction(Table& holder) : holder_(holder) {}
    Answer message(const korvex::forms::MessageBox& box) override {
        // The scripted answer is taken first, and the lock is let go before it is returned. The
        // attempt that follows the second prompt therefore finds the log free.
        Answer a = ScriptedInteraction::message(box);
        // Only boxes with Retry and Cancel are counted; the error message that follows must not
        // change the number.
        if (box.buttons == Buttons::RetryCancel && ++prompts == 2)
            holder_.unlockFile();
        return a;
    }
    int prompts = 0;

  private:
    Table& holder_;
};

TEST_F(ErrorLogHandlerTest, RefusedLogLockWithEnterTriesAgain) {
    Table other = Table::open(log());
    ASSERT_TRUE(other.lockFile());
    ReleasingInteraction ui(other);
    // Replaces the fixture's interaction for the rest of this test, so the prompts reach `ui` and
    // not `fx.ui`.
    korvex::forms::ScopedInteraction use(ui);
    // Two refusals need two answers; the third attempt writes the row.
    ui.answer(Answer::Retry).answer(Answer::Retry);
    guarded("frm_x.Command2", [] { throw std::runtime_error("falla"); });
    EXPECT_EQ(ui.prompts, 2);
    EXPECT_EQ(rows(), 1u);
}

TEST_F(ErrorLogHandlerTest, LogThatCannotBeFoundIsToldWithTheError) {
    // Removed after the handler was installed, so the log is found missing only when the error is
    // to be recorded.
    std::filesystem::remove(log());
    bool afterwards = false;
    guarded("frm_x.Command2", [] { throw std::runtime_error("falla original"); });
    afterwards = true;
    EXPECT_TRUE(afterwards);
    auto told = testing::messages(fx.ui);
    // The original error and the failure to log it share one message, so the second doesn't hide
    // the first.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].text.contains(QStringLiteral("falla original")));
    EXPECT_TRUE(told[0].text.contains(QStringLiteral("No se pudo registrar en SYS_ERR")));
}

// The hook and the viewer look for SYS_ERR in one order (the default folder,
// the search path, the legacy data folder) and so reach the same file.
TEST(ErrorLogFolders, TheHookRecordsWhereTheViewerLooksWithProcedureAndLine) {
    // In the last case the default folder, c:\datos, has no log. The row must then go to the
    // search path's \korvex\data before the legacy folder is considered.
    struct Case {
        const char* name;
        std::vector<std::string> logs;  // where the site keeps a SYS_ERR
        std::string written;            // the one the row goes to
    } cases[] = {
        {"only in the legacy data folder", {"\\oldsys\\prg\\dbf"}, "\\oldsys\\prg\\dbf"},
        {"in the default folder and the legacy one",
         {"c:\\datos", "\\oldsys\\prg\\dbf"},
         "c:\\datos"},
        {"on the search path and in the legacy folder",
         {"\\korvex\\data", "\\oldsys\\prg\\dbf"},
         "\\korvex\\data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so that logs made for one case can't be found by the next.
        testing::FormsFixture fx;
        for (const std::string& folder : c.logs)
            fx.site.create(folder + "\\sys_err", tables::sysErr());
        Site site;
        site.camino = "c:\\datos";
        setStartupSite(site);
        // The folders are asked for when the function is called, so they come from the start-up
        // site in force at that moment.
        installErrorLog([] { return startupSite().errorLogFolders(); });

        long line = 0;
        guarded("frm_tablas.Command2", [&] {
            line = __LINE__ + 1;
            throw ActionError(2, "TABLA.DBF: registro en uso");
        });

        for (const std::string& folder : c.logs) {
            Table t = Table::open(fx.site.file(folder + "\\sys_err"));
            // Looks at every log of the case, not just the expected one, so a row written to the
            // wrong folder or to two folders fails the test.
            ASSERT_EQ(t.recCount(), folder == c.written ? 1u : 0u) << folder;
        }
        Table t = Table::open(fx.site.file(c.written + "\\sys_err"));
        ASSERT_TRUE(t.first());
        EXPECT_EQ(std::string(table::trimRight(t.getString("ERR_PRO"))), "frm_tablas.Command2");
        EXPECT_EQ(std::string(table::trimRight(t.getString("ERR_LIN"))), std::to_string(line));
        // Shows that the action really ran; otherwise a stored 0 would match the untouched
        // variable.
        EXPECT_NE(line, 0);
        EXPECT_EQ(std::string(table::trimRight(t.getString("ERR_NRO"))), "2");

        // The viewer opens that same log and shows the row.
        auto* viewer = dynamic_cast<frm_syserror*>(openSysErrorViewer(nullptr));
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->grid()->model()->rowCount(), 1);
        // The viewer was opened without a parent, so the test has to delete it.
        delete viewer;
        // The start-up site is shared by the whole process and is reset so that later tests don't
        // see this folder.
        setStartupSite(Site{});
    }
}

// The failures a site meets every day reach the operator in Spanish, while
// the log keeps the engine's own words for whoever reads SYS_ERR.
TEST_F(ErrorLogHandlerTest, FailuresAreShownInSpanish) {
    fx.site.create("c:\\datos\\movim",
                   table::TableDef{"MOVIM", {{"MOVCOD", table::FieldType::Character, 4}}, {}});
    const std::filesystem::path movim = fx.site.file("c:\\datos\\movim");
    {
        Table t = Table::open(movim);
        // The table needs a record, so that there is content to cut off.
        t.append(t.blankRecord());
    }
    // The header still announces one record, but the file is now 3 bytes too short to hold it.
    std::filesystem::resize_file(movim, std::filesystem::file_size(movim) - 3);
    fx.site.create("c:\\datos\\precio",
                   table::TableDef{"PRECIO", {{"PRECIO", table::FieldType::Numeric, 7, 2}}, {}});
    const std::filesystem::path precio = fx.site.file("c:\\datos\\precio");

    struct Case {
        const char* name;
        std::function<void()> fails;
        QString expected;
    } cases[] = {
        {"missing table", [&] { Table::open(movim.parent_path() / "DIARIO.DBF"); },
         QStringLiteral("NO SE ENCUENTRA LA TABLA DIARIO")},
        {"damaged table", [&] { Table::open(movim); },
         QStringLiteral("LA TABLA MOVIM (movim.dbf) ESTA DAÑADA: EL ARCHIVO ES MAS CORTO")},
        {"read-only folder",
         [&] {
             // errno is set by hand right before the exception is built from it, so the test needs
             // no folder that is really write-protected.
             errno = EACCES;
             throw table::systemError((movim.parent_path() / "STOCK.DBF").string());
         },
         QStringLiteral("SIN PERMISO PARA ESCRIBIR")},
        {"value too wide",
         [&] {
             table::Record r = Table::open(precio).blankRecord();
             // 1234567 units at scale 2 are 12345.67, which takes 8 characters in a field 7 wide.
             r.setDecimal("PRECIO", table::Decimal(1234567, 2));
         },
         QStringLiteral("EL VALOR 12345.67 NO CABE EN EL CAMPO PRECIO")},
    };
    // Pieces of the engine's English wording. The comparison respects case, so Spanish text in
    // capitals doesn't match by accident.
    const QStringList english = {"no such", "none of",    "shorter", "damaged", "denied",
                                 "cannot",  "does not",   "the ",    "index",   "table",
                                 "file",    "Permission", "fit"};
    // The interaction keeps the messages of all cases, so each case must add exactly one to the
    // count before it.
    std::size_t before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        guarded("frm_x.Command1", c.fails);
        auto told = testing::messages(fx.ui);
        ASSERT_EQ(told.size(), before + 1);
        before = told.size();
        const QString text = told.back().text;
        EXPECT_TRUE(text.contains(c.expected)) << text.toStdString();
        for (const QString& word : english)
            EXPECT_FALSE(text.contains(word)) << text.toStdString();
    }
    // SYS_ERR keeps the technical text.
    Table t = Table::open(log());
    // The first row belongs to the first case, the missing table.
    ASSERT_TRUE(t.first());
    EXPECT_NE(t.getString("ERR_MES").find("no such table"), std::string::npos);
}

// With the log itself nowhere, the reason is Spanish too.
TEST_F(ErrorLogHandlerTest, MissingLogIsToldInSpanish) {
    // Replaces the folders given in SetUp. The log in c:\datos still exists but is no longer among
    // the folders searched.
    installErrorLog([] { return std::vector<std::string>{"\\vacia"}; });
    guarded("frm_x.Command1", [] { throw std::runtime_error("falla"); });
    auto told = testing::messages(fx.ui);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(
        told[0].text.contains(QStringLiteral("NO SE ENCUENTRA LA TABLA SYS_ERR EN NINGUNA")))
        << told[0].text.toStdString();
    EXPECT_FALSE(told[0].text.contains(QStringLiteral("none of")));
}

}  // namespace
}  // namespace korvex::shell::forms
