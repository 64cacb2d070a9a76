// The total balance listing run as the operator runs it: the boxes, the work
// table, the page it previews, and the no-result message.
#include "accounts/forms/frm_cli073.h"

#include <gtest/gtest.h>

#include "accounts/core/tests/cliente_fixture.h"
#include "accounts/forms/register_forms.h"
#include "accounts/forms/tests/listing_site.h"
#include "platform/forms/boxes.h"
#include "platform/forms/error_boundary.h"
#include "tests/support/golden.h"

namespace korvex::accounts::forms {
namespace {

using korvex::accounts::testing::Customer;
using korvex::forms::ListingForm;
using korvex::forms::Shown;

// Each test runs the listing against six seeded customers and then compares what the run left
// behind: its document, the rows of its work table and what was shown to the operator. SetUp
// writes CLIENTE and puts in an error handler that collects failures in errors, so a test looks
// there first and then at the results. The forms borrow the paths and services of site, and each
// form is a local of its test, so it is gone before site is.
class Cli073Listing : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(
            site.file(testing::ListingSite::legacy("CLIENTE")).parent_path());
        // With the default range two rows qualify: 0001 owes 1500.00 - 250.50 = 1249.50 and 0010
        // owes 12345.67. 0002 adds 0.10 + 0.20 - 0.30, which is zero in decimals but a tiny
        // positive amount in binary doubles. 0003 is negative, 0011 carries the extra flag, and
        // A001 sorts after 9999. The name in 0010 is split in two literals because the E would
        // otherwise be read as another hex digit of the escape.
        accounts::testing::writeCliente(
            site.file(testing::ListingSite::legacy("CLIENTE")),
            {
                {"0001", "PEREZ JUAN", {{"CLIENE", "1500.00"}, {"CLIFEB", "-250.50"}}},
                {"0002",
                 "GOMEZ ANA",
                 {{"CLIENE", "0.10"}, {"CLIFEB", "0.20"}, {"CLIDIC", "-0.30"}}},
                {"0010",
                 "NU\xD1"
                 "EZ MARIA",
                 {{"CLIDIC", "12345.67"}}},
                {"0011", "BORRADO", {{"CLIENE", "10.00"}}, true},
                {"0003", "ACREEDOR", {{"CLIJUL", "-5.00"}}},
                {"A001", "FUERA DE RANGO", {{"CLIENE", "10.00"}}},
            });
        // The previous handler is kept so that TearDown can put it back; the lambda holds this, so
        // it must not stay installed after the fixture is gone.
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

TEST_F(Cli073Listing, PreviewsTheCustomersThatOweOverTheirWorkTable) {
    ListingForm form(frm_cli073(&site.paths), site.services);
    EXPECT_EQ(form.windowTitle(), "Clientes Con Saldo Total");
    EXPECT_EQ(form.input("cld")->text(), "0001");
    EXPECT_EQ(form.input("clh")->text(), "9999");
    testing::ListingSite::run(form);
    // The streamed text is evaluated only when the assertion fails, so front() is not called on an
    // empty vector.
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(form.lastRun() && form.lastRun()->previewed);
    EXPECT_EQ(form.lastRun()->count, 2u);
    EXPECT_EQ(site.workRows("cli073"), 2u);
    // 1500.00 - 250.50 and 12345.67; the total adds the stored cents.
    korvex::testing::expectGolden(korvex::testing::pageDump(form.lastRun()->document), "cli073",
                                  KORVEX_TEST_SOURCE_DIR);
}

TEST_F(Cli073Listing, NoCustomerInTheRangeTellsAndEmptiesTheWorkTable) {
    ListingForm form(frm_cli073(&site.paths), site.services);
    testing::ListingSite::run(form);
    // The first run has to leave rows behind, or the zero at the end would not show that the
    // second run cleared them.
    ASSERT_EQ(site.workRows("cli073"), 2u);
    // From 9999 to 0001 is a reversed range: no code can be at or above the first and at or below
    // the second.
    form.input("cld")->setText("9999");
    form.input("clh")->setText("0001");
    testing::ListingSite::run(form);
    ASSERT_TRUE(errors.empty()) << errors.front();
    auto messages = site.ui.shown(Shown::Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "NO EXISTEN DATOS PARA LISTAR");
    EXPECT_EQ(messages[0].title, "MENSAJES DEL SISTEMA");
    EXPECT_EQ(site.ui.shown(Shown::Kind::Preview).size(), 1u);  // the first run's only
    EXPECT_EQ(site.workRows("cli073"), 0u);
}

TEST_F(Cli073Listing, AMissingCustomerTableEndsTheRunNamingIt) {
    // The table goes after SetUp wrote it and before the form is built, so the run itself meets
    // the missing file. It must end in one error and show the operator nothing, not even the
    // no-data message.
    std::filesystem::remove(site.file(testing::ListingSite::legacy("CLIENTE")));
    ListingForm form(frm_cli073(&site.paths), site.services);
    testing::ListingSite::run(form);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("CLIENTE"), std::string::npos) << errors[0];
    EXPECT_TRUE(site.ui.shown().empty());
}

TEST(AccountsForms, TheMenuOpensTheListings) {
    shell::forms::FormRegistry registry;
    registerAccountsForms(registry);
    EXPECT_TRUE(registry.has("frm_cli073"));
}

}  // namespace
}  // namespace korvex::accounts::forms
