#include "stock/core/valued_stock.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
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

// Bytes of the text's length at the end of each field's key.
constexpr std::size_t kKeyLengthBytes = 2;

// A character field's key: its text without trailing blanks, padded with
// zero bytes to the field's width, then the text's length (big-endian).
// Byte order of two such keys is table::compareText's order of the texts: up
// to the shorter text's end the bytes decide; past it the longer one shows
// its own bytes against zeros, and a tie there (a text going on with zero
// bytes) goes to the shorter by the length.
void keyOf(std::string_view text, std::size_t width, char* out) {
    const std::string_view cut = table::trimRight(text).substr(0, width);
    std::memcpy(out, cut.data(), cut.size());
    out[width] = static_cast<char>((cut.size() >> 8) & 0xFF);
    out[width + 1] = static_cast<char>(cut.size() & 0xFF);
}

bool hasStock(StockListing listing, const Decimal& stoact, const Decimal& stofra) {
    const Decimal zero;
    if (stoact > zero)
        return true;
    return listing == StockListing::Differences && stofra > zero;
}

// The rows a listing takes, as stored: their bytes one after another, so
// that they are sorted before a value is made of them and each TSTO04 row is
// then built once, in its place.
struct PickedRows {
    std::size_t length = 0;  // one record's bytes
    std::string bytes;
    std::vector<std::uint32_t> recnos;

    std::size_t size() const { return recnos.size(); }
    std::string_view row(std::size_t i) const {
        return std::string_view(bytes).substr(i * length, length);
    }
};

// The places of the picked rows in the order of the `order` fields' values,
// ties in file order: what table::orderBy gives over those columns.
// Character fields, as STOCK's are, sort on one fixed-width key a row (see
// keyOf), so that a comparison is one memcmp instead of three comparisons of
// trimmed texts; another type (a chosen file's) sorts through Value::compare.
std::vector<std::size_t> sortedPlaces(const PickedRows& picked,
                                      const std::shared_ptr<const table::Layout>& layout,
                                      const std::vector<int>& order) {
    std::vector<std::size_t> places(picked.size());
    std::iota(places.begin(), places.end(), std::size_t{0});
    const std::vector<table::FieldLayout>& fields = layout->fields();
    std::size_t width = 0;
    bool characters = true;
    for (int f : order) {
        const table::FieldDef& def = fields[static_cast<std::size_t>(f)].def;
        characters = characters && def.type == table::FieldType::Character;
        width += static_cast<std::size_t>(def.length) + kKeyLengthBytes;
    }
    if (!characters) {
        const std::size_t keys = order.size();
        std::vector<Value> values(picked.size() * keys);
        Record r(layout);
        for (std::size_t i = 0; i < picked.size(); ++i) {
            r.assign(picked.row(i));
            for (std::size_t k = 0; k < keys; ++k)
                values[i * keys + k] = r.get(order[k]);
        }
        std::stable_sort(places.begin(), places.end(), [&](std::size_t a, std::size_t b) {
            for (std::size_t k = 0; k < keys; ++k)
                if (const int cmp = Value::compare(values[a * keys + k], values[b * keys + k]);
                    cmp != 0)
                    return cmp < 0;
            return false;
        });
        return places;
    }
    std::string keys(picked.size() * width, '\0');
    for (std::size_t i = 0; i < picked.size(); ++i) {
        char* at = keys.data() + i * width;
        const std::string_view row = picked.row(i);
        for (int f : order) {
            const table::FieldLayout& field = fields[static_cast<std::size_t>(f)];
            const auto length = static_cast<std::size_t>(field.def.length);
            keyOf(row.substr(static_cast<std::size_t>(field.offset), length), length, at);
            at += length + kKeyLengthBytes;
        }
    }
    std::stable_sort(places.begin(), places.end(), [&](std::size_t a, std::size_t b) {
        return std::memcmp(keys.data() + a * width, keys.data() + b * width, width) < 0;
    });
    return places;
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

    // The rows are picked and sorted as bytes, and each is made into values
    // once, in its place: a whole STOCK is some two million values, and every
    // pass over them (a selection, a row widened by two columns, a sorted
    // copy) cost more than the listing's pagination.
    const std::vector<table::FieldLayout>& fields = listed.fields();
    table::Schema schema;
    schema.reserve(fields.size() + 2);
    bool memo = false;
    for (const table::FieldLayout& f : fields) {
        schema.push_back(f.def);
        memo = memo || f.def.type == table::FieldType::Memo;
    }
    schema.push_back({"VALPUB", table::FieldType::Numeric, kValueLength, 2});
    schema.push_back({"VALFAR", table::FieldType::Numeric, kValueLength, 2});
    const int stoact = listed.fieldIndex("STOACT"), stofra = listed.fieldIndex("STOFRA"),
              precio = listed.fieldIndex("PRECIO"), unidades = listed.fieldIndex("UNIDADES"),
              seccion = listed.fieldIndex("SECCION");

    PickedRows picked;
    picked.length = static_cast<std::size_t>(listed.recordLength());
    listed.scan([&](std::uint32_t recno, const Record& r) {
        if (hasStock(input.listing, r.getDecimal(stoact), r.getDecimal(stofra)) &&
            sectionPasses(input.listing, r.raw(seccion), input.section)) {
            picked.bytes.append(r.bytes());
            picked.recnos.push_back(recno);
        }
        return true;
    });

    std::vector<int> order{listed.fieldIndex("LABORA")};
    if (input.listing == StockListing::ByLaboratory)
        order.push_back(seccion);
    order.push_back(listed.fieldIndex("NOMBRE"));
    order.push_back(listed.fieldIndex("PRESENTA"));
    const std::vector<std::size_t> places = sortedPlaces(picked, listed.layout(), order);

    Result out(std::move(schema));
    out.reserve(picked.size());
    // Memo texts are read from the memo file by moving the handle: it is put
    // back where it stood, as every selection leaves it.
    const std::uint32_t keep = listed.eof() || listed.bof() ? 0 : listed.recno();
    Record r(listed.layout());
    for (std::size_t place : places) {
        r.assign(picked.row(place));
        Result::Row row;
        row.reserve(fields.size() + 2);
        for (std::size_t i = 0; i < fields.size(); ++i)
            row.push_back(r.get(static_cast<int>(i)));
        if (memo) {
            listed.goTo(picked.recnos[place]);
            for (std::size_t c = 0; c < fields.size(); ++c)
                if (fields[c].def.type == table::FieldType::Memo)
                    row[c] = Value::text(listed.getMemo(static_cast<int>(c)));
        }
        auto whole = [&](int field) {
            const Value& v = row[static_cast<std::size_t>(field)];
            return v.kind() == Value::Kind::Number ? v.asNumber().toInt64() : std::int64_t{0};
        };
        Value& units = row[static_cast<std::size_t>(unidades)];
        const int unidadesScale =
            units.kind() == Value::Kind::Number ? units.asNumber().scale() : 0;
        if (whole(unidades) == 0)
            units = Value::number(Decimal(1, 0).rescaled(unidadesScale));
        const Value& priceValue = row[static_cast<std::size_t>(precio)];
        const Decimal price =
            priceValue.kind() == Value::Kind::Number ? priceValue.asNumber() : Decimal(0, 2);
        const Decimal valpub =
            valueAtPublicPrice(whole(stoact), whole(stofra), price, whole(unidades));
        row.push_back(Value::number(valpub));
        row.push_back(Value::number(valueAtPharmacyPrice(valpub, input.fri)));
        out.addRow(std::move(row));
    }
    if (memo) {
        if (keep)
            listed.goTo(keep);
        else
            listed.first();
    }
    return out;
}

}  // namespace korvex::stock
