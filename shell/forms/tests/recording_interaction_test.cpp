// What the recording interaction writes for a preview: the pages' text as
// printed, a form-feed line between two pages, so that a test that starts
// the real program reads the listing it previewed.
#include "shell/forms/recording_interaction.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace korvex::shell::forms
