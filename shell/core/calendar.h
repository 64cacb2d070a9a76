#pragma once
// The calendar picker's arithmetic, apart from its widgets: dates as day
// numbers, the month grid of a block with the colour of each cell, the
// shifts of the selection, the tiling of blocks in a container and the hit
// tests. The widgets paint what these give; everything here is tested
// without a display.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvex::shell::calendar {

// ---- dates

struct Date {
    int year = 0, month = 0, day = 0;
    friend bool operator==(const Date&, const Date&) = default;
};
// Days since 1 January 1970 (negative before), and back.
int serial(const Date& d);
Date fromSerial(int days);
inline bool operator<(const Date& a, const Date& b) {
    return serial(a) < serial(b);
}
// 1 Sunday .. 7 Saturday.
int weekday(const Date& d);
int daysInMonth(int year, int month);
Date addDays(const Date& d, int days);
std::string ddmmyyyy(const Date& d);  // "17/08/2006"

// Every Sunday, and the three holidays of the site's calendar.
bool IsHoliday(const Date& d);

struct Range {
    Date begin, end;  // begin <= end
    friend bool operator==(const Range&, const Range&) = default;
};
// The range between two dates, whichever comes first.
Range between(const Date& a, const Date& b);

// ---- geometry and colours, in pixels

inline constexpr int kBlockWidth = 140;
inline constexpr int kBlockHeight = 112;
inline constexpr int kCellWidth = 20;
inline constexpr int kCellHeight = 14;
inline constexpr int kCellsTop = 28;
inline constexpr int kSeparatorY = 27;
inline constexpr int kHeaderHeight = 14;
inline constexpr int kArrowWidth = 12;
inline constexpr const char* kDayInitials = "SMTWTFS";

struct Rgb {
    std::uint8_t r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kSeparator{128, 128, 128};
inline constexpr Rgb kHeader{178, 180, 191};
inline constexpr Rgb kOtherMonth{200, 200, 200};
inline constexpr Rgb kHolidayText{255, 0, 0};
inline constexpr Rgb kSelection{247, 236, 200};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(int px, int py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

// ---- the month grid of one block

// Where a block stands: alone, or first, middle or last of a tiled calendar
// (a tiled calendar of one block is both first and last). A grey cell (a day
// of a neighbouring month) shows the selection alone, in the first block for
// days before its month and in the last for days after it, so that no date
// is highlighted twice.
struct BlockRole {
    bool tiled = false;
    bool first = true;
    bool last = true;
};

struct Cell {
    Date date;
    bool inMonth = false;
    bool visible = true;  // cells 35 to 41 only with lastline
    std::string text;     // " 17 "
    Rgb textColour = kBlack;
    Rgb background = kWhite;
    bool bold = false;  // today
    Rect rect;          // in the block
};

struct MonthGrid {
    int year = 0, month = 0;
    Date first;             // the Sunday on or before the 1st
    bool lastline = false;  // a sixth week row
    std::array<Cell, 42> cells;
};
MonthGrid monthGrid(int year, int month, const Date& today, const std::optional<Range>& selection,
                    BlockRole role = {});

// ---- navigation and the selection

struct MonthYear {
    int year, month;
    friend bool operator==(const MonthYear&, const MonthYear&) = default;
};
// The month `delta` months away (December of the year before January ...).
MonthYear stepMonth(MonthYear at, int delta);
// A date moved by `months` months, on the same day or, in a shorter month,
// its last day.
Date shiftMonths(const Date& d, int months);
Range shiftMonths(const Range& r, int months);
// A date moved to `year` on the same day and month (29 February of a common
// year becomes the 28th).
Date toYear(const Date& d, int year);
Range toYear(const Range& r, int year);
// The years of the year list: three before today's to three after.
std::vector<int> yearList(int todayYear);
// After a mouse selection in a stand-alone block: the month to show (the
// range's end's when it ends before the shown month, its beginning's when it
// begins after it).
MonthYear monthAfterSelection(MonthYear shown, const Range& r);

// ---- hit tests and tiling

// The cell (0 to 41) under x, y of a block: column floor(x / 20) in -1..6,
// week row floor(y / 14) - 2 at most the last shown; at least cell 0.
int cellAt(int x, int y, bool lastline);

struct Tiling {
    int rows = 1, columns = 1;
    std::vector<int> lefts;  // per block column
    std::vector<int> tops;   // per block row
    int count() const { return rows * columns; }
};
// Never fewer than one row and one column: a container below one block is
// laid out as one block at the minimum size.
Tiling tile(int width, int height);

// The date under x, y of a tiled calendar whose block n shows months[n]:
// the block by the last column whose left is at or left of x and the last
// row whose top is at or above y (first row at least). Left of every block
// column: the Saturday column of the last block of the first row, at the
// pointer's week row.
Date DateHit(const Tiling& tiling, const std::vector<MonthYear>& months, int x, int y);

}  // namespace korvex::shell::calendar
