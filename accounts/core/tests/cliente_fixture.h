/*
 * Builds a CLIENTE table file from literal customers: writeCliente replaces the file, opens it and
 * hands each row in turn to addCustomer, which fills a blank record and appends it.
 */
#pragma once
// A CLIENTE table for the balance selections: customers with the month
// columns given, in the order given.
#include <filesystem>
#include <map>
#include <string>

#include "accounts/core/tables.h"
#include "platform/table/table.h"

namespace korvex::accounts::testing {

struct Customer {
    const char* clicod;
    const char* clinom;
    std::map<std::string, const char*> months;  // "CLIENE" -> "12.50"
    bool deleted = false;
};

inline void addCustomer(table::Table& t, const Customer& c) {
    table::Record r = t.blankRecord();
    r.setString("CLICOD", c.clicod);
    r.setString("CLINOM", c.clinom);
    for (const auto& [column, amount] : c.months) {
        r.setDecimal(column, *table::Decimal::parse(amount));
    }
    t.append(r);
    // The row is appended first and then marked, because deleteRecord acts on the current row;
    // doing it earlier would hit another one.
    if (c.deleted) {
        t.deleteRecord();
    }
}

inline void writeCliente(const std::filesystem::path& file, std::initializer_list<Customer> rows) {
    table::Table::create(file, tables::cliente(), table::CreateMode::Replace);
    table::Table t = table::Table::open(file, tables::cliente());
    for (const Customer& c : rows) {
        addCustomer(t, c);
    }
}

}  // namespace korvex::accounts::testing
