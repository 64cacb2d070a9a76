#include "stock/core/valued_stock.h"

#include <string_view>

#include "platform/table/value.h"

namespace korvex::stock {

using table::Decimal;
using table::Record;
using table::Result;
using table::Value;

namespace {

// The values' width: ten digits of whole pesos hold a pharmacy's stock.
constexpr int kValueLength = 12;

bool sectionPasses(StockListing listing, std::string_view seccion, std::string_view section) {
    const std::string_view chosen = table::trimRight(section);
    if (chosen.empty())
        return true;  // no section chosen: every section
    const std::string_view own = table::trimRight(seccion);
    if (listing == StockListing::ByLaboratory && own.empty())
        return true;
    // seccion is one character; comparing its trimmed text to the letter
    // leaves out a blank section in the other two listings.
    return own == chosen;
}

bool hasStock(StockListing listing, const Record& r) {
    const Decimal zero;
    if (r.getDecimal("STOACT") > zero)
        return true;
    return listing == StockListing::Differences && r.getDecimal("STOFRA") > zero;
}

}  // namespace

const std::vector<std::string>& fieldsRead(StockListing listing) {
    static const std::vector<std::string> valued{"CODIGO",   "NOMBRE", "PRESENTA", "LABORATOR",
                                                 "LABORA",   "PRECIO", "STOACT",   "STOFRA",
                                                 "UNIDADES", "SECCION"};
    static const std::vector<std::string> differences = [] {
        std::vector<std::string> f = valued;
        f.push_back("STOINI");
        f.push_back("STOI_E");
        return f;
    }();
    return listing == StockListing::Differences ? differences : valued;
}

Decimal valueAtPublicPrice(std::int64_t stoact, std::int64_t stofra, const Decimal& precio,
                           std::int64_t unidades) {
    const Decimal packs = Decimal::fromInt(stoact) * precio;
    // The closed packs' value is exact to the cent; only the loose units'
    // share of a pack is rounded, so the sum is rounded once.
    const Decimal loose = Decimal::divide(Decimal::fromInt(stofra) * precio,
                                          Decimal::fromInt(unidades == 0 ? 1 : unidades), 2);
    return (packs + loose).rescaled(2);
}

Decimal valueAtPharmacyPrice(const Decimal& valpub, const Decimal& fri) {
    return Decimal::divide(valpub * (Decimal::fromInt(100) - fri), Decimal::fromInt(100), 2);
}

Result selectValuedStock(table::Table& listed, const ValuedStockInput& input) {
    std::vector<std::string> missing;
    for (const std::string& f : fieldsRead(input.listing))
        if (!listed.hasField(f))
            missing.push_back(f);
    if (!missing.empty()) {
        std::string names;
        for (const std::string& f : missing)
            names += (names.empty() ? "" : ", ") + f;
        throw MissingStockFields(
            missing, listed.path().filename().string() + ": le faltan los campos " + names);
    }

    Result rows = table::selectFrom(listed, [&](const Record& r) {
        return hasStock(input.listing, r) &&
               sectionPasses(input.listing, r.raw("SECCION"), input.section);
    });

    table::Schema schema = rows.schema();
    schema.push_back({"VALPUB", table::FieldType::Numeric, kValueLength, 2});
    schema.push_back({"VALFAR", table::FieldType::Numeric, kValueLength, 2});
    Result out(schema);
    out.reserve(rows.rowCount());
    const std::size_t stoact = rows.column("STOACT"), stofra = rows.column("STOFRA"),
                      precio = rows.column("PRECIO"), unidades = rows.column("UNIDADES");
    for (const Result::Row& in : rows.rows()) {
        Result::Row row = in;
        auto whole = [&](std::size_t c) {
            return row[c].kind() == Value::Kind::Number ? row[c].asNumber().toInt64()
                                                        : std::int64_t{0};
        };
        const int unidadesScale =
            row[unidades].kind() == Value::Kind::Number ? row[unidades].asNumber().scale() : 0;
        if (whole(unidades) == 0)
            row[unidades] = Value::number(Decimal(1, 0).rescaled(unidadesScale));
        const Decimal price =
            row[precio].kind() == Value::Kind::Number ? row[precio].asNumber() : Decimal(0, 2);
        const Decimal valpub =
            valueAtPublicPrice(whole(stoact), whole(stofra), price, whole(unidades));
        row.push_back(Value::number(valpub));
        row.push_back(Value::number(valueAtPharmacyPrice(valpub, input.fri)));
        out.addRow(std::move(row));
    }

    std::vector<table::SortKey> order{table::SortKey::column("LABORA")};
    if (input.listing == StockListing::ByLaboratory)
        order.push_back(table::SortKey::column("SECCION"));
    order.push_back(table::SortKey::column("NOMBRE"));
    order.push_back(table::SortKey::column("PRESENTA"));
    return table::orderBy(out, order);
}

}  // namespace korvex::stock
