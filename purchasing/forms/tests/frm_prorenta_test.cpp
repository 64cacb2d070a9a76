// The withholding return offscreen: "Pasaje Concluido" only after the file
// is written; a refused run tells which vouchers and keeps the file.
#include "purchasing/forms/frm_prorenta.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "platform/forms/boxes.h"
#include "platform/forms/date_controls.h"
#include "purchasing/core/withholding_return.h"
#include "purchasing/forms/tests/purchasing_forms_fixture.h"
#include "tests/support/temp_dir.h"

namespace korvex::purchasing::forms {
namespace {

using korvex::forms::Shown;
using table::Table;

// One supplier and one voucher with a withholding are enough for a valid file. A case then spoils
// one input and checks what happens to the file.
class ReturnForm : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before the form is built, replacing any value from outside. The environment belongs
        // to the whole process, so TearDown removes it again.
        setenv(kSiteCuitVariable, "30712345678", 1);
        Table prove = site.open("PROVE", tables::prove());
        table::Record s = prove.blankRecord();
        s.setString("PROCOD", "0001");
        s.setString("PROCUIT", "30111111112");
        prove.append(s);
        addVoucher(1234, "123.45");
    }
    void TearDown() override { unsetenv(kSiteCuitVariable); }
    // Vouchers differ just in number and amount; the date is the first day of the range that `run`
    // asks for, so each one is selected.
    void addVoucher(std::int64_t number, const char* retIng) {
        Table ctapro = site.open("CTAPRO", tables::ctapro());
        table::Record r = ctapro.blankRecord();
        r.setString("CTATIP", "07");
        r.setString("CTAPTEM", "0001");
        r.setInt("CTANRO", number);
        r.setString("CTAPRO", "0001");
        r.setDate("CTAFECOP", "20130601");
        r.setDecimal("CTARETING", *table::Decimal::parse(retIng));
        ctapro.append(r);
    }
    void run(frm_prorenta& f) {
        f.dates()->Text1()->setDate(report::Date{"20130601"});
        f.dates()->Text2()->setDate(report::Date{"20130630"});
        f.periodo()->setText("201306");
        QTest::mouseClick(f.generar(), Qt::LeftButton);
    }
    std::filesystem::path file() { return site.fx.site.file("\\oldsys\\DDJJRENT.TXT"); }
    testing::PurchasingSite site;
};

TEST_F(ReturnForm, WritesTheFileThenSaysPasajeConcluido) {
    frm_prorenta f;
    EXPECT_EQ(f.windowTitle(), "DDJJ - RENTAS");
    // The work table is there as soon as the form is built, before anything is generated.
    EXPECT_TRUE(std::filesystem::exists(site.fx.site.file("\\oldsys\\prg\\dbf\\renta1")));
    run(f);
    // One line without separators: "R", the date 01/06/2013, the supplier's tax number
    // 30111111112, the amount 123.45 padded with zeros and with a decimal comma, then point 0001
    // and number 1234, also padded. It ends in CR LF.
    EXPECT_EQ(korvex::testing::readFile(file()),
              "R01/06/20133011111111200000000123,4500010000001234\r\n");
    const auto shown = site.fx.ui.shown(Shown::Kind::Message);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Pasaje Concluido");
    EXPECT_EQ(shown[0].title, "Mensajes del Sistema");
    EXPECT_EQ(shown[0].icon, korvex::forms::Icon::Information);
}

// The first run leaves a good file to compare with. The second also selects voucher 77 and must
// refuse the whole run, leaving that file byte for byte as it was.
TEST_F(ReturnForm, ANegativeWithholdingWritesNothingAndNamesTheVoucher) {
    frm_prorenta f;
    run(f);
    const std::string before = korvex::testing::readFile(file());
    addVoucher(77, "-2.50");
    run(f);
    EXPECT_EQ(korvex::testing::readFile(file()), before);
    const auto shown = site.fx.ui.shown(Shown::Kind::Message);
    // The first message belongs to the good run, the second is the refusal.
    ASSERT_EQ(shown.size(), 2u);
    // The voucher is named by type, point and number, the number without padding.
    EXPECT_TRUE(shown[1].text.contains("07 0001 77: retención negativa"))
        << shown[1].text.toStdString();
}

TEST_F(ReturnForm, ATaxNumberSettingNotElevenDigitsIsRefused) {
    // It has eleven digits, but the hyphens make it thirteen characters. They are not stripped, so
    // the setting is refused and no file appears.
    setenv(kSiteCuitVariable, "30-71234567-8", 1);
    frm_prorenta f;
    run(f);
    EXPECT_FALSE(std::filesystem::exists(file()));
    const auto shown = site.fx.ui.shown(Shown::Kind::Message);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.contains("11 DIGITOS"));
}

}  // namespace
}  // namespace korvex::purchasing::forms
