/*
 * Tests the drawing of a paginated document into a PDF file. The main test runs the whole path,
 * from fixture data through paginate and writePdf, then reads the text back with the external
 * pdftotext program and looks for titles, sums and the page count. The other one checks that a
 * file which cannot be created is reported with an error text.
 */
#include "platform/report/renderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#include "platform/report/tests/sales_fixture.h"
#include "tests/support/temp_dir.h"

namespace korvex::report {
namespace {

using ::testing::HasSubstr;

class RenderTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Qt allows one application object per process, so one that already exists is used as it
        // is.
        if (!QGuiApplication::instance()) {
            // Static because QGuiApplication keeps referring to argc and argv for as long as it
            // lives. The object is not deleted and lasts until the process ends.
            static int argc = 1;
            static char name[] = "render_test";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
    }
};

// Returns the text of the PDF, or an empty string when the program does not start, takes over a
// minute or exits with an error. The final "-" sends the text to standard output, and -layout
// keeps what is drawn side by side on one line.
QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(RenderTest, PdfHoldsTheTitleLinesAndTheTotals) {
    // A machine without the tool skips the test; otherwise the empty text would look like a
    // rendering failure.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    auto f = testing::makeSales(30, 16);
    Variables vars{
        {"rn1", Value::text("FARMACIA CENTRAL")},   {"rn2", Value::text("AV. SIEMPRE VIVA 123")},
        {"rn3", Value::text("CUIT 30-12345678-9")}, {"XX", Value::text("VENTAS POR LABORATORIO")},
        {"fed", Value::date(Date{"20240301"})},     {"feh", Value::date(Date{"20240331"})}};
    Document doc =
        paginate(testing::salesLayout(), ReportData{&f.sales, {{"cajas", &f.cajas}}}, vars);
    korvex::testing::TempDir dir;
    QString path = QString::fromStdString((dir / "ventas.pdf").string());
    QString error;
    ASSERT_TRUE(Renderer::writePdf(doc, path, &error)) << error.toStdString();

    std::string text = pdfText(path).toStdString();
    ASSERT_FALSE(text.empty());
    EXPECT_THAT(text, HasSubstr("FARMACIA CENTRAL"));
    EXPECT_THAT(text, HasSubstr("AV. SIEMPRE VIVA 123"));
    EXPECT_THAT(text, HasSubstr("CUIT 30-12345678-9"));
    EXPECT_THAT(text, HasSubstr("VENTAS POR LABORATORIO"));
    EXPECT_THAT(text, HasSubstr("Periodo: 01/03/2024 al 31/03/2024"));
    EXPECT_THAT(text, HasSubstr("Subtotal BAGO"));
    EXPECT_THAT(text, HasSubstr(testing::cents(f.centsLab1)));
    EXPECT_THAT(text, HasSubstr(testing::cents(f.centsLab2)));
    EXPECT_THAT(text, HasSubstr("TOTAL GENERAL (46 renglones)"));
    EXPECT_THAT(text, HasSubstr(testing::cents(f.centsLab1 + f.centsLab2)));
    // One PDF page per paginated page (pdftotext separates them by form feeds).
    EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\f')),
              doc.pages.size());
}

TEST_F(RenderTest, AnUnwritablePathIsReportedAsAFailure) {
    auto f = testing::makeSales(1, 1);
    // The variables may be empty but must be present: paginate throws for a missing one, and
    // writePdf would not be reached.
    Document doc = paginate(testing::salesLayout(), ReportData{&f.sales, {{"cajas", &f.cajas}}},
                            {{"rn1", Value::text("")},
                             {"rn2", Value::text("")},
                             {"rn3", Value::text("")},
                             {"XX", Value::text("")},
                             {"fed", Value::date({})},
                             {"feh", Value::date({})}});
    QString error;
    EXPECT_FALSE(
        Renderer::writePdf(doc, QStringLiteral("/nonexistent-folder/x/ventas.pdf"), &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace korvex::report
