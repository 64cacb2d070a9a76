/*
 * Does date and pixel arithmetic with no state kept between calls. Comparisons, weekdays and day
 * steps go through serial, which turns a date into a day number, and fromSerial turns it back.
 * monthGrid lays out 42 consecutive days from a Sunday. DateHit goes the other way: it finds the
 * block in the tiling, builds that month's grid again and takes the cell that cellAt gives, so a
 * hit and the painted grid agree.
 */
#include "shell/core/calendar.h"

#include <algorithm>
#include <cstdio>

namespace korvex::shell::calendar {

// Days from a civil date by 400-year eras, exact for every Gregorian date.
int serial(const Date& d) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end.
    const int y = d.year - (d.month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // For 17/08/2006 the era is 5 and yoe is 6; doy is 153 + 16 = 169, doe is 2190 + 1 + 169 =
    // 2360, and the result is 730485 + 2360 - 719468 = 13377.
    const int doy = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Date fromSerial(int z) {
    z += 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. For 13377, doe is 2360, so yoe is 2359 / 365
    // = 6 and doy is 2360 - 2191 = 169.
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int day = doy - (153 * mp + 2) / 5 + 1;
    const int month = mp < 10 ? mp + 3 : mp - 9;
    return Date{yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

int weekday(const Date& d) {
    // 1 January 1970 was a Thursday (5).
    const int s = serial(d);
    // The remainder of a negative number is negative in C++, hence the added 7: day -1 gives 6,
    // then 10 % 7 + 1 = 4, a Wednesday.
    return ((s % 7 + 7) % 7 + 4) % 7 + 1;
}

int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return days[month - 1] + (month == 2 && leap ? 1 : 0);
}

Date addDays(const Date& d, int days) {
    return fromSerial(serial(d) + days);
}

std::string ddmmyyyy(const Date& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.day, d.month, d.year);
    return buf;
}

bool IsHoliday(const Date& d) {
    static const Date holidays[] = {{2006, 5, 13}, {2006, 6, 20}, {2006, 8, 17}};
    return weekday(d) == 1 ||
           std::find(std::begin(holidays), std::end(holidays), d) != std::end(holidays);
}

Range between(const Date& a, const Date& b) {
    return serial(a) <= serial(b) ? Range{a, b} : Range{b, a};
}

namespace {

bool inRange(const Date& d, const Range& r) {
    const int s = serial(d);
    return s >= serial(r.begin) && s <= serial(r.end);
}

}  // namespace

MonthGrid monthGrid(int year, int month, const Date& today, const std::optional<Range>& selection,
                    BlockRole role) {
    MonthGrid g;
    g.year = year;
    g.month = month;
    const Date firstOfMonth{year, month, 1};
    const Date lastOfMonth{year, month, daysInMonth(year, month)};
    // 1 August 2006 is a Tuesday (3), so the grid goes back two days to 30 July; a 1st on a Sunday
    // moves nothing.
    g.first = addDays(firstOfMonth, 1 - weekday(firstOfMonth));
    // Cell 35 opens the sixth row, needed only if it is still in the month. July 2006 starts at 25
    // June, and 35 days later is 30 July, so it has one; August reaches 3 September and has none.
    g.lastline = serial(g.first) + 35 <= serial(lastOfMonth);
    for (int i = 0; i < 42; ++i) {
        Cell& c = g.cells[static_cast<std::size_t>(i)];
        c.date = addDays(g.first, i);
        c.inMonth = c.date.month == month && c.date.year == year;
        c.visible = i < 35 || g.lastline;
        c.text = " " + std::to_string(c.date.day) + " ";
        c.textColour = !c.inMonth ? kOtherMonth : IsHoliday(c.date) ? kHolidayText : kBlack;
        c.bold = c.date == today;
        c.rect = {(i % 7) * kCellWidth, kCellsTop + (i / 7) * kCellHeight, kCellWidth, kCellHeight};
        bool selected = false;
        if (selection && c.visible && inRange(c.date, *selection)) {
            // A block that is not tiled highlights its grey cells too.
            if (!role.tiled || c.inMonth)
                selected = true;
            else if (role.first && serial(c.date) < serial(firstOfMonth))
                selected = true;
            else if (role.last && serial(c.date) > serial(lastOfMonth))
                selected = true;
        }
        c.background = selected ? kSelection : kWhite;
    }
    return g;
}

MonthYear stepMonth(MonthYear at, int delta) {
    int index = at.year * 12 + (at.month - 1) + delta;
    // Rounds down for a negative index as well, so the month stays in 1 to 12. January 2006 less
    // one month is index 24071, which gives year 2005 and month 12.
    int year = index >= 0 ? index / 12 : (index - 11) / 12;
    return {year, index - year * 12 + 1};
}

Date shiftMonths(const Date& d, int months) {
    MonthYear to = stepMonth({d.year, d.month}, months);
    // The cut day is not remembered: 31 January plus one month is 28 February, and one month back
    // from there is 28 January.
    return Date{to.year, to.month, std::min(d.day, daysInMonth(to.year, to.month))};
}

Range shiftMonths(const Range& r, int months) {
    return {shiftMonths(r.begin, months), shiftMonths(r.end, months)};
}

Date toYear(const Date& d, int year) {
    return Date{year, d.month, std::min(d.day, daysInMonth(year, d.month))};
}

Range toYear(const Range& r, int year) {
    // Both ends land in the same year, which can reverse them: 20 December to 5 January becomes 5
    // January to 20 December.
    return between(toYear(r.begin, year), toYear(r.end, year));
}

std::vector<int> yearList(int todayYear) {
    std::vector<int> years;
    for (int y = todayYear - 3; y <= todayYear + 3; ++y)
        years.push_back(y);
    return years;
}

MonthYear monthAfterSelection(MonthYear shown, const Range& r) {
    const int first = serial(Date{shown.year, shown.month, 1});
    const int last = serial(Date{shown.year, shown.month, daysInMonth(shown.year, shown.month)});
    if (serial(r.end) < first)
        return {r.end.year, r.end.month};
    if (serial(r.begin) > last)
        return {r.begin.year, r.begin.month};
    return shown;
}

namespace {

int floorDiv(int a, int b) {
    // Plain division would round -1 / 20 to 0 and put a pointer left of the block in its first
    // column; this gives -1. The divisor must be positive.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

int cellAt(int x, int y, bool lastline) {
    const int column = std::clamp(floorDiv(x, kCellWidth), -1, 6);
    // The two rows taken off are the 28 pixels above the cells.
    const int row = std::min(floorDiv(y, kCellHeight) - 2, lastline ? 5 : 4);
    // Column -1 gives the last cell of the row before: x = -5, y = 45 is row 1 and yields cell 6.
    // The max keeps anything earlier at cell 0.
    return std::max(row * 7 + column + 1, 1) - 1;
}

Tiling tile(int width, int height) {
    Tiling t;
    t.rows = std::max(1, height / kBlockHeight);
    t.columns = std::max(1, width / kBlockWidth);
    // The spare space is shared out evenly; a container below one block has
    // none.
    const int hunit = std::max(0, (width - kBlockWidth * t.columns) / (2 * t.columns));
    const int vunit = std::max(0, (height - kBlockHeight * t.rows) / (2 * t.rows));
    // Each block has the same margin on both sides. A width of 300 holds two blocks with a margin
    // of 5, so the lefts are 5 and 155.
    for (int i = 1; i <= t.columns; ++i)
        t.lefts.push_back(hunit * (2 * i - 1) + (i - 1) * kBlockWidth);
    for (int i = 1; i <= t.rows; ++i)
        t.tops.push_back(vunit * (2 * i - 1) + (i - 1) * kBlockHeight);
    return t;
}

Date DateHit(const Tiling& t, const std::vector<MonthYear>& months, int x, int y) {
    int row = 0;
    for (int r = 0; r < t.rows; ++r) {
        // The tops ascend, so the last match is the nearest block above the pointer.
        if (t.tops[static_cast<std::size_t>(r)] <= y)
            row = r;
    }
    int column = -1;
    for (int c = 0; c < t.columns; ++c) {
        if (t.lefts[static_cast<std::size_t>(c)] <= x)
            column = c;
    }
    // The week row is the pointer's, in the block row it is over.
    const int localY = y - t.tops[static_cast<std::size_t>(row)];
    int localX = 0;
    if (column < 0) {
        // Left of every block: the Saturday column of the first row's last
        // block.
        row = 0;
        column = t.columns - 1;
        localX = 6 * kCellWidth;
    } else {
        // The gap to the right of a block counts as its Saturday column.
        localX = std::min(x - t.lefts[static_cast<std::size_t>(column)], 7 * kCellWidth - 1);
    }
    const std::size_t block = static_cast<std::size_t>(row * t.columns + column);
    // With fewer months than blocks the last month stands in, so the list must not be empty.
    const MonthYear shown = block < months.size() ? months[block] : months.back();
    const MonthGrid g = monthGrid(shown.year, shown.month, {}, std::nullopt);
    return g.cells[static_cast<std::size_t>(cellAt(localX, localY, g.lastline))].date;
}

}  // namespace korvex::shell::calendar
