// The cash listings over DIARIO run as the operator runs them: the type
// lists, the dates, the page previewed, the no-result message.
#include "accounts/forms/frm_caj02m.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>

#include "accounts/core/tests/diario_fixture.h"
#include "accounts/forms/tests/listing_site.h"
#include "invoicing/core/tables.h"
#include "platform/forms/boxes.h"
#include "platform/forms/date_controls.h"
#include "platform/forms/error_boundary.h"
#include "platform/os/clock.h"
#include "tests/support/golden.h"

namespace korvex::accounts::forms {
namespace {

using korvex::forms::ListingForm;
using korvex::forms::Shown;

// Runs two cash listing forms, the monthly frm_caj02m and the dated frm_caj02, against a small
// DIARIO table and checks what the operator would get. SetUp writes six header rows through the
// site and diverts form errors into a list, so a failed run shows up there instead of in a dialog.
// Each test then builds or opens a form on the same site, sets the two dates, runs it and reads
// the outcome from lastRun, the site's variables and the record of what was shown.
class CashListings : public ::testing::Test {
  protected:
    void SetUp() override {
        // The six rows share a January diafectur, but the first has diafec 1 February. A January
        // period therefore finds six rows by diafectur and only five by diafec, which is how the
        // counts below tell the two dates apart.
        accounts::testing::writeHeaders(
            site.file(testing::ListingSite::legacy("DIARIO")), invoicing::tables::diario(),
            {
                // diafec, diafectur, type, point, number, state
                {"20260201", "20260131", "04", "B001", 40},  // the cash of 31 January
                {"20260115", "20260115", "04", "B001", 10},
                {"20260115", "20260115", "11", "B001", 2},
                {"20260115", "20260115", "0X", "0005", 11},
                {"20260116", "20260116", "0I", "0005", 12},
                {"20260116", "20260116", "04", "B001", 13, "A"},
            });
        // The handler captures this fixture, so the previous one is kept and TearDown puts it
        // back; otherwise a later error would call into a destroyed object.
        beforeHandler = korvex::forms::setErrorHandler(
            [this](const std::string& where, const std::exception& e) {
                errors.push_back(where + ": " + e.what());
            });
    }
    void TearDown() override { korvex::forms::setErrorHandler(beforeHandler); }

    // Amounts in the buckets, so that the page shows sums.
    void putAmounts() {
        table::Table t = table::Table::open(site.file(testing::ListingSite::legacy("DIARIO")));
        std::uint32_t n = 0;
        for (bool on = t.first(); on; on = t.next()) {
            ++n;
            // Both amounts grow with the row's position, 1005, 2005 up to 6005 here and 250 up to
            // 1500 below, so a row dropped or counted twice changes the sums. The golden page
            // depends on these figures and on the row order.
            t.setDecimal("DIACAJ01", table::Decimal(1000 * n + 5, 2));
            t.setDecimal("DIACAJ06", table::Decimal(250 * n, 2));
        }
    }

    static void period(ListingForm& form, const char* from, const char* to) {
        form.dates()->Text1()->setDate(report::Date{from});
        form.dates()->Text2()->setDate(report::Date{to});
    }

    testing::ListingSite site;
    korvex::forms::ErrorHandler beforeHandler;
    std::vector<std::string> errors;
};

TEST_F(CashListings, TheMonthlyListingPreviewsTheHeadersOfItsCashDates) {
    putAmounts();
    ListingForm form(frm_caj02m(&site.paths), site.services);
    EXPECT_EQ(form.windowTitle(), "Listado Mensual de Caja");
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    QComboBox* type = form.choice("tipocpbt");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->currentText(), "TODO");
    period(form, "20260101", "20260131");
    testing::ListingSite::run(form);
    // The streamed errors.front() is evaluated only when the assertion fails, so it is not reached
    // on an empty list.
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(form.lastRun() && form.lastRun()->previewed);
    EXPECT_EQ(site.vars.XX(), "LISTADO TOTAL ");
    korvex::testing::expectGolden(korvex::testing::pageDump(form.lastRun()->document), "caj02m",
                                  KORVEX_TEST_SOURCE_DIR);

    // findText gives -1 for a text that is not in the list, which would clear the selection, so
    // the spelling must match the form's entry exactly.
    type->setCurrentIndex(type->findText(QStringLiteral("FISCAL")));
    testing::ListingSite::run(form);
    EXPECT_EQ(form.lastRun()->count, 4u);  // 04, 11, the cancelled 04, the 04 of 31 January
    EXPECT_EQ(site.vars.XX(), "LISTADO FISCAL");
}

TEST_F(CashListings, AnEmptyPeriodTellsWithTheFormsOwnMessage) {
    ListingForm form(frm_caj02m(&site.paths), site.services);
    // The rows lie between these two dates, but none can be on or after the 31st and also on or
    // before the 1st.
    period(form, "20260131", "20260101");  // from after to
    testing::ListingSite::run(form);
    ASSERT_TRUE(errors.empty()) << errors.front();
    auto messages = site.ui.shown(Shown::Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Sin Resultado Alguno");
    EXPECT_EQ(messages[0].title, "Mensajes del ZEP");
    EXPECT_TRUE(site.ui.shown(Shown::Kind::Preview).empty());
}

TEST_F(CashListings, TheCashListingStartsOnTodayAndListsCancelledOrTickets) {
    // A fixed clock makes the opening dates predictable, 16 January 2026 whatever day the test
    // runs.
    struct Today : os::Clock {
        std::uint32_t tickMs() override { return 0; }
        void sleepMs(std::uint32_t) override {}
        os::DateTime now() override { return {2026, 1, 16, 9, 0, 0}; }
    } today;
    // The clock has to be in place before the form opens, because the expected dates are filled in
    // on opening. It is taken out straight afterwards, since it points to a local object.
    os::setClock(&today);
    std::unique_ptr<QWidget> widget(open_frm_caj02(site.services, &site.paths));
    os::setClock(nullptr);
    // The opener returns a plain QWidget and this cast is unchecked, so it holds only as long as
    // the opener builds a ListingForm.
    auto& form = static_cast<ListingForm&>(*widget);
    EXPECT_EQ(form.windowTitle(), "Listado de Caja");
    EXPECT_EQ(form.dates()->Text1()->date().yyyymmdd, "20260116");
    EXPECT_EQ(form.dates()->Text2()->date().yyyymmdd, "20260116");
    EXPECT_EQ(site.vars.fed().yyyymmdd, "20260116");
    QStringList labels;
    for (QLabel* l : form.dates()->findChildren<QLabel*>()) {
        labels << l->text();
    }
    EXPECT_TRUE(labels.contains("Fecha Desde") && labels.contains("Fecha Hasta"));

    QComboBox* type = form.choice("tipodecpbt");
    struct Case {
        const char* shown;
        std::size_t count;
        const char* XX;
    };
    period(form, "20260101", "20260131");
    // One form is run three times over the same period, so each run must replace the result of the
    // one before. The cancelled 04, number 13, is the one row for Anulados and also belongs to the
    // three rows of type 04 that make up Tickets; leaving it out there would give 2.
    for (const Case& c :
         {Case{"Todos", 6, "LISTADO TOTAL "}, Case{"Anulados", 1, "LISTADO ANULADOS"},
          Case{"Tickets", 3, "LISTADO SOLO TICKETS"}}) {
        type->setCurrentIndex(type->findText(QString::fromLatin1(c.shown)));
        testing::ListingSite::run(form);
        ASSERT_TRUE(errors.empty()) << errors.front();
        EXPECT_EQ(form.lastRun()->count, c.count) << c.shown;
        EXPECT_EQ(site.vars.XX(), c.XX);
    }
}

}  // namespace
}  // namespace korvex::accounts::forms
