// sto_difer, frm_sto04 and frm_sto04t on screen (offscreen): the section
// chosen once, STOCK repaired and listed into TSTO04, a chosen backup listed
// and left byte for byte, and what a file that cannot be listed says.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <fstream>

#include "platform/forms/public_variables.h"
#include "stock/forms/frm_sto04.h"
#include "stock/forms/frm_sto04t.h"
#include "stock/forms/sto_difer.h"
#include "stock/forms/tests/stock_site.h"

namespace korvex::stock::forms {
namespace {

using korvex::forms::Shown;
using korvex::testing::readFile;
using testing::StockSite;

// Five products chosen so that section, laboratory, closed packs and units per pack each decide
// some test. Expected lists name them by the last digit of their code.
struct ListingSite : StockSite {
    ListingSite() {
        add({"      1", "BAY", "ASPIRINA", "F", 2, 0, 10});
        // With zero units per pack the loose units could not be valued by division; the listings
        // are expected to count this as 1.
        add({"      2", "ABB", "ZOLOFT", "F", 1, 5, 0});  // unidades 0
        add({"      3", "ABB", "ACTRON", "P", 3, 0, 20});
        // A blank section: left out when F is listed by sto_difer, but listed along with P by
        // frm_sto04t.
        add({"      4", "ABB", "BETA", " ", 4, 0, 10});
        // Loose units without a closed pack: sto_difer lists this product, frm_sto04 does not.
        add({"      5", "BAY", "CAFIASPIRINA", "F", 0, 7, 10});
    }
    // TSTO04's codes, in its order.
    std::vector<std::string> tsto04() {
        std::vector<std::string> out;
        table::Table t = table::Table::open(work / "tsto04.dbf");
        t.scan([&](std::uint32_t, const table::Record& r) {
            // Codes are six blanks and a digit, so substr(6) turns "      3" into "3". A code
            // trimmed to fewer than six characters would throw.
            out.push_back(std::string(table::trimRight(r.raw("CODIGO"))).substr(6));
            return true;
        });
        return out;
    }
    // Reads by record number, counted from 1 in the file's physical order: in STOCK, 2 is ZOLOFT.
    std::int64_t unidades(const std::filesystem::path& file, std::uint32_t recno) {
        table::Table t = table::Table::open(file);
        t.goTo(recno);
        return t.getDecimal("UNIDADES").toInt64();
    }
    std::string page() {
        // Takes the latest preview, or an empty text when nothing was previewed, so a failed
        // search reports a missing page instead of crashing. The local vector keeps the lines
        // alive during the loop.
        std::vector<Shown> previews = ui.shown(Shown::Kind::Preview);
        if (previews.empty())
            return "";
        std::string text;
        for (const auto& line : previews.back().document.pages.at(0).lines)
            text += line.text + "\n";
        return text;
    }
};

TEST(sto_difer, ListsTheSectionChosenOnceAndRepairsUnitsPerPack) {
    ListingSite site;
    sto_difer form;
    site.ui.pick(0);  // "FARMACIA GEN" (the first 12 characters)
    form.chooseSection();
    ASSERT_EQ(site.ui.shown(Shown::Kind::PickList).size(), 1u);
    EXPECT_EQ(site.ui.shown(Shown::Kind::PickList)[0].entries,
              (QStringList{"FARMACIA GEN", "PERFUMERIA"}));
    EXPECT_EQ(site.errors(), std::vector<std::string>{});
    EXPECT_EQ(form.seccion()->text(), "F");
    EXPECT_EQ(form.nombreSeccion()->text(), "FARMACIA GENERAL DE LA CA");
    // No second answer is scripted; the unchanged count of pick lists shows that the list was not
    // opened again.
    form.chooseSection();  // once chosen, "Buscar" does nothing
    EXPECT_EQ(site.ui.shown(Shown::Kind::PickList).size(), 1u);
    form.run();
    // Laboratory first, then name: ABB's ZOLOFT, then BAY's ASPIRINA and CAFIASPIRINA. Products 3
    // and 4 are not in section F.
    EXPECT_EQ(site.tsto04(), (std::vector<std::string>{"2", "1", "5"}));
    EXPECT_EQ(site.unidades(site.data / "STOCK.DBF", 2), 1);  // the table keeps the 1
    EXPECT_EQ(site.ui.shown(Shown::Kind::Preview).size(), 1u);
    EXPECT_EQ(site.errors(), std::vector<std::string>{});
    EXPECT_EQ(korvex::forms::publicVariables().text("spro"), "F");
}

TEST(frm_sto04, EscInTheSectionListChoosesNothingAndEverySectionIsListed) {
    ListingSite site;
    frm_sto04 form;
    // An empty answer stands for Esc. The section box then stays at one blank, which run() takes
    // as all sections.
    site.ui.pick(std::nullopt);
    form.chooseSection();
    EXPECT_EQ(form.seccion()->text(), " ");
    form.run();
    EXPECT_EQ(site.messages()[0], "Selecciono archivo local");
    // ABB's ACTRON, BETA and ZOLOFT come before BAY's ASPIRINA. Product 5 is missing because its
    // stock is loose units only.
    EXPECT_EQ(site.tsto04(), (std::vector<std::string>{"3", "4", "2", "1"}));
}

TEST(frm_sto04t, TotalsPerLaboratoryWithProductsWithoutASection) {
    ListingSite site;
    frm_sto04t form;
    site.ui.pick(1);  // PERFUMERIA
    form.chooseSection();
    form.run();
    // BETA, with its blank section, comes before ACTRON although its name sorts later, so this
    // listing does not use the plain name order of frm_sto04. Both belong to ABB, hence the two
    // products in its total.
    EXPECT_EQ(site.tsto04(), (std::vector<std::string>{"4", "3"}));
    EXPECT_NE(site.page().find("Total laboratorio ABB (2 productos)"), std::string::npos)
        << site.page();
}

TEST(frm_sto04, ABackupChosenIsListedAndStaysByteForByteAfterTheTickIsRemoved) {
    ListingSite site;
    // Copied after the fixture has written its rows, so the backup too holds ZOLOFT with zero
    // units per pack.
    std::filesystem::copy_file(site.data / "STOCK.DBF", site.work / "stock_05032024_07-08-09.DBF");
    const std::filesystem::path backup = site.work / "stock_05032024_07-08-09.DBF";
    const std::string before = readFile(backup);
    frm_sto04 form;
    form.externo()->setChecked(true);
    EXPECT_TRUE(form.archivo()->isEnabled());
    site.ui.file(QString::fromStdString(backup.string()));
    form.chooseFile();
    // Removing the tick disables the file box but does not forget the file: the run below still
    // announces an external file and lists the backup.
    form.externo()->setChecked(false);
    EXPECT_FALSE(form.archivo()->isEnabled());
    form.run();
    EXPECT_EQ(site.messages()[0], "Selecciones archivo externo");
    EXPECT_EQ(site.tsto04(), (std::vector<std::string>{"3", "4", "2", "1"}));
    EXPECT_EQ(readFile(backup), before);
    // The listing order is 3, 4, 2, 1, so record 3 of the work table is product 2. The repair
    // shows up there, while both source tables keep their 0.
    EXPECT_EQ(site.unidades(site.work / "tsto04.dbf", 3), 1);  // ZOLOFT listed with 1
    EXPECT_EQ(site.unidades(site.data / "STOCK.DBF", 2), 0);   // STOCK not repaired either
}

TEST(frm_sto04, AFileThatCannotBeListedSaysWhatIsMissingAndListsNothing) {
    // Each case prepares the file in its own way; said is a fragment that the second message has
    // to contain, not its full text.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> write;
        const char* said;
    } cases[] = {
        {"not a table",
         [](const std::filesystem::path& p) { korvex::testing::writeFile(p, "no es una tabla"); },
         "no es una tabla"},
        {"a table without precio",
         [](const std::filesystem::path& p) {
             // Copies the STOCK structure field by field without PRECIO, which gives a readable
             // table that lacks one needed column.
             table::Schema s;
             for (const auto& f : tables::stock().fields)
                 if (f.name != "PRECIO")
                     s.push_back(f);
             table::Table::create(p, s);
         },
         "PRECIO"},
        {"no such file", [](const std::filesystem::path&) {}, "no se encuentra"},
    };
    // A new site for each case starts with no messages, no logged errors and an empty work folder,
    // so the exact counts and the missing tsto04.dbf below speak for that case alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListingSite site;
        const std::filesystem::path file = site.work / "otro.dbf";
        c.write(file);
        frm_sto04 form;
        // The path is typed straight into the box, with externo never ticked; a filled box is
        // enough for the run to use that file.
        form.archivo()->setText(QString::fromStdString(file.string()));
        form.run();
        // The first message announces which file is used, as in the tests above; the second gives
        // the reason for stopping.
        ASSERT_EQ(site.messages().size(), 2u);
        EXPECT_NE(site.messages()[1].indexOf(QString::fromLatin1(c.said)), -1)
            << site.messages()[1].toStdString();
        EXPECT_EQ(site.errors().size(), 1u);
        EXPECT_TRUE(site.ui.shown(Shown::Kind::Preview).empty());
        EXPECT_FALSE(std::filesystem::exists(site.work / "tsto04.dbf"));
    }
}

TEST(frm_sto04, NoProductWithStockSaysSoWithTheInformationIcon) {
    // The plain site is used because the rows of ListingSite include closed packs, which would
    // give the listing something to show.
    StockSite site;
    site.add({"      1", "ABB", "NADA", "F", 0, 3, 10});  // loose units only
    frm_sto04 form;
    form.run();
    ASSERT_EQ(site.ui.shown(Shown::Kind::Message).size(), 2u);
    const Shown& said = site.ui.shown(Shown::Kind::Message)[1];
    EXPECT_EQ(said.text, "No se encuentra Ningun Producto con Stock");
    EXPECT_EQ(said.title, "Mensajes del Sistema");
    EXPECT_EQ(said.icon, korvex::forms::Icon::Information);
    EXPECT_TRUE(site.ui.shown(Shown::Kind::Preview).empty());
}

// The first page of sto04 whole: titles, section, fri, the rows with their
// values and the totals (see the arithmetic beside each row below).
TEST(frm_sto04, FirstPageOfTheDetailedListing) {
    ListingSite site;
    frm_sto04 form;
    site.ui.pick(0);
    form.chooseSection();
    // Set before run(), which values the rows with it. CAFIASPIRINA is in section F but has no
    // closed pack, so the totals cover two rows: 60.00 + 20.00 = 80.00 and 52.50 + 17.50 = 70.00.
    form.porcentaje()->setValue(12.5);
    form.run();
    // ZOLOFT: 1 x 10.00 + 5 x 10.00 / 1 = 60.00, less 12.5 % = 52.50.
    // ASPIRINA: 2 x 10.00 = 20.00, less 12.5 % = 17.50. Totals 80.00, 70.00.
    const std::filesystem::path golden = std::filesystem::path(KORVEX_TEST_SOURCE_DIR) / "tests" /
                                         "fixtures" /
                                         "frm_sto04_first_page_of_the_detailed_listing.txt";
    // The comparison is exact, blanks included. page() puts a newline after every line, so the
    // stored text must end with one as well.
    EXPECT_EQ(site.page(), readFile(golden));
}

}  // namespace
}  // namespace korvex::stock::forms
