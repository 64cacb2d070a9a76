// The sales VAT book run as the operator runs it over the March fixture:
// the run button waits for a type, the book printed to PDF, the rates and
// the sheet number, the missing rates and the empty book.
#include "accounts/forms/frm_ges063.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include "accounts/core/tests/diario_fixture.h"
#include "accounts/forms/tests/listing_site.h"
#include "accounts/forms/tests/pdf_text.h"
#include "invoicing/core/tables.h"
#include "platform/forms/boxes.h"
#include "platform/forms/date_controls.h"
#include "platform/forms/error_boundary.h"
#include "platform/report/renderer.h"
#include "shell/core/tables.h"
#include "tests/support/golden.h"

namespace korvex::accounts::forms {
namespace {

using korvex::forms::ListingForm;
using korvex::forms::Shown;
using ::testing::HasSubstr;

using testing::linesWith;
using testing::pdfText;

// The book is run over a small journal and its figures are followed to the page, to the PDF text
// and into a second run with another voucher type. SetUp writes the headers and two VAT rates,
// march() sets the period and choose() picks the type, which the run button waits for. The form
// takes rates and sheet number through shared variables, so the tests read those as well as the
// document. One form can run again after a new choice.
class VatBookForm : public ::testing::Test {
  protected:
    void SetUp() override {
        accounts::testing::writeHeaders(
            site.file(testing::ListingSite::legacy("DIARIO")), invoicing::tables::diario(),
            {
                {"20260302", "20260302", "04", "B001", 101, "", "826.45", "173.55", "0", "1500.00"},
                {"20260302", "20260302", "04", "B001", 105, "A", "50.00", "10.50", "0", "12.34"},
                {"20260302", "20260302", "04", "A001", 7, "", "2000.00", "210.00", "105.00", "0"},
                {"20260302", "20260302", "11", "B001", 3, "", "-100.00", "-21.00", "0", "0"},
                {"20260303", "20260303", "04", "B001", 110, "", "0.10", "0.02", "0", "0.07"},
                {"20260303", "20260303", "04", "B001", 111, "", "0.20", "0.04", "0", "0.03"},
                {"20260228", "20260301", "04", "B001", 100, "", "999.00", "209.79", "0", "0"},
            });
        // TABLA already exists in the site and is opened, not created. The rates are found by the
        // first three characters of the code, 001 and 002.
        table::Table tabla = table::Table::open(site.file(testing::ListingSite::legacy("TABLA")));
        testing::ListingSite::addCode(tabla, "IVA", "001000", "21.00");
        testing::ListingSite::addCode(tabla, "IVA", "002000", "10.50");
        beforeHandler = korvex::forms::setErrorHandler(
            [this](const std::string& where, const std::exception& e) {
                errors.push_back(where + ": " + e.what());
            });
    }
    void TearDown() override { korvex::forms::setErrorHandler(beforeHandler); }

    static void march(ListingForm& form) {
        form.dates()->Text1()->setDate(report::Date{"20260301"});
        form.dates()->Text2()->setDate(report::Date{"20260331"});
    }
    static void choose(ListingForm& form, const char* shown) {
        QComboBox* type = form.choice("tipoiva");
        // setCurrentIndex does not emit activated, which Qt keeps for the user's own choice, so
        // the signal is sent by hand below. A text that is not in the list gives index -1, which
        // clears the choice.
        type->setCurrentIndex(type->findText(QString::fromLatin1(shown)));
        // as the operator's choice does
        emit type->activated(type->currentIndex());
    }

    testing::ListingSite site;
    korvex::forms::ErrorHandler beforeHandler;
    std::vector<std::string> errors;
};

TEST_F(VatBookForm, TheRunButtonWaitsForATypeAndThenStaysEnabled) {
    ListingForm form(frm_ges063(&site.paths), site.services);
    EXPECT_EQ(form.windowTitle(), "Iva Ventas Mensual");
    // No type is chosen at opening; -1 is the combo box's index for that.
    EXPECT_EQ(form.choice("tipoiva")->currentIndex(), -1);
    EXPECT_FALSE(form.bar()->Command2()->isEnabled());
    EXPECT_EQ(site.vars.get("hoja").display(), "0");
    EXPECT_EQ(site.vars.get("iva1").display(), "0");
    choose(form, "TODO");
    EXPECT_TRUE(form.bar()->Command2()->isEnabled());
    // A second choice must leave the button enabled, not switch it back.
    choose(form, "FISCAL");
    EXPECT_TRUE(form.bar()->Command2()->isEnabled());
}

TEST_F(VatBookForm, TheMarchBookPrintedToPdf) {
    ListingForm form(frm_ges063(&site.paths), site.services);
    march(form);
    form.input("hoja")->setText("57");
    choose(form, "FISCAL");
    testing::ListingSite::run(form);
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(form.lastRun() && form.lastRun()->previewed);
    const report::Document& doc = form.lastRun()->document;
    korvex::testing::expectGolden(korvex::testing::pageDump(doc), "ges063", KORVEX_TEST_SOURCE_DIR);

    // The same document is also written to a real PDF and read back as text, which covers the
    // renderer as well as the layout.
    korvex::testing::TempDir out;
    const QString pdf = QString::fromStdString((out / "ges063.pdf").string());
    QString error;
    ASSERT_TRUE(report::Renderer::writePdf(doc, pdf, &error)) << error.toStdString();
    const std::string text = pdfText(pdf);
    EXPECT_THAT(text, HasSubstr("LIBRO IVA VENTAS"));
    EXPECT_THAT(text, HasSubstr("Hoja 57"));
    EXPECT_EQ(linesWith(text, "Alicuotas"),
              (std::vector<std::string>{"Alicuotas: IVA 1 21.00% IVA 2 10.50%"}));
    // The period line matches the search too, so it comes first. B001 on the 2nd is 826.45 + 50.00
    // = 876.45 net, 173.55 + 10.50 = 184.05 VAT and 1500.00 + 12.34 = 1,512.34, in all 2,572.84.
    // On the 3rd, 0.10 + 0.20 gives 0.30.
    EXPECT_EQ(linesWith(text, "/03/2026"),
              (std::vector<std::string>{
                  "Periodo: 01/03/2026 al 31/03/2026",
                  "02/03/2026 A001 7 7 2,000.00 210.00 105.00 0.00 2,315.00",
                  "02/03/2026 B001 101 105 876.45 184.05 0.00 1,512.34 2,572.84",
                  "03/03/2026 B001 110 111 0.30 0.06 0.00 0.10 0.46",
              }));
    // The sums of the three lines: 2,000.00 + 876.45 + 0.30 = 2,876.75 net, and 2,315.00 +
    // 2,572.84 + 0.46 = 4,888.30 in all.
    EXPECT_EQ(linesWith(text, "TOTALES"),
              (std::vector<std::string>{"TOTALES 2,876.75 394.11 105.00 1,512.44 4,888.30"}));

    choose(form, "TODO");
    testing::ListingSite::run(form);
    ASSERT_TRUE(errors.empty()) << errors.front();
    const std::string todo = korvex::testing::pageDump(form.lastRun()->document);
    EXPECT_EQ(
        linesWith(todo, "B001 3 "),
        (std::vector<std::string>{"02/03/2026 B001 3 105 776.45 163.05 0.00 1,512.34 2,451.84"}));
    EXPECT_EQ(linesWith(todo, "TOTALES"),
              (std::vector<std::string>{"TOTALES 2,776.75 373.11 105.00 1,512.44 4,767.30"}));
}

TEST_F(VatBookForm, MissingRatesAreSaidAndKeepTheirValueAndAnEmptyBookTells) {
    // The old coding of the rates: no code begins 001 or 002.
    table::Table::create(site.file(testing::ListingSite::legacy("TABLA")), shell::tables::tabla(),
                         table::CreateMode::Replace);
    {
        // SetUp has already stored usable rates, so the table was replaced by an empty one first.
        // The braces end this table object's life before the form is built.
        table::Table tabla = table::Table::open(site.file(testing::ListingSite::legacy("TABLA")));
        testing::ListingSite::addCode(tabla, "IVA", "000001", "21.00");
        testing::ListingSite::addCode(tabla, "IVA", "000002", "10.50");
    }
    ListingForm form(frm_ges063(&site.paths), site.services);
    march(form);
    choose(form, "FISCAL");
    testing::ListingSite::run(form);
    ASSERT_TRUE(errors.empty()) << errors.front();
    // The missing rates are announced as passing waits, one for each rate, and not as errors or
    // messages.
    std::vector<QString> waits;
    for (const Shown& s : site.ui.shown(Shown::Kind::Wait)) {
        waits.push_back(s.text);
    }
    EXPECT_EQ(waits, (std::vector<QString>{"NO SE ENCONTRO TASA DE IVA_1",
                                           "NO SE ENCONTRO TASA DE IVA_2"}));
    EXPECT_EQ(site.vars.get("iva1").display(), "0");
    ASSERT_TRUE(form.lastRun()->previewed);  // the book goes on

    // No seeded voucher falls under this type. The count of one message covers both runs, so it
    // also shows that the first run gave none.
    choose(form, "ESTADO XI");
    testing::ListingSite::run(form);
    auto messages = site.ui.shown(Shown::Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Sin Datos para Listar");
    EXPECT_EQ(messages[0].title, "Mensajes del ZEP");
}

}  // namespace
}  // namespace korvex::accounts::forms
