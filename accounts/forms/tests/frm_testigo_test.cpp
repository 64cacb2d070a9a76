// The audit tape run as the operator runs it: its presets, the two work
// tables, the whole page and the PDF with the fixture's totals, a run with
// no voucher after one with many, and a missing table.
#include "accounts/forms/frm_testigo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>

#include "accounts/core/tests/testigo_fixture.h"
#include "accounts/forms/register_forms.h"
#include "accounts/forms/tests/listing_site.h"
#include "accounts/forms/tests/pdf_text.h"
#include "platform/forms/boxes.h"
#include "platform/forms/error_boundary.h"
#include "platform/report/renderer.h"
#include "shell/core/tests/site_fixture.h"
#include "tests/support/golden.h"

namespace korvex::accounts::forms {
namespace {

using korvex::forms::ListingForm;
using korvex::forms::Shown;
using testing::ListingSite;

class AuditTapeForm : public ::testing::Test {
  protected:
    void SetUp() override {
        accounts::testing::writeTapeFixture(site.file(ListingSite::legacy("DIARIO")).parent_path());
        site.vars.setText("camino", "\\otra\\carpeta\\");
        beforeHandler = korvex::forms::setErrorHandler(
            [this](const std::string& where, const std::exception& e) {
                errors.push_back(where + ": " + e.what());
            });
    }
    void TearDown() override { korvex::forms::setErrorHandler(beforeHandler); }

    std::unique_ptr<ListingForm> form() {
        return std::unique_ptr<ListingForm>(
            static_cast<ListingForm*>(open_frm_testigo(site.services, &site.paths)));
    }
    static korvex::forms::DateBox* date(ListingForm& f) {
        return f.findChild<korvex::forms::DateBox*>(QStringLiteral("fechacaja"));
    }
    static QComboBox* point(ListingForm& f) {
        return f.findChild<QComboBox*>(QStringLiteral("ptovta"));
    }
    static void cashOf26(ListingForm& f) { date(f)->setDate(report::Date{"20261226"}); }
    std::uint32_t rows(const char* table) { return site.workRows(table); }

    shell::testing::FixedClock today{{2026, 12, 27, 9, 0, 0}};
    shell::testing::ScopedClock useClock{today};
    ListingSite site;
    korvex::forms::ErrorHandler beforeHandler;
    std::vector<std::string> errors;
};

TEST_F(AuditTapeForm, OpensOnTodayCashOneFiscalAndNoPoint) {
    auto f = form();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Testigo de Ticket/Facturas"));
    EXPECT_FALSE(f->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(date(*f)->date().yyyymmdd, "20261227");
    EXPECT_EQ(f->input("tur")->text(), QStringLiteral("01"));
    EXPECT_EQ(f->choice("tipocpbt")->currentText(), QStringLiteral("FISCAL"));
    EXPECT_EQ(point(*f)->currentIndex(), -1);
    EXPECT_EQ(point(*f)->count(), 9);
    EXPECT_TRUE(f->bar()->Command2()->isEnabled());
}

// Point 1 of the cash "01" of 26/12: the credit note's line, then the sale
// with two insurer rows and a card row: 3 lines x 2 insurers = 6 rows, the
// two identical lines both kept. TTESTIGO holds what TESTIGO does here.
// No price sum is printed: summing the repeated rows' unit prices would give
// 27.50 for a sale whose amounts are those of its voucher.
TEST_F(AuditTapeForm, APointOfTheCashPreviewedWithEachVouchersAmounts) {
    auto f = form();
    cashOf26(*f);
    point(*f)->setCurrentIndex(0);
    ListingSite::run(*f);
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(f->lastRun() && f->lastRun()->previewed);
    EXPECT_EQ(rows("ttestigo"), 7u);
    EXPECT_EQ(rows("testigo"), 7u);
    EXPECT_EQ(site.vars.fed().yyyymmdd, "20261226");
    EXPECT_EQ(site.vars.text("tur"), "01");
    EXPECT_EQ(site.vars.camino(), "\\otra\\carpeta\\");
    const report::Document& doc = f->lastRun()->document;
    korvex::testing::expectGolden(korvex::testing::pageDump(doc), "testigo",
                                  KORVEX_TEST_SOURCE_DIR);

    korvex::testing::TempDir out;
    const QString pdf = QString::fromStdString((out / "testigo.pdf").string());
    QString error;
    ASSERT_TRUE(report::Renderer::writePdf(doc, pdf, &error)) << error.toStdString();
    const std::string text = testing::pdfText(pdf);
    EXPECT_THAT(text, ::testing::HasSubstr("CINTA TESTIGO"));
    EXPECT_TRUE(testing::linesWith(text, "TOTAL").empty());
    // Each voucher's amounts once, and nothing summed beside them.
    EXPECT_EQ(testing::linesWith(text, "Efvo"), (std::vector<std::string>{
                                                    "Efvo -1.25 CC 0.00 OS 0.00 Tarj 0.00 Dto 0.00",
                                                    "Efvo 12.50 CC 0.00 OS 7.00 Tarj 3.25 Dto 1.10",
                                                }));
}

// No point: the run's tape holds every fiscal voucher of the cash (9 rows),
// the report's only those of point digit value 0: the cancelled pre-sale.
TEST_F(AuditTapeForm, NoPointChosenKeepsPointZeroForTheReport) {
    auto f = form();
    cashOf26(*f);
    ListingSite::run(*f);
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(rows("ttestigo"), 9u);
    EXPECT_EQ(rows("testigo"), 1u);
    EXPECT_EQ(f->lastRun()->count, 1u);
}

TEST_F(AuditTapeForm, ARunWithoutVouchersAfterOneWithManyLeavesBothEmpty) {
    auto f = form();
    cashOf26(*f);
    f->choice("tipocpbt")->setCurrentIndex(1);  // TODO
    ListingSite::run(*f);
    ASSERT_EQ(rows("ttestigo"), 10u);
    f->input("tur")->setText(QStringLiteral("09"));
    ListingSite::run(*f);
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(rows("ttestigo"), 0u);
    EXPECT_EQ(rows("testigo"), 0u);
    // The empty tape is previewed, without a message.
    EXPECT_EQ(site.ui.shown(Shown::Kind::Preview).size(), 2u);
    EXPECT_TRUE(site.ui.shown(Shown::Kind::Message).empty());
    EXPECT_TRUE(f->lastRun()->previewed);
    EXPECT_EQ(f->lastRun()->count, 0u);
}

TEST_F(AuditTapeForm, AMissingTableEndsTheRunNamingIt) {
    std::filesystem::remove(site.file(ListingSite::legacy("VENTAR")));
    auto f = form();
    cashOf26(*f);
    ListingSite::run(*f);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("VENTAR"), std::string::npos) << errors[0];
    EXPECT_TRUE(site.ui.shown().empty());
}

TEST(AccountsCashForms, TheMenuBarsOpenTheirForms) {
    shell::forms::FormRegistry registry;
    registerAccountsForms(registry);
    for (const char* name : {"caj_carcajas", "caj_caj01", "frm_testigo"})
        EXPECT_TRUE(registry.has(name)) << name;
}

}  // namespace
}  // namespace korvex::accounts::forms
