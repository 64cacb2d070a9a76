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
#include "platform/report/tests/sales_fixture.h"
#include "tests/support/temp_dir.h"

namespace korvex::forms {
namespace {

using report::Value;
using ::testing::HasSubstr;

// The sample listing: sales by laboratory for a code range, into the work
// table ventlab, previewed with ventas_lab.
class SampleListing : public ::testing::Test {
  protected:
    void SetUp() override {
        fixture = report::testing::makeSales(30, 16);
        beforeHandler = setErrorHandler([this](const std::string& where, const std::exception& e) {
            errors.push_back(where + ": " + e.what());
        });
        services.ui = &ui;
        services.vars = &vars;
        services.titleLines = [this] {
            ++titleReads;
            return std::array<std::string, 3>{"FARMACIA CENTRAL", "AV. SIEMPRE VIVA 123",
                                              "CUIT 30-12345678-9"};
        };
        services.writeWorkTable = [this](const std::string& name, const report::Dataset& rows) {
            workTable = name;
            workRows = rows.rowCount();
        };
        services.reportFolders = {KORVEX_REPORT_FIXTURES};
    }
    void TearDown() override { setErrorHandler(beforeHandler); }

    ListingDeclaration declaration() {
        ListingDeclaration d;
        d.form = "frm_ventlab";
        d.caption = QStringLiteral("Ventas por Laboratorio");
        d.dateRange = true;
        d.inputs = {{"cld", QStringLiteral("Desde"), 7, QStringLiteral("0000000"), true, {}},
                    {"clh", QStringLiteral("Hasta"), 7, QStringLiteral("9999999"), true, {}}};
        d.select = [this](PublicVariables& v) {
            auto rows = std::make_unique<report::MemoryDataset>(fixture.sales.columns());
            std::string from = v.text("cld"), to = v.text("clh");
            for (std::size_t r = 0; r < fixture.sales.rowCount(); ++r) {
                std::string code = fixture.sales.value(r, 0).asText();
                if (code >= from && code <= to) {
                    std::vector<Value> row;
                    for (std::size_t c = 0; c < fixture.sales.columns().size(); ++c) {
                        row.push_back(fixture.sales.value(r, c));
                    }
                    rows->addRow(std::move(row));
                }
            }
            v.setText("XX", "VENTAS POR LABORATORIO");
            ListingSelection s;
            s.rows = std::move(rows);
            s.beside["cajas"] = std::make_unique<report::MemoryDataset>(fixture.cajas);
            return s;
        };
        d.workTable = "\\korvex\\data\\ventlab";
        d.layout = "\\korvex\\reports\\ventas_lab";
        d.variables = {"XX", "fed", "feh"};
        return d;
    }

    void run(ListingForm& form) { QTest::mouseClick(form.bar()->Command2(), Qt::LeftButton); }

    report::testing::SalesFixture fixture;
    ScriptedInteraction ui;
    PublicVariables vars;
    ListingServices services;
    ErrorHandler beforeHandler;
    std::vector<std::string> errors;
    int titleReads = 0;
    std::string workTable;
    std::size_t workRows = 0;
};

std::string pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return p.readAllStandardOutput().toStdString();
}

TEST_F(SampleListing, WritesItsWorkTableAndPreviewsTheTitlesAndTotals) {
    ListingForm form(declaration(), services);
    form.show();
    form.dates()->Text1()->setDate(report::Date{"20240301"});
    form.dates()->Text2()->setDate(report::Date{"20240331"});
    run(form);
    ASSERT_TRUE(errors.empty()) << errors.front();

    EXPECT_EQ(workTable, "\\korvex\\data\\ventlab");
    EXPECT_EQ(workRows, 46u);
    EXPECT_EQ(vars.fed().yyyymmdd, "20240301");
    EXPECT_EQ(vars.feh().yyyymmdd, "20240331");
    EXPECT_EQ(vars.rn1(), "FARMACIA CENTRAL");
    EXPECT_EQ(titleReads, 1);
    auto previews = ui.shown(Shown::Kind::Preview);
    ASSERT_EQ(previews.size(), 1u);
    const report::Document& doc = previews[0].document;
    EXPECT_EQ(doc.pages.size(), 3u);
    EXPECT_TRUE(form.isVisible());  // stays open for another run

    korvex::testing::TempDir dir;
    QString pdf = QString::fromStdString((dir / "ventlab.pdf").string());
    QString error;
    ASSERT_TRUE(report::Renderer::writePdf(doc, pdf, &error)) << error.toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    std::string text = pdfText(pdf);
    EXPECT_THAT(text, HasSubstr("FARMACIA CENTRAL"));
    EXPECT_THAT(text, HasSubstr("AV. SIEMPRE VIVA 123"));
    EXPECT_THAT(text, HasSubstr("CUIT 30-12345678-9"));
    EXPECT_THAT(text, HasSubstr("VENTAS POR LABORATORIO"));
    EXPECT_THAT(text, HasSubstr("Periodo: 01/03/2024 al 31/03/2024"));
    EXPECT_THAT(text, HasSubstr(report::testing::cents(fixture.centsLab1)));
    EXPECT_THAT(text, HasSubstr(report::testing::cents(fixture.centsLab2)));
    EXPECT_THAT(text, HasSubstr("TOTAL GENERAL (46 renglones)"));
    EXPECT_THAT(text, HasSubstr(report::testing::cents(fixture.centsLab1 + fixture.centsLab2)));
}

TEST_F(SampleListing, TheInputsReachTheSelectionThroughTheirVariables) {
    ListingForm form(declaration(), services);
    EXPECT_EQ(vars.text("cld"), "0000000");  // declared with the preset on opening
    form.input("cld")->setText("0001040");
    run(form);
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(vars.text("cld"), "0001040");
    EXPECT_EQ(workRows, 6u);
}

TEST_F(SampleListing, NoRowsShowTheNoResultMessageAndPreviewNothing) {
    ListingForm form(declaration(), services);
    form.input("cld")->setText("9999990");
    run(form);
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(workRows, 0u);  // the work table is replaced all the same
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown()[0].kind, Shown::Kind::Message);
    EXPECT_EQ(ui.shown()[0].title, "MENSAJES DEL SISTEMA");
    EXPECT_EQ(ui.shown()[0].text, "NO EXISTEN DATOS PARA LISTAR");
    EXPECT_EQ(ui.shown()[0].buttons, Buttons::Ok);
    EXPECT_EQ(titleReads, 0);
    ASSERT_TRUE(form.lastRun().has_value());
    EXPECT_FALSE(form.lastRun()->previewed);
}

TEST_F(SampleListing, AListingThatPreviewsItsEmptyResultShowsOnePage) {
    ListingDeclaration d = declaration();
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
    EXPECT_THAT(errors[0], HasSubstr("frm_ventlab.Command2"));
    EXPECT_THAT(errors[0], HasSubstr("dataset cajas is not handed"));
    EXPECT_TRUE(ui.shown(Shown::Kind::Preview).empty());
}

TEST_F(SampleListing, AMissingLayoutOrWorkTableWriterIsReported) {
    ListingDeclaration d = declaration();
    d.layout = "\\korvex\\reports\\inf_nada";
    ListingForm missing(d, services);
    run(missing);
    services.writeWorkTable = nullptr;
    ListingForm noWriter(declaration(), services);
    run(noWriter);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_THAT(errors[0], HasSubstr("layout inf_nada not found"));
    EXPECT_THAT(errors[1], HasSubstr("no work table writer"));
    EXPECT_TRUE(ui.shown(Shown::Kind::Preview).empty());
}

}  // namespace
}  // namespace korvex::forms
