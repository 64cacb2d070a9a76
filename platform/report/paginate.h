#pragma once
// Pagination of a layout over its rows and variables into pages of text
// lines. Plain C++: the Qt renderer only draws what comes out of here, so
// everything about page breaks, group headers and totals is tested without a
// display.
#include <map>
#include <string>
#include <vector>

#include "platform/report/dataset.h"
#include "platform/report/layout.h"
#include "platform/report/value.h"

namespace korvex::report {

// The variables set before the report: rn1..rn3, XX, fed, feh, ... by their
// legacy names, without regard to case.
using Variables = std::map<std::string, Value, NameLess>;

// What a layout is handed: the current rows, and further named datasets
// beside them (the daily cash hands its headers beside the workplace sums).
struct ReportData {
    const Dataset* current = nullptr;
    std::map<std::string, const Dataset*, NameLess> others;
};

enum class LineKind {
    PageHeader,
    PartTitle,
    ColumnHeader,
    GroupHeader,
    Detail,
    GroupFooter,
    Total
};

struct PrintLine {
    LineKind kind;
    std::string text;  // UTF-8, at most the page width for everything but an overlong number
    friend bool operator==(const PrintLine&, const PrintLine&) = default;
};

struct Page {
    std::vector<PrintLine> lines;
};

struct Document {
    std::string name;
    PageSetup page;
    std::vector<Page> pages;  // at least one, also for no rows
};

// Checks that every field, dataset and variable the layout names is there,
// and that added-up columns are numbers. Throws LayoutError naming each
// problem; a report is never printed with a blank column in place of a
// missing field.
void checkLayout(const Layout& layout, const ReportData& data, const Variables& vars);

// checkLayout, then pages. Group headers are repeated at the top of a page
// where their group goes on; a group header is not left alone at the foot of
// a page; sums are exact.
Document paginate(const Layout& layout, const ReportData& data, const Variables& vars);

}  // namespace korvex::report
