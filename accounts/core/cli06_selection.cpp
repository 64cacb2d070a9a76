#include "accounts/core/cli06_selection.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/table/seek_key.h"

namespace korvex::accounts {

namespace {

constexpr int kCodeWidth = 4;     // clicod, movcli
constexpr int kProductWidth = 7;  // codigo, movart

const std::vector<std::string> kLineFields{"MOVFEC", "MOVNRO", "MOVCAN", "MOVFRA", "MOVPUN",
                                           "MOVIVA", "MOVDTO", "MOVART", "MOVCLI"};
const std::vector<std::string> kProductFields{"CODIGO", "NOMBRE", "PRESENTA", "LABORATOR"};

std::vector<int> fieldIndexes(const table::Table& t, const std::vector<std::string>& names) {
    std::vector<int> out;
    for (const std::string& n : names) {
        out.push_back(t.fieldIndex(n));
    }
    return out;
}

// The products of the lines, each sought once in STO1 (a year of one
// customer names a few hundred products of tens of thousands).
class ProductLookup {
  public:
    explicit ProductLookup(table::Table& stock)
        : stock_(stock), fields_(fieldIndexes(stock, kProductFields)) {
        stock_.setOrder("STO1");
    }
    // The product's columns; nullopt when STOCK has no such code.
    const std::optional<table::Result::Row>& of(std::string_view movart) {
        const std::string key = table::keyText(table::trimRight(movart), kProductWidth);
        auto [it, added] = cache_.try_emplace(key);
        if (added && stock_.seek(key, table::SeekRule::Exact)) {
            table::Result::Row row;
            for (int f : fields_) {
                row.push_back(stock_.record().get(f));
            }
            it->second = std::move(row);
        }
        return it->second;
    }

  private:
    table::Table& stock_;
    std::vector<int> fields_;
    std::unordered_map<std::string, std::optional<table::Result::Row>> cache_;
};

}  // namespace

Cli06Lookup cli06LookupOf(std::string_view typed) {
    const std::string padded = table::keyText(typed, kCodeWidth);
    if (padded == std::string(kCodeWidth, ' ')) {
        return Cli06Lookup::ByName;
    }
    return padded >= "AAAA" && padded <= "ZZZZ" ? Cli06Lookup::ByName : Cli06Lookup::ByCode;
}

table::Result selectCli06(table::Table& movim, table::Table& stock, const Cli06Inputs& in) {
    std::string code = in.code;
    std::erase(code, ' ');
    const table::OrderKept keepMovim(movim);
    const table::OrderKept keepStock(stock);
    const std::vector<int> lineFields = fieldIndexes(movim, kLineFields);
    const int movcli = movim.fieldIndex("MOVCLI");
    const int movfec = movim.fieldIndex("MOVFEC");
    const int movart = movim.fieldIndex("MOVART");
    ProductLookup products(stock);

    table::Schema schema;
    for (int f : lineFields) {
        schema.push_back(movim.fields()[static_cast<std::size_t>(f)].def);
    }
    for (const std::string& name : kProductFields) {
        schema.push_back(stock.fields()[static_cast<std::size_t>(stock.fieldIndex(name))].def);
    }

    // Physical order before the sort by number, so that lines of one voucher
    // number keep the order a scan gives them.
    std::vector<std::pair<std::uint32_t, table::Result::Row>> picked;
    auto take = [&](std::uint32_t recno, const table::Record& r) {
        if (!in.period.holds(r.getDate(movfec))) {
            return;
        }
        const auto& product = products.of(r.raw(movart));
        if (!product) {
            return;
        }
        table::Result::Row row;
        row.reserve(kLineFields.size() + kProductFields.size());
        for (int f : lineFields) {
            row.push_back(r.get(f));
        }
        row.insert(row.end(), product->begin(), product->end());
        picked.emplace_back(recno, std::move(row));
    };

    if (code.empty()) {
        // Every customer's lines: the whole table is read anyway.
        movim.scan([&](std::uint32_t recno, const table::Record& r) {
            take(recno, r);
            return true;
        });
    } else {
        // MOV4 is movcli + DTOS(movfec): the seek finds the code's first
        // line (a seek finds keys that begin with its text, so it cannot
        // start at a day that has no line), and a whole code stops after the
        // period's last day; a shorter one (a prefix of several codes) reads
        // each of its codes' lines.
        movim.setOrder("MOV4");
        const bool whole = code.size() >= static_cast<std::size_t>(kCodeWidth);
        for (bool on = movim.seek(code); on; on = movim.next()) {
            const table::Record& r = movim.record();
            if (!r.raw(movcli).starts_with(code)) {
                break;
            }
            if (whole && !in.period.to.empty() && r.getDate(movfec) > in.period.to) {
                break;
            }
            take(movim.recno(), r);
        }
    }

    std::sort(picked.begin(), picked.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    table::Result out(schema);
    out.reserve(picked.size());
    for (auto& [recno, row] : picked) {
        out.addRow(std::move(row));
    }
    return table::orderBy(out, {table::SortKey::column("MOVNRO")});
}

}  // namespace korvex::accounts
