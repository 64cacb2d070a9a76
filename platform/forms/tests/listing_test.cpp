/*
 * Drives a complete listing form against real files in a temporary folder. A click on the run
 * button takes the form's inputs into the public variables, calls the declaration's select
 * function, writes the rows to the work table and then previews the report or shows the no-data
 * message. The fixture supplies the sales table, the scripted dialogs, the title lines and an
 * error handler that collects failures. Tests alter the declaration or the services before they
 * build the form, then check the work table, the recorded dialogs and the collected errors.
 */
#include "platform/forms/listing_form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include "platform/forms/boxes.h"
#include "platform/forms/date_controls.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/korvex_bar.h"
#include "platform/forms/scripted_interaction.h"
#include "platform/report/renderer.h"
#include "platform/report/tests/sales_table.h"
#include "tests/support/temp_dir.h"

namespace korvex::forms {
namespace {

using report::Value;
using ::testing::HasSubstr;

// Title lines as the code table stores them, counted.
class FixedTitles : public TitleLineSource {
  public:
    // The count lets a test tell a run that read the titles from one that stopped earlier, such as
    // a run without rows.
    TitleLines read() override {
        ++reads;
        return lines;
    }
    TitleLines lines{"FARMACIA CENTRAL", "AV. SIEMPRE VIVA 123", "CUIT 30-12345678-9"};
    int reads = 0;
};

// The sample listing: sales by laboratory for a code range, read from the
// table VENTAS into the work table ventlab, previewed with ventas_lab.
class SampleListing : public ::testing::Test {
  protected:
    void SetUp() override {
        // 30 sales for the first laboratory and 16 for the second, hence the 46 rows expected
        // throughout.
        fixture = report::testing::makeSales(30, 16);
        // The folder must exist before the sales table is written into it.
        std::filesystem::create_directories(root / "c" / "korvex" / "data");
        report::testing::writeSalesTable(root / "c" / "korvex" / "data" / "VENTAS.DBF",
                                         fixture.sales);
        // Errors raised inside a click end up here, not in the test body, so tests must look at
        // errors after each run. The handler captures this fixture, which is why TearDown has to
        // put the previous one back.
        beforeHandler = setErrorHandler([this](const std::string& where, const std::exception& e) {
            errors.push_back(where + ": " + e.what());
        });
        // The services point at members of the fixture, so a test can replace the contents of ui
        // or titles between runs and the form sees the change.
        services.ui = &ui;
        services.vars = &vars;
        services.titles = &titles;
        services.paths = &paths;
        services.reportFolders = {KORVEX_REPORT_FIXTURES};
    }
    void TearDown() override { setErrorHandler(beforeHandler); }

    ListingDeclaration declaration() {
        ListingDeclaration d;
        d.form = "frm_ventlab";
        d.caption = QStringLiteral("Ventas por Laboratorio");
        d.dateRange = true;
        // The presets span the whole seven-digit range, so a run with untouched inputs selects
        // every sale.
        d.inputs = {{"cld", QStringLiteral("Desde"), 7, QStringLiteral("0000000"), true, {}},
                    {"clh", QStringLiteral("Hasta"), 7, QStringLiteral("9999999"), true, {}}};
        d.select = [this](PublicVariables& v) {
            table::Table ventas =
                table::Table::open(paths.mapFile("\\korvex\\data\\ventas", ".dbf"));
            // The limits come from the public variables, not from the form, so the selection sees
            // only what the run has stored there.
            const std::string from = v.text("cld"), to = v.text("clh");
            table::Result rows = table::orderBy(
                table::selectFrom(ventas,
                                  [&](const table::Record& r) {
                                      // Codes are compared as text, which agrees with numeric
                                      // order because they are zero-padded to one width. Trailing
                                      // blanks must go first: a padded \"0001040 \" would sort
                                      // after the limit \"0001040\" and drop out.
                                      std::string code(table::trimRight(r.raw("STOCOD")));
                                      return code >= from && code <= to;
                                  }),
                {table::SortKey::column("STOLAB"), table::SortKey::column("STOCOD")});
            v.setText("XX", "VENTAS POR LABORATORIO");
            ListingSelection s(std::move(rows));
            table::Result cajas({{"CAJNRO", table::FieldType::Character, 2, 0},
                                 {"CAJIMP", table::FieldType::Numeric, 12, 2}});
            // The number is given in cents with two decimals: 1005 is 10.05, and -200 below is
            // -2.00.
            cajas.addRow({table::Value::text("1"), table::Value::number(table::Decimal(1005, 2))});
            cajas.addRow({table::Value::text("2"), table::Value::number(table::Decimal(-200, 2))});
            // A second dataset that the layout reads next to the main rows; its two rows raise the
            // printed detail lines from 46 to 48.
            s.beside.emplace("cajas", std::move(cajas));
            return s;
        };
        // Given without an extension; the run creates ventlab.dbf below the mapped root, where
        // workTable() looks for it.
        d.workTable = "\\korvex\\data\\ventlab";
        d.layout = "\\korvex\\reports\\ventas_lab";
        // These are handed to the layout by name: XX is set by the selection above, fed and feh by
        // the form's date range.
        d.variables = {"XX", "fed", "feh"};
        return d;
    }

    // Needs a form with the standard bar; where the declaration brings its own buttons, bar() is
    // null and the test clicks runButton() instead.
    void run(ListingForm& form) { QTest::mouseClick(form.bar()->Command2(), Qt::LeftButton); }

    std::filesystem::path workTable() const {
        return root / "c" / "korvex" / "data" / "ventlab.dbf";
    }
    // Opens the file afresh on each call and closes it on return, so the count is what the last
    // run left on disk and no handle blocks the next run.
    std::uint32_t workRows() {
        table::Table t = table::Table::open(workTable());
        return t.recCount();
    }

    // The order of these members matters: root is initialised from dir, and paths from root.
    korvex::testing::TempDir dir;
    std::filesystem::path root = dir.path();
    os::PathMapper paths{root};
    report::testing::SalesFixture fixture;
    ScriptedInteraction ui;
    PublicVariables vars;
    FixedTitles titles;
    ListingServices services;
    ErrorHandler beforeHandler;
    std::vector<std::string> errors;
};

std::string pdfText(const QString& pdf) {
    QProcess p;
    // The final \"-\" sends the text to standard output, and -layout keeps the columns in place.
    // If the program cannot start, the result is an empty string, so the caller looks for it
    // first.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return p.readAllStandardOutput().toStdString();
}

// Collects lines page by page, in print order. A header repeated on a later page is counted again.
std::vector<std::string> linesOf(const report::Document& doc, report::LineKind kind) {
    std::vector<std::string> out;
    for (const auto& page : doc.pages) {
        for (const auto& l : page.lines) {
            if (l.kind == kind)
                out.push_back(l.text);
        }
    }
    return out;
}

TEST_F(SampleListing, WritesItsWorkTableAndPreviewsTheTitlesAndTotals) {
    ListingForm form(declaration(), services);
    form.show();
    form.dates()->Text1()->setDate(report::Date{"20240301"});
    form.dates()->Text2()->setDate(report::Date{"20240331"});
    run(form);
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(form.lastRun().has_value());
    EXPECT_EQ(form.lastRun()->count, 46u);
    EXPECT_EQ(form.lastRun()->workTable, workTable());

    // The work table opens as any table: every selected row, none deleted,
    // amounts to the cent.
    {
        table::Table t = table::Table::open(workTable());
        ASSERT_EQ(t.recCount(), 46u);
        table::Decimal sum;
        int bago = 0;
        t.scan([&](std::uint32_t, const table::Record& r) {
            // Decimal addition is exact, so the total can be compared to the cent with the
            // fixture's integer sums.
            sum += r.getDecimal("STOIMP");
            bago += table::textEquals(r.raw("STOLAB"), "BAGO");
            // Returning true keeps the scan going; both totals below need every row.
            return true;
        });
        EXPECT_EQ(sum, table::Decimal(fixture.centsLab1 + fixture.centsLab2, 2));
        EXPECT_EQ(bago, 30);
        EXPECT_EQ(t.fields()[4].def.decimals, 2);
    }

    EXPECT_EQ(vars.fed().yyyymmdd, "20240301");
    EXPECT_EQ(vars.feh().yyyymmdd, "20240331");
    EXPECT_EQ(vars.rn1(), "FARMACIA CENTRAL");
    EXPECT_EQ(titles.reads, 1);
    auto previews = ui.shown(Shown::Kind::Preview);
    ASSERT_EQ(previews.size(), 1u);
    const report::Document& doc = previews[0].document;
    ASSERT_EQ(doc.pages.size(), 3u);
    for (std::size_t i = 0; i < doc.pages.size(); ++i) {
        // No page may exceed 30 lines, repeated headings included.
        EXPECT_LE(doc.pages[i].lines.size(), 30u);
        EXPECT_THAT(doc.pages[i].lines[0].text,
                    HasSubstr("Hoja " + std::to_string(i + 1) + " de 3"));
    }
    // BAGO goes on to page 2: its header is repeated under the headings.
    ASSERT_GE(doc.pages[1].lines.size(), 8u);
    EXPECT_EQ(doc.pages[1].lines[7].kind, report::LineKind::GroupHeader);
    EXPECT_EQ(doc.pages[1].lines[7].text, "Laboratorio: BAGO");
    EXPECT_EQ(linesOf(doc, report::LineKind::Detail).size(), 48u);  // 46 sales, 2 cash rows
    auto footers = linesOf(doc, report::LineKind::GroupFooter);
    // Two subtotals for two laboratories: BAGO runs over a page break, yet its footer is printed
    // once.
    ASSERT_EQ(footers.size(), 2u);
    EXPECT_THAT(footers[0], HasSubstr("Subtotal BAGO"));
    EXPECT_THAT(footers[0], HasSubstr(report::testing::cents(fixture.centsLab1)));
    EXPECT_THAT(footers[1], HasSubstr("Subtotal ROEMMERS"));
    EXPECT_THAT(footers[1], HasSubstr(report::testing::cents(fixture.centsLab2)));
    EXPECT_TRUE(form.isVisible());  // stays open for another run

    korvex::testing::TempDir out;
    QString pdf = QString::fromStdString((out / "ventlab.pdf").string());
    QString error;
    ASSERT_TRUE(report::Renderer::writePdf(doc, pdf, &error)) << error.toStdString();
    // Everything up to the written PDF has been checked by now; only the comparison of its text
    // depends on the external tool.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    std::string text = pdfText(pdf);
    EXPECT_THAT(text, HasSubstr("FARMACIA CENTRAL"));
    EXPECT_THAT(text, HasSubstr("AV. SIEMPRE VIVA 123"));
    EXPECT_THAT(text, HasSubstr("CUIT 30-12345678-9"));
    EXPECT_THAT(text, HasSubstr("VENTAS POR LABORATORIO"));
    // The dates set as 20240301 and 20240331 are printed day first.
    EXPECT_THAT(text, HasSubstr("Periodo: 01/03/2024 al 31/03/2024"));
    EXPECT_THAT(text, HasSubstr(report::testing::cents(fixture.centsLab1)));
    EXPECT_THAT(text, HasSubstr(report::testing::cents(fixture.centsLab2)));
    EXPECT_THAT(text, HasSubstr("TOTAL GENERAL (46 renglones)"));
    EXPECT_THAT(text, HasSubstr(report::testing::cents(fixture.centsLab1 + fixture.centsLab2)));
}

TEST_F(SampleListing, TheInputsReachTheSelectionThroughTheirVariables) {
    ListingForm form(declaration(), services);
    // Checked before any show or run: building the form is enough to declare the variable.
    EXPECT_EQ(vars.text("cld"), "0000000");  // declared with the preset on opening
    form.input("cld")->setText("0001040");
    run(form);
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(vars.text("cld"), "0001040");
    // Only the lower limit was raised, from 0000000 to 0001040; the upper one is still 9999999,
    // which leaves 6 of the 46 sales.
    EXPECT_EQ(workRows(), 6u);
}

TEST_F(SampleListing, NoRowsShowTheNoResultMessageAndPreviewNothing) {
    ListingForm form(declaration(), services);
    run(form);
    ASSERT_EQ(workRows(), 46u);
    // Assigning a fresh object empties the record of dialogs while services.ui keeps pointing at
    // the same address.
    ui = ScriptedInteraction();
    titles.reads = 0;
    // The range 9999990 to 9999999 lies above every code in the sample, so nothing is selected.
    form.input("cld")->setText("9999990");
    run(form);
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(workRows(), 0u);  // the work table of the run before is replaced all the same
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown()[0].kind, Shown::Kind::Message);
    EXPECT_EQ(ui.shown()[0].title, "MENSAJES DEL SISTEMA");
    EXPECT_EQ(ui.shown()[0].text, "NO EXISTEN DATOS PARA LISTAR");
    EXPECT_EQ(ui.shown()[0].buttons, Buttons::Ok);
    // The titles are not even read when there is nothing to print.
    EXPECT_EQ(titles.reads, 0);
    ASSERT_TRUE(form.lastRun().has_value());
    EXPECT_FALSE(form.lastRun()->previewed);
}

TEST_F(SampleListing, AListingThatPreviewsItsEmptyResultShowsOnePage) {
    ListingDeclaration d = declaration();
    // With this policy an empty selection goes to the preview instead of the message, and
    // closesAfterRun then applies to it as to any other run.
    d.empty = EmptyPolicy::PreviewEmpty;
    d.closesAfterRun = true;
    ListingForm form(d, services);
    form.show();
    form.input("cld")->setText("9999990");
    run(form);
    ASSERT_TRUE(errors.empty()) << errors.front();
    auto previews = ui.shown(Shown::Kind::Preview);
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0].document.pages.size(), 1u);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(SampleListing, OwnButtonsAFurtherWorkTableAndClosingAfterAnEmptyRun) {
    ListingDeclaration d = declaration();
    d.buttons = ListingButtons{};
    d.emptyIcon = Icon::Information;
    d.closesAfterEmptyRun = true;
    // The original function is copied out first and captured by value. A lambda that called
    // d.select itself would call its own replacement without end.
    auto select = d.select;
    d.select = [select](PublicVariables& v) {
        ListingSelection s = select(v);
        // A copy goes to the further work table because s.rows is still needed for the main one
        // and the report.
        table::Result copy = s.rows;
        s.workTables.emplace_back("\\korvex\\data\\ventlab1", std::move(copy));
        return s;
    };
    ListingForm form(d, services);
    form.show();
    EXPECT_EQ(form.bar(), nullptr);
    EXPECT_EQ(form.runButton()->text(), "Proceso");
    EXPECT_EQ(form.printerButton()->text(), "Conf.Impreso");
    EXPECT_EQ(form.closeButton()->text(), "Cerrar");
    // The printer dialog needs a queued reply, like any question, before the button is clicked.
    ui.printerDialog(false);
    QTest::mouseClick(form.printerButton(), Qt::LeftButton);
    EXPECT_EQ(ui.shown(Shown::Kind::Printer).size(), 1u);

    QTest::mouseClick(form.runButton(), Qt::LeftButton);
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(form.lastRun() && form.lastRun()->previewed);
    ASSERT_EQ(form.lastRun()->workTables.size(), 1u);
    // The second file holds the same 46 rows as the main work table.
    EXPECT_EQ(table::Table::open(form.lastRun()->workTables[0]).recCount(), 46u);
    EXPECT_TRUE(form.isVisible());  // a run with rows leaves it open

    form.input("cld")->setText("9999990");
    QTest::mouseClick(form.runButton(), Qt::LeftButton);
    // An empty run rewrites the further work table too, so no rows of the run before survive in
    // it.
    EXPECT_EQ(table::Table::open(form.lastRun()->workTables[0]).recCount(), 0u);
    // Only the last entry counts here: the printer dialog and the first run's preview are recorded
    // before it.
    EXPECT_EQ(ui.shown().back().kind, Shown::Kind::Message);
    EXPECT_EQ(ui.shown().back().icon, Icon::Information);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(SampleListing, ALayoutThatDoesNotFitItsRowsIsAnErrorNotABlankReport) {
    ListingDeclaration d = declaration();
    auto select = d.select;
    d.select = [select](PublicVariables& v) {
        ListingSelection s = select(v);
        s.beside.clear();  // the layout reads "cajas" beside the rows
        return s;
    };
    ListingForm form(d, services);
    run(form);
    ASSERT_EQ(errors.size(), 1u);
    // The error is reported under form and control name, here the bar's run button.
    EXPECT_THAT(errors[0], HasSubstr("frm_ventlab.Command2"));
    EXPECT_THAT(errors[0], HasSubstr("dataset cajas is not handed"));
    EXPECT_TRUE(ui.shown(Shown::Kind::Preview).empty());
}

TEST_F(SampleListing, AMissingLayoutIsReported) {
    ListingDeclaration d = declaration();
    d.layout = "\\korvex\\reports\\inf_nada";
    ListingForm missing(d, services);
    run(missing);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("layout inf_nada not found"));
    EXPECT_TRUE(ui.shown(Shown::Kind::Preview).empty());
}

TEST_F(SampleListing, AWorkTableInExclusiveUseElsewhereEndsTheRunWithoutAPreview) {
    ListingForm form(declaration(), services);
    form.input("cld")->setText("0001040");
    run(form);
    ASSERT_EQ(workRows(), 6u);
    // Held open until the test ends. The 6 rows written above differ from the 46 the next run
    // would write, so an overwrite would show in the count.
    table::Table held = table::Table::open(workTable(), table::OpenMode::Exclusive);
    ui = ScriptedInteraction();
    form.input("cld")->setText("0000000");
    run(form);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("frm_ventlab.Command2"));
    // Neither the no-data message nor a preview appears; the failure is reported through the error
    // handler alone.
    EXPECT_TRUE(ui.shown().empty());
    EXPECT_EQ(held.recCount(), 6u);  // the holder's table is untouched
}

TEST_F(SampleListing, WithoutATitleLineSourceTheListingSaysSoInsteadOfPrintingBlankTitles) {
    services.titles = nullptr;  // the program-wide one, which nobody installed
    ListingForm form(declaration(), services);
    run(form);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("title lines rn1, rn2 and rn3 were not read"));
    EXPECT_TRUE(ui.shown(Shown::Kind::Preview).empty());

    // The shell installs its code-table reader program-wide.
    TitleLineSource* before = setTitleLineSource(&titles);
    ui = ScriptedInteraction();
    run(form);
    setTitleLineSource(before);
    // Still the single error of the first run: the second added none.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(titles.reads, 1);
    EXPECT_EQ(ui.shown(Shown::Kind::Preview).size(), 1u);
}

TEST_F(SampleListing, TheTitleLinesAreReadAgainOnEveryRunFromTheirStoredBytes) {
    ListingForm form(declaration(), services);
    run(form);
    titles.lines[0] =
        "FARMACIA ESPA\xD1"
        "A";  // Windows-1252, as the code table holds it
    run(form);
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(titles.reads, 2);
    EXPECT_EQ(vars.rn1(), "FARMACIA ESPAÑA");
    auto previews = ui.shown(Shown::Kind::Preview);
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_THAT(previews[1].document.pages[0].lines[0].text, HasSubstr("FARMACIA ESPAÑA"));
}

}  // namespace
}  // namespace korvex::forms
