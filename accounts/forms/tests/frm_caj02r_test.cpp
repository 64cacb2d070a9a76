// The delivery-note and quote listings over DIARIORE: the work table tdiario
// they share, replaced also by an empty run; the quote listing's two kinds
// and its cash list.
#include "accounts/forms/frm_caj02r.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QRadioButton>

#include "accounts/core/tables.h"
#include "accounts/core/tests/diario_fixture.h"
#include "accounts/forms/tests/listing_site.h"
#include "platform/forms/boxes.h"
#include "platform/forms/date_controls.h"
#include "platform/forms/error_boundary.h"
#include "tests/support/golden.h"

namespace korvex::accounts::forms {
namespace {

using korvex::forms::ListingForm;
using korvex::forms::Shown;

// Runs the delivery-note listings, detailed and summarised, and the quote listing against one
// DIARIORE table of four rows, two quotes (PR) and two delivery notes (RE and R2). SetUp also
// creates the nrocaja table that the quote form needs on opening, and collects form errors in a
// list. The tests set a period, run the form, then check the row count, the work table, the
// messages and the printed page. Rows of the other kind share the same dates and cash numbers, so
// a listing that ignored the type would count too many.
class DiarioreListings : public ::testing::Test {
  protected:
    void SetUp() override {
        // Quote 1 has its cash date in January and its sale date in February, so the two dates
        // select it in different periods. The cash numbers \" 1\", \"1\" and \"10\" differ in
        // padding and share a first digit, to test how a number is matched.
        accounts::testing::writeHeaders(
            site.file(testing::ListingSite::legacy("DIARIORE")), tables::diariore(),
            {
                // diafec, diafectur, type, point, number, state, gravado, iva1, iva2,
                // exento, cash number
                {"20260201", "20260131", "PR", "0001", 1, "", "100.00", "21.00", "0", "0", " 1"},
                {"20260131", "20260131", "RE", "0001", 2, "", "200.00", "42.00", "0", "10.00", "1"},
                {"20260130", "20260130", "R2", "0002", 3, "", "0.10", "0.02", "0", "0.03", "2"},
                {"20260131", "20260131", "PR", "0001", 4, "", "50.00", "10.50", "0", "0", "10"},
            });
        table::Table nrocaja = site.create("\\korvex\\data\\nrocaja", tables::nrocaja());
        // Class template deduction turns the literals into const char pointers, so both pairs have
        // one type although their texts differ in length; the braced list needs that.
        for (auto [number, id] : {std::pair{" 1", "CAJA UNO"}, std::pair{"10", "CAJA DIEZ"}}) {
            table::Record r = nrocaja.blankRecord();
            r.setString("NROCAJA", number);
            r.setString("ID", id);
            nrocaja.append(r);
        }
        // The earlier handler is saved for TearDown, because this one refers to the fixture and
        // must not outlive it.
        beforeHandler = korvex::forms::setErrorHandler(
            [this](const std::string& where, const std::exception& e) {
                errors.push_back(where + ": " + e.what());
            });
    }
    void TearDown() override { korvex::forms::setErrorHandler(beforeHandler); }

    static void period(ListingForm& form, const char* from, const char* to) {
        form.dates()->Text1()->setDate(report::Date{from});
        form.dates()->Text2()->setDate(report::Date{to});
    }

    testing::ListingSite site;
    korvex::forms::ErrorHandler beforeHandler;
    std::vector<std::string> errors;
};

TEST_F(DiarioreListings, DeliveryNotesByCashDateIntoTheWorkTable) {
    ListingForm form(frm_caj02r(&site.paths), site.services);
    EXPECT_EQ(form.windowTitle(), "Listado de Remitos Diarios");
    period(form, "20260101", "20260131");
    testing::ListingSite::run(form);
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(form.lastRun() && form.lastRun()->previewed);
    // Notes 2 and 3 are the two rows. Quotes 1 and 4 also have a January cash date and stay out
    // because of their type.
    EXPECT_EQ(site.workRows("tdiario"), 2u);
    EXPECT_EQ(site.vars.XX(), "LISTADO TOTAL ");
    korvex::testing::expectGolden(korvex::testing::pageDump(form.lastRun()->document), "caj02r",
                                  KORVEX_TEST_SOURCE_DIR);
}

TEST_F(DiarioreListings, TheSummaryTotalsPerCashDateAndAnEmptyRunReplacesTheWorkTable) {
    ListingForm form(frm_caj02rm(&site.paths), site.services);
    EXPECT_EQ(form.windowTitle(), "Listado de Remitos Resumido");
    period(form, "20260101", "20260131");
    testing::ListingSite::run(form);
    ASSERT_TRUE(errors.empty()) << errors.front();
    // The two notes fall on different cash dates, 30 and 31 January, so the page has two dates to
    // total: 0.10 + 0.02 + 0.03 = 0.15 for note 3 and 200.00 + 42.00 + 10.00 = 252.00 for note 2.
    korvex::testing::expectGolden(korvex::testing::pageDump(form.lastRun()->document), "caj02rm",
                                  KORVEX_TEST_SOURCE_DIR);
    // No row has a cash date in February. The January run has to come first, so that the zero rows
    // at the end show the old work table being replaced and not one that was never filled.
    period(form, "20260201", "20260228");
    testing::ListingSite::run(form);
    auto messages = site.ui.shown(Shown::Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Sin Resultado Alguno");
    EXPECT_EQ(messages[0].title, "Mensajes del ZEP");
    EXPECT_EQ(site.workRows("tdiario"), 0u);
}

TEST_F(DiarioreListings, QuotesBySaleDateOrForOneCash) {
    std::unique_ptr<QWidget> widget(open_frm_caj02pre(site.services, &site.paths));
    auto& form = static_cast<ListingForm&>(*widget);
    // The controls are looked up by object name and findChild gives null for an unknown one, hence
    // the assertion before the first use.
    auto* list = form.findChild<QComboBox*>("numcaja");
    auto* bySale = form.findChild<QRadioButton*>("Option1");
    auto* byCash = form.findChild<QRadioButton*>("Option2");
    ASSERT_TRUE(list && bySale && byCash);
    EXPECT_TRUE(bySale->isChecked());
    EXPECT_FALSE(list->isEnabled());
    // The two entries come from the two nrocaja rows written in SetUp.
    ASSERT_EQ(list->count(), 2);

    // By sale date: the quote of the cash of 31 January dated 1 February.
    period(form, "20260201", "20260228");
    testing::ListingSite::run(form);
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(form.lastRun()->count, 1u);
    EXPECT_EQ(site.vars.XX(), "LISTADO MENSUAL");
    EXPECT_EQ(form.lastRun()->document.name, "inf_caj02pre");

    // By cash: the from-date is the cash date, the to-date is not read, the
    // chosen number is shown first and matches " 1" without its blank.
    byCash->setChecked(true);
    EXPECT_TRUE(list->isEnabled());
    list->setCurrentIndex(0);
    period(form, "20260131", "20250101");
    // Only quote 1 fits both the cash date and the number. Quote 4 has the same cash date but
    // number \"10\", so a match on the first digit would give 2, and note 2 has number \"1\" but
    // is not a quote.
    testing::ListingSite::run(form);
    ASSERT_TRUE(errors.empty()) << errors.front();
    auto waits = site.ui.shown(Shown::Kind::Wait);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].text.trimmed(), "1");
    EXPECT_EQ(form.lastRun()->count, 1u);
    EXPECT_EQ(site.vars.XX(), "LISTADO POR TURNOS");
    EXPECT_EQ(form.lastRun()->document.name, "inf_caj02pretur");
    korvex::testing::expectGolden(korvex::testing::pageDump(form.lastRun()->document),
                                  "caj02pretur", KORVEX_TEST_SOURCE_DIR);

    // Back to sale date: the list is disabled and its choice not used.
    bySale->setChecked(true);
    EXPECT_FALSE(list->isEnabled());
    period(form, "20260101", "20260131");
    testing::ListingSite::run(form);
    // Quote 1 is left out because its sale date is 1 February; selecting by cash date would give
    // 2.
    EXPECT_EQ(form.lastRun()->count, 1u);  // quote 4 of 31 January
    // Still the single wait notice from the run by cash, so the run by sale date showed none.
    EXPECT_EQ(site.ui.shown(Shown::Kind::Wait).size(), 1u);
}

TEST_F(DiarioreListings, AMissingTableIsAnErrorNamingIt) {
    // The file goes before the form is built, yet the error is expected once, through the handler,
    // and the test goes on after the run.
    std::filesystem::remove(site.file(testing::ListingSite::legacy("DIARIORE")));
    ListingForm form(frm_caj02r(&site.paths), site.services);
    testing::ListingSite::run(form);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("DIARIORE"), std::string::npos) << errors[0];
    std::filesystem::remove(site.file("\\korvex\\data\\nrocaja"));
    // Here the missing table is met while the form is being opened, and the exception reaches the
    // caller instead of the handler, so code that opens this form must be ready for it.
    EXPECT_THROW(open_frm_caj02pre(site.services, &site.paths), table::TableError);
}

}  // namespace
}  // namespace korvex::accounts::forms
