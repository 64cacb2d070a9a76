/*
 * Keeps one table of named values through which forms pass data to each other. The constructor
 * declares the fixed names, and declare() adds or replaces entries; get() and set() accept
 * declared names and throw VariableError for others. The helpers for login, titles, period and
 * reports go through these two, so the same checks hold for them.
 */
#include "platform/forms/public_variables.h"

namespace korvex::forms {

using report::Value;

PublicVariables::PublicVariables() {
    declare("voy", Value::text("*"));
    declare("wvende", Value::text(""));
    for (int i = 1; i <= kRights; ++i) {
        declare("wprog" + std::to_string(i), Value::logical(false));
    }
    for (const char* n : {"rn1", "rn2", "rn3", "camino", "XX"}) {
        declare(n, Value::text(""));
    }
    declare("fed", Value::date({}));
    declare("feh", Value::date({}));
    // The calendar picker's hand-over: the first date chosen, and "S" once
    // one was.
    declare("fecha", Value::date({}));
    declare("cie_cale", Value::text("N"));
}

// Replaces an existing entry whole, kind included, without the kind check that set() makes.
void PublicVariables::declare(std::string_view name, Value initial) {
    values_.insert_or_assign(std::string(name), std::move(initial));
}

bool PublicVariables::has(std::string_view name) const {
    return values_.find(name) != values_.end();
}

const Value& PublicVariables::get(std::string_view name) const {
    auto it = values_.find(name);
    if (it == values_.end()) {
        throw VariableError("public variable " + std::string(name) + " is not declared");
    }
    return it->second;
}

void PublicVariables::set(std::string_view name, Value v) {
    auto it = values_.find(name);
    if (it == values_.end()) {
        throw VariableError("public variable " + std::string(name) + " is not declared");
    }
    // The kinds are compared when both the old and the new value are non-null; a null may replace
    // a value or be replaced.
    if (!v.isNull() && !it->second.isNull() && v.kind() != it->second.kind()) {
        throw VariableError("public variable " + std::string(name) +
                            " holds another kind of value");
    }
    it->second = std::move(v);
}

bool PublicVariables::right(int n) const {
    // Checked before the name is built, so right(26) throws even if some form declared a
    // "wprog26".
    if (n < 1 || n > kRights) {
        throw VariableError("there is no right " + std::to_string(n));
    }
    return get("wprog" + std::to_string(n)).asLogical();
}

void PublicVariables::setLogin(bool granted, std::string seller, const std::vector<int>& rights) {
    // Cleared before the outcome is looked at, so rights of an earlier login do not add to the new
    // ones.
    for (int i = 1; i <= kRights; ++i) {
        set("wprog" + std::to_string(i), Value::logical(false));
    }
    set("wvende", Value::text(std::move(seller)));
    if (!granted) {
        set("voy", Value::text("*"));
        return;
    }
    for (int r : rights) {
        // A number outside 1..25 throws here, before `voy` is set to granted.
        right(r);  // range check
        set("wprog" + std::to_string(r), Value::logical(true));
    }
    set("voy", Value::text(" "));
}

void PublicVariables::setTitleLines(std::string a, std::string b, std::string c) {
    setText("rn1", std::move(a));
    setText("rn2", std::move(b));
    setText("rn3", std::move(c));
}

void PublicVariables::setPeriod(report::Date from, report::Date to) {
    setDate("fed", std::move(from));
    setDate("feh", std::move(to));
}

report::Variables PublicVariables::forReport(const std::vector<std::string>& names) const {
    report::Variables out;
    for (const std::string& n : names) {
        out.insert_or_assign(n, get(n));
    }
    return out;
}

// Built on the first call; later calls return the same object.
PublicVariables& publicVariables() {
    static PublicVariables vars;
    return vars;
}

}  // namespace korvex::forms
