/*
 * Builds the rows of an account statement for one billing month. The scheme word from tipo_mes
 * leads car_mes to the month's row, statementPeriod turns that row into two dates, and cli0301
 * filters the movements by those dates and the billing month. Inside cli0301 the customers are
 * chosen and indexed by code first, because the movement filter and the join both look them up
 * there. A missing month row comes back as nullopt and an unreadable date as an empty string, so
 * callers must look at these before they select.
 */
#include "accounts/core/cli03_selection.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <unordered_map>

#include "platform/table/seek_key.h"
#include "platform/table/table_def.h"
#include "platform/table/value.h"

namespace korvex::accounts {

namespace {

constexpr int kDetalleWidth = 30;

// The whole text must be a number: "12" gives 12, while "", "1 " and "1a" give nullopt. A minus
// sign is accepted, so callers check the lower bound themselves.
std::optional<int> digits(std::string_view s) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) {
        return std::nullopt;
    }
    return v;
}

// The month indexes the array, so it must be 1 to 12; dateOf checks that before calling. By the
// leap rule 2000 has a 29 February and 1900 has none.
int daysIn(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// DDMM in `year`, "yyyymmdd"; "" when it is no day of the calendar.
std::string dateOf(std::string_view ddmm, int year) {
    // The year limits keep the result at eight characters, which with the terminator fill the
    // nine-byte buffer below.
    if (ddmm.size() < 4 || year < 1 || year > 9999) {
        return {};
    }
    std::optional<int> day = digits(ddmm.substr(0, 2));
    std::optional<int> month = digits(ddmm.substr(2, 2));
    if (!day || !month || *month < 1 || *month > 12 || *day < 1) {
        return {};
    }
    char out[9];
    // The day is cut to the month's length: "3104" in 2026 gives "20260430".
    std::snprintf(out, sizeof out, "%04d%02d%02d", year, *month,
                  std::min(*day, daysIn(year, *month)));
    return out;
}

// MMDD, so that two periods' ends compare in calendar order.
std::string monthFirst(std::string_view ddmm) {
    return ddmm.size() < 4 ? std::string()
                           : std::string(ddmm.substr(2, 2)) + std::string(ddmm.substr(0, 2));
}

}  // namespace

MonthScheme tipo_mes(shell::CodeTable& tabla) {
    std::optional<std::string> row = tabla.lookup("CME000001");
    if (!row) {
        return {"MES", false};
    }
    // The emptiness test guards the index. A row with empty text still counts as found and gives
    // "MES".
    return {!row->empty() && (*row)[0] == 'S' ? "DIA" : "MES", true};
}

std::optional<MonthRow> car_mes(table::Table& tablames, std::string_view scheme,
                                std::string_view mes) {
    // The order must be set before the seek, as the key is laid out for it: scheme in three
    // characters, "0", then the month in two, so "MES" and "03" seek "MES003". The table is left
    // in this order.
    tablames.setOrder("TABMES");
    const table::SeekKey key = table::SeekKey().text(scheme, 3).raw("0").text(mes, 2);
    if (!tablames.seek(key)) {
        return std::nullopt;
    }
    const table::Record& r = tablames.record();
    return MonthRow{std::string(r.raw("TABFED")), std::string(r.raw("TABFEH"))};
}

Period statementPeriod(const MonthRow& row, std::string_view aa) {
    std::optional<int> year = digits(table::trim(aa));
    if (!year) {
        return {};
    }
    // For "2612" to "2501" the comparison is "1226" against "0125", so with year 2026 the period
    // is 20251226 to 20260125. Comparing the DDMM text directly would rank by day first.
    const bool overYearEnd = monthFirst(row.tabfed) > monthFirst(row.tabfeh);
    return {dateOf(row.tabfed, overYearEnd ? *year - 1 : *year), dateOf(row.tabfeh, *year)};
}

bool cli0301Takes(std::string_view t, std::string_view ctafecop, std::string_view ctames,
                  const Cli0301Inputs& in) {
    const Period& p = in.period;
    const bool onOrAfterFirst = p.from.empty() || ctafecop >= p.from;
    if (t == "04" || t == "0X" || t >= std::string_view("54")) {
        return !p.to.empty() && onOrAfterFirst && ctafecop <= p.to;
    }
    // The period's last date is not tested for these types: with a period ending 20260325, a type
    // "10" movement dated 20260328 is still taken when its billing month is the statement's.
    if (t == "09" || (t >= std::string_view("10") && t <= std::string_view("20"))) {
        return onOrAfterFirst && ctames == in.billingMonth;
    }
    return false;
}

table::Result cli0301(table::Table& ctacli, table::Table& cliente, shell::CodeTable* tabla,
                      const Cli0301Inputs& in) {
    const bool iii = in.statement == Statement::III;
    // Type (two bytes) -> the first 30 characters of its "TIP" row, first in key order.
    std::unordered_map<std::string, std::string> names;
    // Without a code table the map stays empty, and the filter below then refuses every movement
    // of Statement III.
    if (iii && tabla) {
        for (const shell::CodeRow& row : tabla->rowsOfClass("TIP")) {
            // A key of "000004" names type "04": four zeros, then the two type bytes that become
            // the map key.
            if (row.tabren.size() == 6 && row.tabren.compare(0, 4, "0000") == 0) {
                names.emplace(row.tabren.substr(4), row.tabdat.substr(0, kDetalleWidth));
            }
        }
    }

    table::Result customers = table::selectFrom(
        cliente,
        [&](const table::Record& r) {
            return in.codes.holds(r.raw("CLICOD")) &&
                   (!in.workplace || table::textEqualsShorter(r.raw("CLITRAB"), *in.workplace));
        },
        {"CLICOD", "CLINOM", "CLITRAB"});
    // A code is unique in CLIENTE; should two live rows share one, the first
    // in table order is the customer, as a lookup by CLI1 would find.
    std::unordered_map<std::string, std::size_t> byCode;
    for (std::size_t i = 0; i < customers.rowCount(); ++i) {
        // Codes are right-trimmed here and at each lookup below, so that padding cannot keep equal
        // codes apart.
        byCode.emplace(std::string(table::trimRight(customers.ref(i).text("CLICOD"))), i);
    }

    std::vector<std::string> columns = {"CTACLI", "CTATIP",  "CTAFECOP",
                                        "CTAMES", "CTADEBE", "CTAHABE"};
    if (iii) {
        columns.insert(columns.begin() + 1, "CTANRO");
    }
    // The field positions are found once, so the filter does not search by name for each record.
    const int tip = ctacli.fieldIndex("CTATIP");
    const int fecop = ctacli.fieldIndex("CTAFECOP");
    const int mes = ctacli.fieldIndex("CTAMES");
    const int code = ctacli.fieldIndex("CTACLI");
    table::Result moves = table::selectFrom(
        ctacli,
        [&](const table::Record& r) {
            const std::string_view t = r.raw(tip);
            // The stored date bytes: "yyyymmdd", or blanks, which sort below
            // every date as the empty date does.
            if (!cli0301Takes(t, r.raw(fecop), r.raw(mes), in)) {
                return false;
            }
            if (iii && !names.contains(std::string(t))) {
                return false;
            }
            // This test also makes the lookup in the join below certain to succeed, as does the
            // test on names for the DETALLE text.
            return byCode.contains(std::string(table::trimRight(r.raw(code))));
        },
        columns);

    table::Schema schema = customers.schema();
    // The schema must follow the order in which the rows are put together below: customer fields,
    // movement fields, then DETALLE. That makes nine columns for Statement II and eleven for III.
    schema.insert(schema.end(), moves.schema().begin(), moves.schema().end());
    if (iii) {
        schema.push_back(table::fields::text("DETALLE", kDetalleWidth));
    }
    table::Result out(schema);
    out.reserve(moves.rowCount());
    const std::size_t tipColumn = moves.column("CTATIP");
    for (std::size_t i = 0; i < moves.rowCount(); ++i) {
        const table::Result::Row& move = moves.row(i);
        const std::size_t customer =
            byCode.at(std::string(table::trimRight(moves.ref(i).text("CTACLI"))));
        // The customer's row is copied, since several movements may belong to one customer.
        table::Result::Row row = customers.row(customer);
        row.insert(row.end(), move.begin(), move.end());
        if (iii) {
            // The type is brought back to two characters because the map is keyed by the two
            // stored bytes.
            row.push_back(
                table::Value::text(names.at(table::keyText(move[tipColumn].asText(), 2))));
        }
        out.addRow(std::move(row));
    }
    // Two customers of one name keep apart, each one's rows together, so that
    // the layouts' sums per customer are his whole month.
    if (iii) {
        return table::orderBy(out,
                              {table::SortKey::column("CLINOM"), table::SortKey::column("CLICOD"),
                               table::SortKey::column("CTAFECOP")});
    }
    return table::orderBy(out,
                          {table::SortKey::column("CLINOM"), table::SortKey::column("CLICOD")});
}

}  // namespace korvex::accounts
