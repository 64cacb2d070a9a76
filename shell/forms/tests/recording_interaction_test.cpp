// What the recording interaction writes for a preview (the pages' text as
// printed, a form-feed line between two pages) and for a browse window (its
// rows, the fields as shown, tab-separated), so that a test that starts the
// real program reads what it showed.
#include "shell/forms/recording_interaction.h"

#include <gtest/gtest.h>

#include "platform/report/dataset.h"
#include "platform/report/paginate.h"
#include "tests/support/temp_dir.h"

namespace korvex::shell::forms {
namespace {

TEST(RecordingInteraction, APreviewRecordsEachPagesLinesWithAFormFeedBetween) {
    korvex::testing::TempDir dir;
    const std::filesystem::path file = dir / "record";
    RecordingInteraction ui(QString::fromStdString(file.string()));
    report::Document doc;
    doc.pages.resize(2);
    doc.pages[0].lines = {{report::LineKind::PageHeader, "FARMACIA CENTRAL  Hoja: 1/2"},
                          {report::LineKind::Detail, "      1 ASPIRINA"}};
    doc.pages[1].lines = {{report::LineKind::PageHeader, "FARMACIA CENTRAL  Hoja: 2/2"},
                          {report::LineKind::Detail, "      2 BETA \xC3\x91"}};
    ui.preview(doc);
    EXPECT_EQ(korvex::testing::readFile(file),
              "preview\n\n"
              "FARMACIA CENTRAL  Hoja: 1/2\n"
              "      1 ASPIRINA\n"
              "\f\n"
              "FARMACIA CENTRAL  Hoja: 2/2\n"
              "      2 BETA \xC3\x91\n"
              ".\n");
}

// Every kind of value as the grid shows it: numbers with their decimals,
// dates dd/mm/yyyy, logicals S/N, a missing value empty (its tabs kept, so
// the columns stay in place), and a tab or line break inside a text made a
// blank so that the row stays one line.
TEST(RecordingInteraction, ABrowseWindowRecordsOneTabSeparatedLinePerRow) {
    korvex::testing::TempDir dir;
    const std::filesystem::path file = dir / "record";
    RecordingInteraction ui(QString::fromStdString(file.string()));
    report::MemoryDataset rows({{"diafec", report::ColumnType::Date, 8, 0},
                                {"dianom", report::ColumnType::Text, 20, 0},
                                {"diacaj01", report::ColumnType::Number, 8, 2},
                                {"movvend", report::ColumnType::Text, 2, 0},
                                {"marca", report::ColumnType::Logical, 1, 0}});
    using report::Value;
    rows.addRow({Value::date({"20261227"}),
                 Value::text("PE\xC3\x91"
                             "A\tLUIS"),
                 Value::number(report::Decimal::of(123450, 2)), Value::text("07"),
                 Value::logical(true)});
    rows.addRow({Value::date({}), Value::text("LINEA\nDOS\r"),
                 Value::number(report::Decimal::of(-5, 2)), Value(), Value::logical(false)});
    ui.browse(QStringLiteral("Preventas"), rows);
    EXPECT_EQ(korvex::testing::readFile(file),
              "browse\nPreventas\n"
              "27/12/2026\tPE\xC3\x91"
              "A LUIS\t1234.50\t07\tS\n"
              "\tLINEA DOS \t-0.05\t\tN\n"
              ".\n");
}

// No rows leave the entry as it was before rows were recorded; a second
// call appends its own entry after the first.
TEST(RecordingInteraction, AnEmptyBrowseWindowRecordsOnlyItsTitle) {
    korvex::testing::TempDir dir;
    const std::filesystem::path file = dir / "record";
    RecordingInteraction ui(QString::fromStdString(file.string()));
    report::MemoryDataset rows({{"dianro", report::ColumnType::Number, 8, 0}});
    ui.browse(QStringLiteral("Vacio"), rows);
    rows.addRow({report::Value::number(report::Decimal::of(42, 0))});
    ui.browseEditable(QStringLiteral("Uno"), rows);
    EXPECT_EQ(korvex::testing::readFile(file), "browse\nVacio\n\n.\nbrowse\nUno\n42\n.\n");
}

}  // namespace
}  // namespace korvex::shell::forms
