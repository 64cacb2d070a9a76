#pragma once
// A report layout: what one named layout ("\korvex\reports\inf_cli073")
// prints. The file format is described in reports/README.md.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::report {

// A layout that cannot be read, or that does not fit the rows and variables it
// is handed. `what()` names the layout and, where there is one, the line.
class LayoutError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class Align { Default, Left, Right, Center };
enum class Orientation { Portrait, Landscape };

struct PageSetup {
    int width = 100;  // characters per line
    int lines = 64;   // lines per page, page header included
    int gap = 1;      // blanks between columns
    Orientation orientation = Orientation::Portrait;
    // A numeric variable whose whole part numbers the first page ({page});
    // 0 or less numbers from 1. Empty: pages are numbered from 1.
    std::string firstPageVariable;
};

// One header line: up to three segments, placed left, centred and right.
struct HeaderLine {
    std::string left, center, right;
};

struct ColumnSpec {
    std::string id;                   // name used by `sum =`
    std::vector<std::string> fields;  // one field, or several added up
    std::vector<int> signs;           // +1 / -1 per field
    std::string heading;
    int width = 10;
    Align align = Align::Default;
    int decimals = -1;  // -1: the field's own decimals
    bool grouping = false;
    int line = 0;  // line in the file, for messages
};

struct GroupSpec {
    std::string by;  // field whose change breaks the group
    std::string header;
    std::string footer;
    std::vector<std::string> sums;  // column ids
    bool newPage = false;
    // false: the rows inside the group print no detail line, only the
    // group's header and footer (a summary: one footer line per group).
    bool details = true;
    int line = 0;
};

struct TotalsSpec {
    bool present = false;
    std::string label;
    std::vector<std::string> sums;
    int line = 0;
};

// A listing over one dataset: the first part reads the rows the report is
// handed as current; a later part names a second dataset handed beside them.
struct PartSpec {
    std::string dataset;  // "" for the current rows
    std::vector<std::string> title;
    bool newPage = false;
    std::vector<ColumnSpec> columns;
    std::vector<GroupSpec> groups;  // outermost first
    TotalsSpec totals;
    int line = 0;
};

struct Layout {
    std::string name;  // file stem, for messages
    PageSetup page;
    std::vector<HeaderLine> header;
    std::vector<PartSpec> parts;  // at least one
};

// Parses the text of a layout file; `name` is used in messages.
Layout parseLayout(std::string_view text, std::string_view name);
Layout loadLayoutFile(const std::filesystem::path& file);

// The extension of layout files.
inline constexpr std::string_view kLayoutExtension = ".kxl";

// Finds the file of a layout named as the system names it
// ("\korvex\reports\inf_cli073", "c:\korvex\reports\caj_caj01"): the last
// component, looked up without regard to case as <folder>/<name>.kxl in each
// folder in turn. Only letters, digits and "_" are accepted in the name.
// Throws LayoutError when no folder holds it.
std::filesystem::path findLayout(std::string_view systemName,
                                 const std::vector<std::filesystem::path>& folders);

// Where the program looks for layouts: $KORVEX_REPORTS when it is set;
// otherwise share/korvex/reports in the executable's folder or the nearest of
// its parents that has one (an installed tree or the build tree).
std::vector<std::filesystem::path> defaultReportFolders();

}  // namespace korvex::report
