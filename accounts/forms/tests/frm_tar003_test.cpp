// The card summary run over the folder of the data-folder map's item 2: its
// tables and title lines from there, both work tables, the empty message.
#include "accounts/forms/frm_tar003.h"

#include <gtest/gtest.h>

#include "accounts/core/tables.h"
#include "accounts/forms/tests/listing_site.h"
#include "invoicing/core/tables.h"
#include "platform/forms/boxes.h"
#include "platform/forms/date_controls.h"
#include "platform/forms/error_boundary.h"
#include "shell/core/tables.h"
#include "tests/support/golden.h"

namespace korvex::accounts::forms {
namespace {

using korvex::forms::ListingForm;
using korvex::forms::Shown;

// Errors reported during a run are collected in errors, so a test can stop with the text of the
// first one. The handler captures this, so TearDown must take it out before the fixture is
// destroyed.
class CardSummaryForm : public ::testing::Test {
  protected:
    void SetUp() override {
        table::Table map = site.create("c:\\korvex\\data\\mappath", shell::tables::mappath());
        // SetUp puts no table in item 1's folder and all three in item 2's, so a form that
        // followed item 1 would not find them.
        for (auto [item, path] :
             {std::pair{1, "\\oldsys\\prg\\dbf"}, std::pair{2, "\\tarjetas\\dbf"}}) {
            table::Record r = map.blankRecord();
            r.setInt("ITEM", item);
            r.setString("UNIDAD", "c:");
            r.setString("PATH", path);
            map.append(r);
        }
        table::Table tabla = site.create("\\tarjetas\\dbf\\tabla", shell::tables::tabla());
        testing::ListingSite::addCode(tabla, "TTT", "000001", "SUCURSAL NORTE");
        table::Table ventar = site.create("\\tarjetas\\dbf\\ventar", invoicing::tables::ventar());
        // Card 01 adds up to 100.00 + 100.00 = 200.00, with one payment on each end of March. Card
        // 02 counts only 12.50, since its 7.50 is marked A, and card 77 has no row in TARJETAS.
        for (auto [fec, tar, tot, est] :
             {std::tuple{"20260301", "01", "100.00", ""},
              std::tuple{"20260331", "01", "100.00", ""}, std::tuple{"20260310", "02", "12.50", ""},
              std::tuple{"20260310", "02", "7.50", "A"},
              std::tuple{"20260311", "77", "9.00", ""}}) {
            table::Record r = ventar.blankRecord();
            r.setDate("VTCFEC", fec);
            r.setString("VTCTAR", tar);
            // The parse result is dereferenced unchecked, so an amount added to the list above
            // must be a well-formed decimal.
            r.setDecimal("VTCTOT", *table::Decimal::parse(tot));
            r.setString("VTCEST", est);
            ventar.append(r);
        }
        table::Table cards = site.create("\\tarjetas\\dbf\\tarjetas", tables::tarjetas());
        for (auto [code, name] : {std::pair{"01", "VISA"}, std::pair{"02", "CABAL"}}) {
            table::Record r = cards.blankRecord();
            r.setString("CODIGO", code);
            r.setString("NOMBRE", name);
            cards.append(r);
        }
        site.services.titles = nullptr;  // the form reads its own folder's TABLA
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

TEST_F(CardSummaryForm, TotalsEachValidPaymentPerCardFromTheMapsFolder) {
    // A January period is put in the shared variables first; without it, the check for empty dates
    // would pass even if opening the form cleared nothing.
    site.vars.setPeriod(report::Date{"20260101"}, report::Date{"20260131"});
    std::unique_ptr<QWidget> widget(open_frm_tar003(site.services, &site.paths));
    auto& form = static_cast<ListingForm&>(*widget);
    EXPECT_EQ(form.windowTitle(), "Resumen Total x Periodo");
    EXPECT_TRUE(site.vars.fed().empty() && site.vars.feh().empty());  // empty at opening
    // Both ends are days with a card 01 payment, so a period that left out either end would give
    // ctatar1 three rows, not four.
    form.dates()->Text1()->setDate(report::Date{"20260301"});
    form.dates()->Text2()->setDate(report::Date{"20260331"});
    testing::ListingSite::run(form);
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(form.lastRun() && form.lastRun()->previewed);
    EXPECT_EQ(site.workRows("ctatar1"), 4u);  // both 100.00 payments, 12.50, the unknown card's
    // Three card codes reach ctatar1 (01, 02 and 77), but the summary has two rows, as many as
    // TARJETAS has cards.
    EXPECT_EQ(site.workRows("ctatar2"), 2u);
    EXPECT_EQ(site.vars.rn1(), "SUCURSAL NORTE");
    korvex::testing::expectGolden(korvex::testing::pageDump(form.lastRun()->document), "tar003",
                                  KORVEX_TEST_SOURCE_DIR);

    // April has no payments. The same form is run again because ctatar2 still holds March's two
    // rows, and the empty run must clear them as well as show the message.
    form.dates()->Text1()->setDate(report::Date{"20260401"});
    form.dates()->Text2()->setDate(report::Date{"20260430"});
    testing::ListingSite::run(form);
    auto messages = site.ui.shown(Shown::Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "NO EXISTEN DATOS PARA LISTAR");
    EXPECT_EQ(messages[0].title, "MENSAJES DEL SISTEMA");
    EXPECT_EQ(site.workRows("ctatar2"), 0u);
}

}  // namespace
}  // namespace korvex::accounts::forms
