// The calendar picker's arithmetic: month grids, holidays, navigation and
// the selection's shifts, tiling and hit tests, a drag over two blocks.
#include "shell/core/calendar.h"

#include <gtest/gtest.h>

namespace korvex::shell::calendar {
namespace {

// A Sunday, passed as "today" so that no grid depends on the real date.
const Date kToday{2026, 12, 27};

// Serials count days from 1 January 1970, and weekdays run from 1 for Sunday, so a Thursday is 5.
// 1900 has a 28-day February because a century year is a leap year only when 400 divides it.
TEST(CalendarDates, SerialsWeekdaysAndMonthLengths) {
    EXPECT_EQ(serial({1970, 1, 1}), 0);
    EXPECT_EQ(fromSerial(serial({2028, 2, 29})), (Date{2028, 2, 29}));
    EXPECT_EQ(weekday({2026, 2, 1}), 1);  // a Sunday
    EXPECT_EQ(weekday({2026, 12, 27}), 1);
    EXPECT_EQ(weekday({2006, 8, 17}), 5);  // a Thursday
    EXPECT_EQ(daysInMonth(2026, 2), 28);
    EXPECT_EQ(daysInMonth(2028, 2), 29);
    EXPECT_EQ(daysInMonth(1900, 2), 28);
    EXPECT_EQ(ddmmyyyy({2006, 8, 7}), "07/08/2006");
}

// The same day and month can differ by year: 17 August and 20 June are holidays in 2006 but not in
// 2007, so a rule that ignored the year would fail here.
TEST(CalendarDates, Holidays) {
    struct Case {
        Date d;
        bool holiday;
    } cases[] = {
        {{2006, 8, 17}, true},   {{2007, 8, 17}, false}, {{2006, 5, 13}, true},
        {{2006, 6, 20}, true},   {{2007, 6, 20}, false}, {{2026, 12, 27}, true},  // a Sunday
        {{2026, 12, 28}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsHoliday(c.d), c.holiday) << ddmmyyyy(c.d);
}

// 1 February 2026 is a Sunday, so its 28 days fill cells 0 to 27 exactly. Cells 28 to 34 show 1 to
// 7 March in the other-month colour, and the sixth row stays hidden.
TEST(CalendarGrid, FebruaryOf2026FitsFourWeeksAndAFifthRowOfMarch) {
    MonthGrid g = monthGrid(2026, 2, kToday, std::nullopt);
    EXPECT_EQ(g.first, (Date{2026, 2, 1}));
    EXPECT_FALSE(g.lastline);
    for (int i = 0; i < 28; ++i)
        EXPECT_TRUE(g.cells[static_cast<std::size_t>(i)].inMonth);
    for (int i = 28; i < 35; ++i) {
        const Cell& c = g.cells[static_cast<std::size_t>(i)];
        EXPECT_EQ(c.date, (Date{2026, 3, i - 27}));
        EXPECT_EQ(c.textColour, kOtherMonth);
        EXPECT_TRUE(c.visible);
    }
    EXPECT_FALSE(g.cells[35].visible);
    EXPECT_EQ(g.cells[0].textColour, kHolidayText);  // Sunday the 1st
    EXPECT_EQ(g.cells[1].textColour, kBlack);
    EXPECT_EQ(g.cells[0].text, " 1 ");
    // Cell 8 is row 1, column 1: x is 1 * 20, and y is the 28 above the first row plus one row of
    // 14.
    EXPECT_EQ(g.cells[8].rect.x, 20);
    EXPECT_EQ(g.cells[8].rect.y, 42);
}

// 1 August 2026 is a Saturday, cell 6, which puts the 31st at cell 6 + 30 = 36, in the sixth row;
// that row must therefore be shown.
TEST(CalendarGrid, AugustOf2026NeedsSixRows) {
    MonthGrid g = monthGrid(2026, 8, kToday, std::nullopt);
    EXPECT_EQ(g.first, (Date{2026, 7, 26}));
    EXPECT_TRUE(g.lastline);
    EXPECT_TRUE(g.cells[41].visible);
    EXPECT_EQ(g.cells[41].date, (Date{2026, 9, 5}));
    EXPECT_EQ(g.cells[36].date, (Date{2026, 8, 31}));
}

TEST(CalendarGrid, TodayIsBoldAndTheSelectionColoured) {
    MonthGrid g = monthGrid(2026, 12, kToday, Range{{2026, 12, 27}, {2027, 1, 2}});
    const Cell& today = g.cells[28];  // from Sunday 29 November
    EXPECT_EQ(today.date, kToday);
    EXPECT_TRUE(today.bold);
    EXPECT_EQ(today.background, kSelection);
    EXPECT_EQ(g.cells[34].date, (Date{2027, 1, 2}));
    EXPECT_EQ(g.cells[34].background, kSelection);  // a stand-alone block colours grey days
    // Cell 27 is 26 December, the day before the range begins, so it proves that the start is not
    // coloured one day early.
    EXPECT_EQ(g.cells[27].background, kWhite);
}

TEST(CalendarNavigation, ArrowsListsAndTheirShifts) {
    EXPECT_EQ(stepMonth({2027, 1}, -1), (MonthYear{2026, 12}));
    EXPECT_EQ(stepMonth({2026, 12}, 1), (MonthYear{2027, 1}));
    // Both ends move together, and the year changes with them when the shift crosses January.
    EXPECT_EQ(shiftMonths(Range{{2027, 1, 15}, {2027, 1, 20}}, -1),
              (Range{{2026, 12, 15}, {2026, 12, 20}}));
    // The month list taking 31 January to February lands on its last day.
    EXPECT_EQ(shiftMonths(Date{2026, 1, 31}, 1), (Date{2026, 2, 28}));
    EXPECT_EQ(shiftMonths(Date{2028, 1, 31}, 1), (Date{2028, 2, 29}));
    EXPECT_EQ(toYear(Date{2028, 2, 29}, 2027), (Date{2027, 2, 28}));
    EXPECT_EQ(yearList(2026), (std::vector<int>{2023, 2024, 2025, 2026, 2027, 2028, 2029}));
    // The shown month changes only when the selection lies wholly outside it; a range from 30
    // April to 2 May touches May, so May stays.
    EXPECT_EQ(monthAfterSelection({2026, 5}, Range{{2026, 4, 20}, {2026, 4, 30}}),
              (MonthYear{2026, 4}));
    EXPECT_EQ(monthAfterSelection({2026, 5}, Range{{2026, 6, 1}, {2026, 6, 2}}),
              (MonthYear{2026, 6}));
    EXPECT_EQ(monthAfterSelection({2026, 5}, Range{{2026, 4, 30}, {2026, 5, 2}}),
              (MonthYear{2026, 5}));
}

// A block is 140 wide, seven columns of 20. In 300 two blocks leave 20 over, 10 for each block
// split between its sides, hence lefts at 5 and 5 + 140 + 10 = 155. A window smaller than a block
// still gets one, at 0.
TEST(CalendarTiling, BlocksAndTheirMargins) {
    Tiling two = tile(300, 112);
    EXPECT_EQ(two.count(), 2);
    EXPECT_EQ(two.lefts, (std::vector<int>{5, 155}));
    EXPECT_EQ(two.tops, (std::vector<int>{0}));
    Tiling one = tile(140, 112);
    EXPECT_EQ(one.count(), 1);
    EXPECT_EQ(one.lefts, (std::vector<int>{0}));
    Tiling small = tile(100, 50);
    EXPECT_EQ(small.count(), 1);
    EXPECT_EQ(small.lefts, (std::vector<int>{0}));
    EXPECT_EQ(small.tops, (std::vector<int>{0}));
}

TEST(CalendarHits, CellsAndDatesUnderThePointer) {
    // Column is x / 20 and row is (y - 28) / 14: at x 139, y 84 that is column 6 of row 4, cell 4
    // * 7 + 6 = 34. Points outside the cells are drawn to the nearest one.
    EXPECT_EQ(cellAt(0, 28, false), 0);
    EXPECT_EQ(cellAt(139, 28 + 14 * 4, false), 34);
    EXPECT_EQ(cellAt(139, 111, false), 34);  // the hidden sixth row is not reached
    EXPECT_EQ(cellAt(139, 111, true), 41);
    EXPECT_EQ(cellAt(-5, 0, false), 0);

    // The blocks begin at x 5 and 155, so x 2 below falls in the left margin. Its y of 45 is week
    // row 1, and the Saturday of that row in May is cell 13, the 9th.
    Tiling t = tile(300, 112);
    std::vector<MonthYear> months{{2026, 4}, {2026, 5}};
    // April 2026 begins on a Wednesday: 30 April is cell 32 of block 1.
    EXPECT_EQ(DateHit(t, months, 5 + 4 * 20 + 3, 28 + 4 * 14 + 3), (Date{2026, 4, 30}));
    // 2 May 2026 is a Saturday: cell 6 of block 2.
    EXPECT_EQ(DateHit(t, months, 155 + 6 * 20 + 3, 28 + 3), (Date{2026, 5, 2}));
    // Left of the first column: the Saturday column of the first row's last
    // block, at the pointer's week row.
    EXPECT_EQ(DateHit(t, months, 2, 28 + 14 + 3), (Date{2026, 5, 9}));
}

TEST(CalendarDrag, AcrossTwoBlocksHighlightedOnce) {
    // The drag runs backwards in time; between must put the earlier date first.
    const Range drag = between(Date{2026, 5, 2}, Date{2026, 4, 30});
    EXPECT_EQ(drag, (Range{{2026, 4, 30}, {2026, 5, 2}}));
    // Both grids show all three days, April's as cells 32 to 34 and May's as cells 4 to 6.
    // Coloured as stand-alone blocks they would give six highlights; the flags passed here must
    // leave each day coloured only in its own month.
    MonthGrid april = monthGrid(2026, 4, kToday, drag, {true, true, false});
    MonthGrid may = monthGrid(2026, 5, kToday, drag, {true, false, true});
    int highlighted = 0;
    for (const MonthGrid* g : {&april, &may}) {
        for (const Cell& c : g->cells) {
            if (c.background == kSelection) {
                ++highlighted;
                EXPECT_TRUE(c.inMonth) << ddmmyyyy(c.date);
            }
        }
    }
    EXPECT_EQ(highlighted, 3);  // 30 April, 1 and 2 May, each once
}

}  // namespace
}  // namespace korvex::shell::calendar
