/*
 * Finds STOCK record numbers by key, seeking in an index where the handle has it open and scanning
 * the table where it does not. Apart from findByNamePrefix, the public finders only pair an index
 * with its field and leave the work to findExact or findPrefix. useOrder decides the route, and
 * OrderKept must be alive before it changes the order. The prefix scans work out the key order by
 * hand, since a scan does not deliver rows in that order.
 */
#include "stock/core/product_finder.h"

#include <algorithm>

#include "platform/table/errors.h"
#include "platform/table/seek_key.h"

namespace korvex::stock {

using table::Record;
using table::Table;

// For a width of 7, "1234" gains three blanks and "123456789" becomes "1234567".
std::string padded(std::string_view text, std::size_t width) {
    std::string s(text.substr(0, std::min(text.size(), width)));
    s.resize(width, ' ');
    return s;
}

namespace {

// Sets the order `index`; false when the caller did not open that index:
// the search reads the table then.
bool useOrder(Table& t, std::string_view index) {
    try {
        t.setOrder(index);
        return true;
    } catch (const table::TableError& e) {
        if (e.code() == table::ErrorCode::NotFound)
            return false;
        // Only NotFound leads to the scan; other table errors go up to the caller, so they are not
        // taken for an index left unopened.
        throw;
    }
}

// Walks the index from `key` while the field begins with `prefix`, skipping
// deleted rows (a handle may show them); `take` returns false to stop.
template <typename Take>
void walk(Table& t, int f, std::string_view key, std::string_view prefix, Take take) {
    // The field must lead the index key: rows sharing the prefix then lie side by side, starting
    // where the seek lands.
    if (!t.seek(key, table::SeekRule::Prefix))
        return;
    for (bool on = true; on && !t.eof(); on = t.next()) {
        // Keys are in order, so the first row without the prefix ends the run. A deleted row that
        // has it is stepped over without a call to `take`.
        if (t.record().raw(f).substr(0, prefix.size()) != prefix)
            return;
        if (!t.isDeleted() && !take(t.recno()))
            return;
    }
}

std::optional<std::uint32_t> findExact(Table& t, std::string_view index, std::string_view field,
                                       std::string_view key) {
    const int f = t.fieldIndex(field);
    {
        // The inner block ends the life of `kept` before the scan below, so the fallback also runs
        // with the caller's order back in place.
        table::OrderKept kept(t);
        if (useOrder(t, index)) {
            const std::string want =
                padded(key, static_cast<std::size_t>(t.fields()[f].def.length));
            std::optional<std::uint32_t> found;
            // `want` fills the whole field, so as a prefix it matches only an equal value.
            // Returning false stops at the first live row.
            walk(t, f, want, want, [&](std::uint32_t n) {
                found = n;
                return false;
            });
            return found;
        }
    }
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

std::optional<std::uint32_t> findPrefix(Table& t, std::string_view index, std::string_view field,
                                        std::string_view prefix) {
    const int f = t.fieldIndex(field);
    if (prefix.empty() || prefix.size() > static_cast<std::size_t>(t.fields()[f].def.length))
        return std::nullopt;
    {
        table::OrderKept kept(t);
        if (useOrder(t, index)) {
            std::optional<std::uint32_t> found;
            walk(t, f, prefix, prefix, [&](std::uint32_t n) {
                found = n;
                return false;
            });
            return found;
        }
    }
    // Without the index: the smallest key that begins with the prefix, as
    // the seek would find it (bytes unsigned, then record number).
    std::optional<std::uint32_t> found;
    std::string best;
    // The scan has to run to the end, as a smaller key can turn up later: for prefix "12", record
    // 1 with "1250000" gives way to record 2 with "1210000".
    t.scan([&](std::uint32_t recno, const Record& r) {
        std::string_view v = r.raw(f);
        if (!r.isDeleted() && v.substr(0, prefix.size()) == prefix) {
            std::string key(v);
            auto less = [](const std::string& a, const std::string& b) {
                // Where char is signed, a plain comparison would put bytes of 0x80 and above
                // before the letters.
                return std::lexicographical_compare(
                    a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
                    });
            };
            // Strictly less, so among equal keys the record met first stays.
            if (!found || less(key, best)) {
                found = recno;
                best = key;
            }
        }
        return true;
    });
    return found;
}

}  // namespace

std::optional<std::uint32_t> findByTroquelPrefix(Table& stock, std::string_view prefix) {
    return findPrefix(stock, "STO4", "TROQUEL", prefix);
}

std::optional<std::uint32_t> findByBarcodePrefix(Table& stock, std::string_view prefix) {
    return findPrefix(stock, "STO7", "CODBARRA", prefix);
}

std::optional<std::uint32_t> findByCode(Table& stock, std::string_view codigo) {
    return findExact(stock, "STO1", "CODIGO", codigo);
}

std::optional<std::uint32_t> findByTroquel(Table& stock, std::string_view troquel) {
    return findExact(stock, "STO4", "TROQUEL", troquel);
}

std::optional<std::uint32_t> findByBarcode(Table& stock, std::string_view codbarra) {
    return findExact(stock, "STO7", "CODBARRA", codbarra);
}

std::vector<std::uint32_t> findByNamePrefix(Table& stock, std::string_view prefix) {
    const int f = stock.fieldIndex("NOMBRE");
    {
        table::OrderKept kept(stock);
        if (useOrder(stock, "STO2")) {
            std::vector<std::uint32_t> out;
            if (prefix.empty()) {
                for (bool on = stock.first(); on; on = stock.next())
                    out.push_back(stock.recno());
            } else {
                // Returning true keeps the walk going to the end of the prefix, and the rows
                // arrive already in name order.
                walk(stock, f, prefix, prefix, [&](std::uint32_t n) {
                    out.push_back(n);
                    return true;
                });
            }
            return out;
        }
    }
    std::vector<std::pair<std::string, std::uint32_t>> hits;
    stock.scan([&](std::uint32_t recno, const Record& r) {
        std::string_view name = r.raw(f);
        // An empty prefix equals the empty substr, so every live row passes.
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
        // std::sort does not keep equal elements in place, so equal names need this second test.
        return a.second < b.second;
    });
    std::vector<std::uint32_t> out;
    out.reserve(hits.size());
    for (auto& h : hits)
        out.push_back(h.second);
    return out;
}

}  // namespace korvex::stock
