#include "stock/core/product_finder.h"

#include <algorithm>

namespace korvex::stock {

using table::Record;
using table::Table;

std::string padded(std::string_view text, std::size_t width) {
    std::string s(text.substr(0, std::min(text.size(), width)));
    s.resize(width, ' ');
    return s;
}

namespace {

std::optional<std::uint32_t> findExact(Table& t, std::string_view field, std::string_view key) {
    const int f = t.fieldIndex(field);
    const std::string want = padded(key, static_cast<std::size_t>(t.fields()[f].def.length));
    std::optional<std::uint32_t> found;
    t.scan([&](std::uint32_t recno, const Record& r) {
        if (!r.isDeleted() && r.raw(f) == want) {
            found = recno;
            return false;
        }
        return true;
    });
    return found;
}

}  // namespace

std::optional<std::uint32_t> findByCode(Table& stock, std::string_view codigo) {
    return findExact(stock, "CODIGO", codigo);
}

std::optional<std::uint32_t> findByTroquel(Table& stock, std::string_view troquel) {
    return findExact(stock, "TROQUEL", troquel);
}

std::optional<std::uint32_t> findByBarcode(Table& stock, std::string_view codbarra) {
    return findExact(stock, "CODBARRA", codbarra);
}

std::vector<std::uint32_t> findByNamePrefix(Table& stock, std::string_view prefix) {
    const int f = stock.fieldIndex("NOMBRE");
    std::vector<std::pair<std::string, std::uint32_t>> hits;
    stock.scan([&](std::uint32_t recno, const Record& r) {
        std::string_view name = r.raw(f);
        if (!r.isDeleted() && name.substr(0, prefix.size()) == prefix) {
            hits.emplace_back(std::string(name), recno);
        }
        return true;
    });
    // Index order: the key's bytes unsigned, then the record number.
    std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
        auto byte = [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        };
        if (a.first != b.first) {
            return std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(),
                                                b.first.end(), byte);
        }
        return a.second < b.second;
    });
    std::vector<std::uint32_t> out;
    out.reserve(hits.size());
    for (auto& h : hits) out.push_back(h.second);
    return out;
}

}  // namespace korvex::stock
