/*
 * Finds insurers and plans through their indexes and decodes the fixed positions inside `tabdat`.
 * Each lookup selects the order it needs and leaves the table in that order, on the row it
 * reached, so a caller that was walking the same table loses its place. The percent and caption
 * functions work on the `tabdat` text alone and touch no table.
 */
#include "accounts/core/insurers.h"

#include "platform/table/seek_key.h"
#include "platform/table/value.h"

namespace korvex::accounts {

namespace {

constexpr int kCodeWidth = 3;                              // codmut, and the insurer part of tabren
constexpr int kPlanWidth = 3;                              // the plan part of tabren
constexpr std::size_t kNameEnd = 20;                       // tabdat 1-20: the plan's name
constexpr std::size_t kPercentAt = 30, kPercentWidth = 6;  // tabdat 31-36

Insurer insurerOf(const table::Table& mutual) {
    return {mutual.getString("CODMUT"), mutual.getString("NOMMUT")};
}

Plan planOf(const table::Table& tablam) {
    return {tablam.getString("TABREN"), tablam.getString("TABDAT")};
}

// Cuts a longer text as well as filling a shorter one, so the result has exactly `width`
// characters.
std::string padded(std::string_view s, std::size_t width) {
    std::string out(s.substr(0, width));
    out.resize(width, ' ');
    return out;
}

}  // namespace

std::optional<Insurer> findInsurer(table::Table& mutual, std::string_view codmut) {
    mutual.setOrder(std::string_view("MUT1"));
    if (!mutual.seek(table::keyText(codmut, kCodeWidth), table::SeekRule::Exact))
        return std::nullopt;
    return insurerOf(mutual);
}

std::vector<Insurer> insurersByCode(table::Table& mutual) {
    mutual.setOrder(std::string_view("MUT1"));
    std::vector<Insurer> out;
    for (bool on = mutual.first(); on; on = mutual.next())
        out.push_back(insurerOf(mutual));
    return out;
}

std::vector<Plan> insurerPlans(table::Table& tablam, std::string_view codmut) {
    tablam.setOrder(std::string_view("TABM1"));
    const std::string key = table::SeekKey().text("PLA", 3).text(codmut, kCodeWidth).str();
    std::vector<Plan> out;
    if (!tablam.seek(key))
        return out;
    // The key is only the front part of the index key, so the walk goes on while the row still
    // begins with it: for insurer 123, "PLA123001" and "PLA123002" are taken and "PLA124001" ends
    // it.
    for (; !tablam.eof() && tablam.currentKey().compare(0, key.size(), key) == 0; tablam.next())
        out.push_back(planOf(tablam));
    return out;
}

std::optional<Plan> findPlan(table::Table& tablam, std::string_view codmut,
                             std::string_view planCode) {
    tablam.setOrder(std::string_view("TABM1"));
    const std::string key =
        table::SeekKey().text("PLA", 3).text(codmut, kCodeWidth).text(planCode, kPlanWidth).str();
    if (!tablam.seek(key, table::SeekRule::Exact))
        return std::nullopt;
    return planOf(tablam);
}

table::Decimal planPercent(std::string_view tabdat) {
    // The size test comes first because substr throws when it starts past the end; a text that
    // stops inside the percent gives what there is.
    const std::string_view text =
        tabdat.size() > kPercentAt ? tabdat.substr(kPercentAt, kPercentWidth) : std::string_view();
    // " 70.5 " becomes 70.50; text that does not parse becomes 0.00.
    std::optional<table::Decimal> d = table::Decimal::parse(table::trim(text));
    return (d ? *d : table::Decimal::fromUnits(0, 2)).rescaled(2);
}

std::string planCaption(std::string_view tabdat) {
    std::string percent = planPercent(tabdat).toString();
    // Lines the percents up on the right: "40.00" gets one blank, "100.00" none. A longer number
    // is kept whole and widens the caption.
    if (percent.size() < kPercentWidth)
        percent.insert(0, kPercentWidth - percent.size(), ' ');
    return padded(tabdat, kNameEnd) + " " + percent;
}

}  // namespace korvex::accounts
