#include "stock/core/log_join.h"

#include "platform/table/errors.h"

namespace korvex::stock {

int fieldIndexOf(const table::Table& t, std::string_view name) {
    const int i = t.fieldIndex(name);
    if (i < 0)
        throw table::TableError(table::ErrorCode::NotFound,
                                t.path().filename().string() + ": no field " + std::string(name));
    return i;
}

table::FieldDef fieldOf(const table::Table& t, std::string_view name) {
    return t.fields()[static_cast<std::size_t>(fieldIndexOf(t, name))].def;
}

FirstProducts::FirstProducts(table::Table& stock) {
    const int codigo = fieldIndexOf(stock, "CODIGO");
    stock.scan([&](std::uint32_t, const table::Record& r) {
        rows_.try_emplace(std::string(r.raw(codigo)), r);
        return true;
    });
}

const table::Record* FirstProducts::find(std::string_view codigo) const {
    auto it = rows_.find(std::string(codigo));
    return it == rows_.end() ? nullptr : &it->second;
}

table::Decimal legacyVal(std::string_view text) {
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos)
        return table::Decimal();
    bool negative = false;
    if (text[i] == '-' || text[i] == '+') {
        negative = text[i] == '-';
        ++i;
    }
    table::Decimal::Units units = 0;
    int scale = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        // Digits past what a voucher number can hold change nothing it is
        // compared with; they are not read, so that no text overflows.
        if (units > table::Decimal::Units(1) << 100)
            break;
        units = units * 10 + (c - '0');
        if (point)
            ++scale;
        if (scale == table::Decimal::kMaxScale)
            break;
    }
    return table::Decimal::fromUnits(negative ? -units : units, scale);
}

}  // namespace korvex::stock
