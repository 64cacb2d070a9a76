#pragma once
// A few dozen sales rows in two laboratories, the fixture of the pagination
// and rendering tests, and the sums they must add up to.
#include <string>

#include "platform/report/dataset.h"
#include "platform/report/layout.h"

namespace korvex::report::testing {

struct SalesFixture {
    MemoryDataset sales;
    MemoryDataset cajas;
    std::int64_t centsLab1 = 0, centsLab2 = 0;
    int rowsLab1 = 0, rowsLab2 = 0;
    std::int64_t units = 0;
};

// `lab1Rows` rows of "BAGO" then `lab2Rows` of "ROEMMERS"; amounts in cents
// chosen so that binary floating point would drift (0.10, 0.20, 0.70 ...).
inline SalesFixture makeSales(int lab1Rows, int lab2Rows) {
    SalesFixture f;
    f.sales = MemoryDataset({{"stocod", ColumnType::Text, 8, 0},
                             {"stonom", ColumnType::Text, 30, 0},
                             {"stolab", ColumnType::Text, 10, 0},
                             {"stocan", ColumnType::Number, 6, 0},
                             {"stoimp", ColumnType::Number, 12, 2}});
    for (int i = 0; i < lab1Rows + lab2Rows; ++i) {
        bool first = i < lab1Rows;
        std::int64_t cents = 10 + (i % 7) * 10 + (i % 3);  // 0.10 .. 0.72
        if (first) {
            f.centsLab1 += cents;
            ++f.rowsLab1;
        } else {
            f.centsLab2 += cents;
            ++f.rowsLab2;
        }
        f.units += i % 4 + 1;
        char code[16];
        std::snprintf(code, sizeof code, "%07d", 1000 + i);
        f.sales.addRow({Value::text(code), Value::text("PRODUCTO " + std::to_string(i)),
                        Value::text(first ? "BAGO" : "ROEMMERS"),
                        Value::number(Decimal::of(i % 4 + 1, 0)),
                        Value::number(Decimal::of(cents, 2))});
    }
    f.cajas =
        MemoryDataset({{"cajnro", ColumnType::Text, 2, 0}, {"cajimp", ColumnType::Number, 12, 2}});
    f.cajas.addRow({Value::text("1"), Value::number(Decimal::of(1005, 2))});
    f.cajas.addRow({Value::text("2"), Value::number(Decimal::of(-200, 2))});
    return f;
}

inline std::string cents(std::int64_t c) {
    return Decimal::of(c, 2).toString();
}

inline Layout salesLayout() {
    return loadLayoutFile(std::string(KORVEX_REPORT_FIXTURES) + "/ventas_lab.kxl");
}

}  // namespace korvex::report::testing
