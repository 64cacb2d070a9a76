/*
 * Tests pagination from parsed layout and datasets to the finished lines of each page. Most tests
 * build a small dataset, call paginate, then pick lines by kind through texts or allTexts and
 * compare them with amounts worked out by hand or by the sales fixture. Covered are page breaks,
 * repeated headings, group order, sums, page numbering, column widths and the errors for a layout
 * that does not match its data. Datasets are handed over as pointers, so each one has to outlive
 * the paginate call.
 */
#include "platform/report/paginate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/report/tests/sales_fixture.h"

namespace korvex::report {
namespace {

using ::testing::HasSubstr;
using testing::makeSales;
using testing::salesLayout;

// Values for the names the sales layout puts in braces. Dates go in as 20240301 and are printed as
// 01/03/2024.
Variables salesVars() {
    return {
        {"rn1", Value::text("FARMACIA CENTRAL")},   {"rn2", Value::text("AV. SIEMPRE VIVA 123")},
        {"rn3", Value::text("CUIT 30-12345678-9")}, {"XX", Value::text("VENTAS POR LABORATORIO")},
        {"fed", Value::date(Date{"20240301"})},     {"feh", Value::date(Date{"20240331"})}};
}

std::vector<std::string> texts(const Page& p, LineKind kind) {
    std::vector<std::string> out;
    for (const auto& l : p.lines) {
        if (l.kind == kind) {
            out.push_back(l.text);
        }
    }
    return out;
}

// Keeps document order, so with two groups the first footer found belongs to the group that closes
// first, whatever page it lands on.
std::vector<std::string> allTexts(const Document& d, LineKind kind) {
    std::vector<std::string> out;
    for (const auto& p : d.pages) {
        // The loop itself keeps the returned vector alive, so binding to its elements by reference
        // is valid.
        for (auto& t : texts(p, kind)) {
            out.push_back(t);
        }
    }
    return out;
}

TEST(Paginate, BreaksPagesAndRepeatsHeadersAndTheOpenGroup) {
    // The fixture makes 30 rows for the first laboratory and 16 for the second, too many for one
    // page of 30 lines.
    auto f = makeSales(30, 16);
    ReportData data{&f.sales, {{"cajas", &f.cajas}}};
    Document doc = paginate(salesLayout(), data, salesVars());

    ASSERT_GE(doc.pages.size(), 2u);
    std::size_t details = 0;
    for (std::size_t i = 0; i < doc.pages.size(); ++i) {
        const Page& p = doc.pages[i];
        EXPECT_LE(p.lines.size(), 30u) << "page " << i + 1;
        // Every page opens with the title lines, the period and its number.
        ASSERT_GE(p.lines.size(), 7u);
        EXPECT_THAT(p.lines[0].text, HasSubstr("FARMACIA CENTRAL"));
        // The page count stands on the first page as well, so the header text cannot be final
        // until the last page is known.
        EXPECT_THAT(p.lines[0].text, HasSubstr("Hoja " + std::to_string(i + 1) + " de " +
                                               std::to_string(doc.pages.size())));
        EXPECT_EQ(p.lines[0].text.size(), 80u);  // page number flush right
        EXPECT_THAT(p.lines[4].text, HasSubstr("Periodo: 01/03/2024 al 31/03/2024"));
        details += texts(p, LineKind::Detail).size();
    }
    // 46 sales rows and 2 cash rows, none lost or doubled across the breaks.
    EXPECT_EQ(details, 48u);
    // Page 2 starts in the middle of BAGO: headings and the group header repeat.
    const Page& p2 = doc.pages[1];
    EXPECT_EQ(p2.lines[5].kind, LineKind::ColumnHeader);
    EXPECT_THAT(p2.lines[5].text, HasSubstr("Descripcion"));
    EXPECT_EQ(p2.lines[7].kind, LineKind::GroupHeader);
    EXPECT_EQ(p2.lines[7].text, "Laboratorio: BAGO");
}

TEST(Paginate, SubtotalsAndTotalsAreExactToTheCent) {
    auto f = makeSales(30, 16);
    ReportData data{&f.sales, {{"cajas", &f.cajas}}};
    Document doc = paginate(salesLayout(), data, salesVars());

    auto footers = allTexts(doc, LineKind::GroupFooter);
    ASSERT_EQ(footers.size(), 2u);
    EXPECT_THAT(footers[0], ::testing::StartsWith("Subtotal BAGO"));
    // The blank before the amount fixes where it begins: without it, 34.50 would also match a line
    // ending in 1,234.50.
    EXPECT_THAT(footers[0], ::testing::EndsWith(" " + testing::cents(f.centsLab1)));
    EXPECT_THAT(footers[1], ::testing::EndsWith(" " + testing::cents(f.centsLab2)));
    auto totals = allTexts(doc, LineKind::Total);
    // One total line for the sales part and one for the cash part, each with its own sums.
    ASSERT_EQ(totals.size(), 2u);
    EXPECT_THAT(totals[0], HasSubstr("TOTAL GENERAL (46 renglones)"));
    EXPECT_THAT(totals[0], ::testing::EndsWith(" " + testing::cents(f.centsLab1 + f.centsLab2)));
    EXPECT_THAT(totals[0], HasSubstr(" " + std::to_string(f.units) + " "));
    EXPECT_THAT(totals[1], ::testing::EndsWith(" 8.05"));  // 10.05 - 2.00
}

TEST(Paginate, AGroupHeaderIsNotLeftAloneAtTheFootOfAPage) {
    // Page of 30 lines, 5 of header: 25 of body. Find a first group length
    // that puts ROEMMERS' header on the last body line, and check it moved.
    for (int n = 1; n < 40; ++n) {
        auto f = makeSales(n, 3);
        Document doc =
            paginate(salesLayout(), ReportData{&f.sales, {{"cajas", &f.cajas}}}, salesVars());
        for (const Page& p : doc.pages) {
            // Fatal, because back() on an empty page would be undefined.
            ASSERT_FALSE(p.lines.empty());
            EXPECT_NE(p.lines.back().kind, LineKind::GroupHeader) << n;
            EXPECT_NE(p.lines.back().kind, LineKind::ColumnHeader) << n;
        }
    }
}

TEST(Paginate, NoRowsGiveOnePageWithHeadingsAndZeroTotals) {
    auto f = makeSales(0, 0);
    // An empty dataset still has to be handed over with its columns: the layout is checked against
    // them, and leaving cajas out would be an error of its own.
    MemoryDataset noCash(f.cajas.columns());
    Document doc = paginate(salesLayout(), ReportData{&f.sales, {{"cajas", &noCash}}}, salesVars());
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_TRUE(texts(doc.pages[0], LineKind::Detail).empty());
    EXPECT_TRUE(texts(doc.pages[0], LineKind::GroupHeader).empty());
    auto totals = texts(doc.pages[0], LineKind::Total);
    ASSERT_EQ(totals.size(), 2u);
    // An empty sum prints as zero, not as a blank.
    EXPECT_THAT(totals[0], ::testing::EndsWith(" 0.00"));
}

// A legal book goes on from the sheet the operator types: page k is sheet
// first + k - 1; a first sheet of 0 (or none typed) numbers from 1.
TEST(Paginate, TheFirstPageNumberComesFromTheVariableTheLayoutNames) {
    const std::string text =
        "[page]\nwidth = 40\nlines = 12\nfirstpage = hoja\n[header]\nline = | | Hoja {page}\n"
        "[columns]\nlab = STOLAB | Lab | 10\n";
    const Layout layout = parseLayout(text, "hojas");
    auto f = makeSales(30, 16);
    struct Case {
        Value hoja;
        std::int64_t first;
    };
    // 1299 with scale 2 is 12.99 and gives sheet 12, cut and not rounded to 13; -3 falls back to 1
    // just as 0 does.
    const Case cases[] = {{Value::number(Decimal::of(57, 0)), 57},
                          {Value::number(Decimal::of(0, 0)), 1},
                          {Value::number(Decimal::of(1299, 2)), 12},  // the whole part
                          {Value::number(Decimal::of(-3, 0)), 1}};
    for (const Case& c : cases) {
        Document doc = paginate(layout, ReportData{&f.sales, {}}, {{"hoja", c.hoja}});
        // At least two pages are needed to see the number count up from the first sheet.
        ASSERT_GE(doc.pages.size(), 2u);
        for (std::size_t i = 0; i < doc.pages.size(); ++i) {
            EXPECT_THAT(doc.pages[i].lines[0].text,
                        ::testing::EndsWith("Hoja " + std::to_string(c.first + i)));
        }
    }
    // Once the layout names a variable, the caller must pass it and it must be a number: a missing
    // one and the text "5" are both refused. An empty name is already refused by the parser.
    EXPECT_THROW(paginate(layout, ReportData{&f.sales, {}}, {}), LayoutError);
    EXPECT_THROW(paginate(layout, ReportData{&f.sales, {}}, {{"hoja", Value::text("5")}}),
                 LayoutError);
    EXPECT_THROW(parseLayout("[page]\nfirstpage =\n", "bad"), LayoutError);
}

TEST(Paginate, AFieldOrVariableTheDataLacksIsAnErrorNotABlankColumn) {
    auto f = makeSales(3, 3);
    // Lacks stolab and declares stoimp as a text. With fed erased and cajas not handed over, that
    // makes four faults for a single call.
    MemoryDataset noLab({{"stocod", ColumnType::Text, 8, 0},
                         {"stonom", ColumnType::Text, 30, 0},
                         {"stocan", ColumnType::Number, 6, 0},
                         {"stoimp", ColumnType::Text, 12, 0}});
    Variables vars = salesVars();
    vars.erase("fed");
    try {
        paginate(salesLayout(), ReportData{&noLab, {}}, vars);
        FAIL() << "accepted";
    } catch (const LayoutError& e) {
        std::string m = e.what();
        // The four faults have to appear in one message, so the check must go on after the first
        // it finds.
        EXPECT_THAT(m, HasSubstr("field stolab"));
        EXPECT_THAT(m, HasSubstr("{fed}"));
        EXPECT_THAT(m, HasSubstr("dataset cajas is not handed"));
        EXPECT_THAT(m, HasSubstr("column importe is summed but is not a number"));
    }
    // Field names are matched without regard to case, as the tables store them.
    MemoryDataset upper({{"STOCOD", ColumnType::Text, 8, 0},
                         {"StoNom", ColumnType::Text, 30, 0},
                         {"STOLAB", ColumnType::Text, 10, 0},
                         {"STOCAN", ColumnType::Number, 6, 0},
                         {"STOIMP", ColumnType::Number, 12, 2}});
    // Runs the check alone; the dataset has no rows and no page is built.
    EXPECT_NO_THROW(
        checkLayout(salesLayout(), ReportData{&upper, {{"cajas", &f.cajas}}}, salesVars()));
}

TEST(Paginate, TextsAreCutToTheirColumnButNumbersNeverAre) {
    Layout l = parseLayout(R"(
[page]
width = 30
lines = 20
[columns]
nom = nom | Nombre | 6
imp = imp | Importe | 8 | right | #,##0.00
[totals]
label = TOTAL
sum = imp
)",
                           "narrow");
    MemoryDataset d({{"nom", ColumnType::Text, 20, 0}, {"imp", ColumnType::Number, 14, 2}});
    d.addRow({Value::text("GONZÁLEZ FERNÁNDEZ"), Value::number(Decimal::of(123456789, 2))});
    d.addRow({Value::text("AB"), Value::number(Decimal::of(-5, 2))});
    Document doc = paginate(l, ReportData{&d, {}}, {});
    auto det = allTexts(doc, LineKind::Detail);
    ASSERT_EQ(det.size(), 2u);
    // The name is cut to 6 characters, not 6 bytes: the accented letter takes two bytes in UTF-8.
    // The amount needs 12 characters in a column of 8 and runs over to the right, still whole.
    EXPECT_EQ(det[0], "GONZÁL 1,234,567.89");
    // A value that fits shows the normal grid: 6 for the name, 1 blank, then 8 with the number
    // flush right, 15 in all.
    EXPECT_EQ(det[1], "AB        -0.05");
    // 123456789 less 5 units is 123456784, printed with two decimals.
    EXPECT_EQ(allTexts(doc, LineKind::Total)[0], "TOTAL  1,234,567.84");
}

TEST(Paginate, NestedGroupsCloseInnerFirstAndANewPageGroupBreaks) {
    Layout l = parseLayout(R"(
[page]
width = 40
lines = 60
[columns]
a = a | A | 4
b = b | B | 6
v = v | V | 8 | right
[group]
by = a
header = A={a}
footer = fin A={a} ({count})
sum = v
newpage = yes
[group]
by = b
header = B={b}
footer = fin B={b}
sum = v
)",
                           "nested");
    MemoryDataset d({{"a", ColumnType::Text, 1, 0},
                     {"b", ColumnType::Text, 1, 0},
                     {"v", ColumnType::Number, 5, 2}});
    // Rows come already sorted by a and then b, and the third number is in hundredths: 100 is
    // 1.00.
    for (auto [a, b, v] :
         {std::tuple{"1", "x", 100}, {"1", "x", 1}, {"1", "y", 2}, {"2", "y", 5}}) {
        d.addRow({Value::text(a), Value::text(b), Value::number(Decimal::of(v, 2))});
    }
    Document doc = paginate(l, ReportData{&d, {}}, {});
    ASSERT_EQ(doc.pages.size(), 2u);
    std::vector<std::string> seq;
    for (const auto& line : doc.pages[0].lines) {
        if (line.kind == LineKind::GroupHeader || line.kind == LineKind::GroupFooter) {
            seq.push_back(line.text);
        }
    }
    // Group x adds 1.00 and 0.01, y has 0.02, and the outer footer gives 1.03 over 3 rows. Both
    // inner groups are closed before it. The sums end at character 20, under column v: 4 + 1 + 6 +
    // 1 + 8.
    EXPECT_EQ(seq, (std::vector<std::string>{"A=1", "B=x", "fin B=x         1.01", "B=y",
                                             "fin B=y         0.02", "fin A=1 (3)     1.03"}));
    // The last row has the same b as the one before it, yet B=y opens again: a change in the outer
    // group restarts the inner one.
    EXPECT_EQ(texts(doc.pages[1], LineKind::GroupHeader), (std::vector<std::string>{"A=2", "B=y"}));
}

TEST(Paginate, AGroupWithoutDetailsPrintsOneFooterLinePerGroupWithItsSums) {
    Layout l = parseLayout(R"(
[page]
width = 40
lines = 60
[columns]
b = b | B | 8
v = v | V | 8 | right
[group]
by = a
footer = A={a} ({count})
sum = v
details = no
[group]
by = b
footer = B={b}
sum = v
[totals]
label = TOTAL
sum = v
)",
                           "summary");
    // The layout prints only b and v; a is read for grouping although it has no column.
    MemoryDataset d({{"a", ColumnType::Text, 1, 0},
                     {"b", ColumnType::Text, 1, 0},
                     {"v", ColumnType::Number, 5, 2}});
    for (auto [a, b, v] :
         {std::tuple{"1", "x", 100}, {"1", "x", 1}, {"1", "y", -2}, {"2", "y", 5}}) {
        d.addRow({Value::text(a), Value::text(b), Value::number(Decimal::of(v, 2))});
    }
    Document doc = paginate(l, ReportData{&d, {}}, {});
    ASSERT_EQ(doc.pages.size(), 1u);
    // No row prints, in the group or in the group inside it; the sums still
    // take every row.
    EXPECT_TRUE(texts(doc.pages[0], LineKind::Detail).empty());
    // Inner footers still come before their outer one. For A=1 the sum is 1.01 - 0.02 = 0.99 over
    // 3 rows, and B=y appears twice because a changed between its rows.
    EXPECT_EQ(
        texts(doc.pages[0], LineKind::GroupFooter),
        (std::vector<std::string>{"B=x          1.01", "B=y         -0.02", "A=1 (3)      0.99",
                                  "B=y          0.05", "A=2 (1)      0.05"}));
    // The total takes each row once, 0.99 + 0.05, and does not add the inner and outer subtotals
    // together.
    EXPECT_EQ(allTexts(doc, LineKind::Total), (std::vector<std::string>{"TOTAL        1.04"}));
}

}  // namespace
}  // namespace korvex::report
