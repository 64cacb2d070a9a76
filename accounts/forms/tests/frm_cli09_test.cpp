// The monthly balance listing: the month list first (Esc shows it again),
// then the month's listing with its own layout and the code range.
#include "accounts/forms/frm_cli09.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include "accounts/core/tests/cliente_fixture.h"
#include "accounts/forms/tests/listing_site.h"
#include "platform/forms/boxes.h"
#include "platform/forms/error_boundary.h"
#include "tests/support/golden.h"

namespace korvex::accounts::forms {
namespace {

using korvex::forms::ListingForm;
using korvex::forms::Shown;

// These tests script the operator's answers to the month list, run the form and check which month
// was taken and who was listed for it. Answers are queued on site.ui before the run, because the
// list appears while the run is going on. As the lists come up they take the answers in order, and
// an empty answer stands for Esc. Errors are collected through the handler, and work rows and
// shown messages are read back from site.
class Cli09Listing : public ::testing::Test {
  protected:
    void SetUp() override {
        // January reaches back over the year's last months in the same row. 0001 has 100.00 +
        // 50.25 = 150.25 and is listed; 0003 has -0.30 + 0.20 + 0.10, exactly zero, and stays out;
        // 0002 owes in March alone and stays out too.
        accounts::testing::writeCliente(
            site.file(testing::ListingSite::legacy("CLIENTE")),
            {
                {"0001", "PEREZ JUAN", {{"CLIENE", "100.00"}, {"CLIDIC", "50.25"}}},
                {"0002", "GOMEZ ANA", {{"CLIMAR", "10.00"}}},
                {"0003",
                 "SALDO CERO",
                 {{"CLIENE", "0.10"}, {"CLINOV", "0.20"}, {"CLIOCT", "-0.30"}}},
            });
        beforeHandler = korvex::forms::setErrorHandler(
            [this](const std::string& where, const std::exception& e) {
                errors.push_back(where + ": " + e.what());
            });
    }
    void TearDown() override { korvex::forms::setErrorHandler(beforeHandler); }

    testing::ListingSite site;
    korvex::forms::ErrorHandler beforeHandler;
    std::vector<std::string> errors;
};

TEST_F(Cli09Listing, EscShowsTheMonthListAgainThenTheMonthIsListed) {
    // The pointer owns the form and, as a local, destroys it before the fixture's site. The cast
    // below is unchecked: it holds as long as open_frm_cli09 builds a ListingForm.
    std::unique_ptr<QWidget> widget(open_frm_cli09(site.services, &site.paths));
    auto& form = static_cast<ListingForm&>(*widget);
    EXPECT_EQ(form.windowTitle(), "Clientes Con Saldos Mensuales");
    EXPECT_EQ(form.input("cld")->toolTip(), "Cliente Desde");
    form.input("mes")->setText("07");    // typed: not read
    site.ui.pick(std::nullopt).pick(0);  // Esc, then ENE
    testing::ListingSite::run(form);
    ASSERT_TRUE(errors.empty()) << errors.front();
    auto lists = site.ui.shown(Shown::Kind::PickList);
    // Two lists for one run: the one left with Esc and the one that was answered.
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].entries.size(), 12);
    EXPECT_EQ(lists[0].entries.front(), "ENE ");
    EXPECT_EQ(lists[0].entries.back(), "DIC ");
    // The box gets the position in the list plus one, in two digits: entry 0 becomes 01, replacing
    // the typed 07.
    EXPECT_EQ(form.input("mes")->text(), "01");
    EXPECT_EQ(form.findChild<QLineEdit*>("nombremes")->text(), "ENERO");
    ASSERT_TRUE(form.lastRun() && form.lastRun()->previewed);
    EXPECT_EQ(form.lastRun()->document.name, "inf_cli0901");
    EXPECT_EQ(site.workRows("cli09"), 1u);  // January adds the same row's December
    // The run also leaves the lower code of the range in the shared variables, under the name of
    // its box.
    EXPECT_EQ(site.vars.text("cld"), "0001");
    korvex::testing::expectGolden(korvex::testing::pageDump(form.lastRun()->document), "cli09",
                                  KORVEX_TEST_SOURCE_DIR);
}

TEST_F(Cli09Listing, NoCustomerInTheMonthTells) {
    std::unique_ptr<QWidget> widget(open_frm_cli09(site.services, &site.paths));
    auto& form = static_cast<ListingForm&>(*widget);
    // Positions count from zero, so 7 is the eighth month. None of the three customers has an
    // amount in the months named here, so the work table stays empty.
    site.ui.pick(7);  // AGO: nothing owed from May to August
    testing::ListingSite::run(form);
    ASSERT_TRUE(errors.empty()) << errors.front();
    auto messages = site.ui.shown(Shown::Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "NO EXISTEN DATOS PARA LISTAR");
    EXPECT_EQ(site.workRows("cli09"), 0u);
}

}  // namespace
}  // namespace korvex::accounts::forms
