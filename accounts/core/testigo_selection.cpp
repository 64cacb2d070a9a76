/*
 * Builds the audit tape by joining voucher headers to their lines, insurer rows and card rows. One
 * pass over DIARIO picks and sorts the headers, and one over VENTAR gathers their card codes.
 * Lines and insurer rows are then sought by the voucher's key, which has to be built the same way
 * for all of them. Names come from master tables through caches, so each code is sought once. The
 * index orders are set before the main loop and must stay as they are until it ends, because the
 * seeks and key widths depend on them.
 */
#include "accounts/core/testigo_selection.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "accounts/core/caj01_cash.h"
#include "platform/table/seek_key.h"

namespace korvex::accounts {

namespace {

using table::Decimal;
using table::FieldDef;
using table::Table;
using table::Value;

// Two amounts of 99999.99 add up to 199999.98, nine characters, and the sign makes ten.
constexpr int kSumWidth = 10;       // efectivo, ctacte, tarjeta: two 8,2 buckets and a sign
constexpr int kNameOfProduct = 20;  // the part of `nombre` the tape keeps

// Cuts as well as pads: "7" becomes "7 " and "123" becomes "12". The header scan compares stored
// bytes, so an unpadded "7" would match nothing.
std::string padded2(std::string s) {
    s.resize(2, ' ');
    return s;
}

// The source field's definition under the tape's name.
FieldDef copied(const Table& t, std::string_view source, const char* as) {
    const int i = t.fieldIndex(source);
    FieldDef def = t.fields()[static_cast<std::size_t>(i)].def;
    def.name = as;
    return def;
}

FieldDef sum(const char* name) {
    return {name, table::FieldType::Numeric, kSumWidth, 2};
}

// A voucher's identity as MOV1 and VMT1 begin: type, point, number (8).
std::string voucherKey(std::string_view tip, std::string_view ptem, const Decimal& nro) {
    // Fixed widths keep the parts apart, so that one voucher's key cannot be the beginning of
    // another's.
    return table::SeekKey().text(tip, 2).text(ptem, 4).number(nro, 8).str();
}

// The rows of `t` (in the order named) whose key begins with `key`.
template <typename Fn>
void eachWithKey(Table& t, const std::string& key, Fn fn) {
    // The caller must have set the order whose keys begin this way. `fn` must not move `t`, since
    // the step to the next row starts from where `t` stands.
    if (!t.seek(key))
        return;
    // Keys with the same beginning lie together in the index, so the first one that differs ends
    // the voucher.
    while (!t.eof() && t.currentKey().compare(0, key.size(), key) == 0) {
        fn(t.record());
        t.next();
    }
}

// A master table's text by its code, looked up once per code.
class NameOf {
  public:
    // Leaves the table in the given order. The key width is read once here, so the order must not
    // change while the object is in use.
    NameOf(Table& t, const char* index, const char* field) : t_(t), field_(t.fieldIndex(field)) {
        t_.setOrder(std::string_view(index));
        width_ = t_.orderKeyLength();
    }
    const std::string& operator()(std::string_view code) {
        // Padding to the index width makes one cache entry of a code with or without its trailing
        // blanks, and gives the exact seek a full key.
        std::string key = table::keyText(code, width_);
        auto it = cache_.find(key);
        if (it != cache_.end())
            return it->second;
        std::string name;
        if (t_.seek(key, table::SeekRule::Exact))
            name = std::string(t_.record().raw(field_));
        // A code that was not found is cached too, with an empty name, so it is not sought again.
        // The reference stays good after later lookups, since an unordered_map does not move its
        // elements when it grows.
        return cache_.emplace(std::move(key), std::move(name)).first->second;
    }

  private:
    Table& t_;
    int field_;
    int width_ = 0;
    std::unordered_map<std::string, std::string> cache_;
};

// Holds its own copies of the header's values, because the scan has moved on by the time the lines
// are joined.
struct Header {
    Value diatip, diafec, diafectur, diaptem, dianro, diatdto, diacajnro, osocial;
    Decimal efectivo, ctacte, tarjeta;
    std::string key;  // type, point, number as MOV1 begins
};

bool typeMatches(Caj02mType type, std::string_view tip) {
    switch (type) {
        case Caj02mType::Fiscal:
            return tip == "04" || tip == "11";
        case Caj02mType::Todo:
            return true;
        case Caj02mType::EstadoX0:
            return tip == "0X";
        case Caj02mType::EstadoXI:
            return tip == "0I";
    }
    return false;
}

}  // namespace

AuditTape selectTestigo(const TestigoTables& tables, const TestigoInputs& in) {
    Table& diario = tables.diario;
    Table& movim = tables.movim;
    Table& vtamut = tables.vtamut;
    Table& stock = tables.stock;

    // The column order here is the order of the values in the addRow call below; a column added or
    // moved in one must be changed in the other.
    const table::Schema schema{
        copied(diario, "DIATIP", "DIATIP"),
        copied(diario, "DIAFEC", "DIAFEC"),
        copied(diario, "DIAFECTUR", "DIAFECTUR"),
        copied(diario, "DIAPTEM", "DIAPTEM"),
        copied(diario, "DIANRO", "DIANRO"),
        sum("EFECTIVO"),
        copied(movim, "MOVART", "MOVART"),
        copied(movim, "MOVPUN", "MOVPUN"),
        copied(movim, "MOVCAN", "MOVCAN"),
        copied(movim, "MOVVEND", "MOVVEND"),
        copied(movim, "MOVHOR", "MOVHOR"),
        copied(movim, "MOVCLI", "MOVCLI"),
        copied(movim, "MOVFRA", "MOVFRA"),
        copied(diario, "DIATDTO", "DIATDTO"),
        copied(diario, "DIACAJNRO", "DIACAJNRO"),
        sum("CTACTE"),
        copied(diario, "DIACAJ05", "OSOCIAL"),
        sum("TARJETA"),
        copied(vtamut, "VMMUT", "CODIOSC"),
        copied(tables.mutual, "NOMMUT", "NOMMUT"),
        copied(tables.ventar, "VTCTAR", "CODITAR"),
        copied(tables.tarjetas, "NOMBRE", "NOMTAR"),
        // Nothing of the presentation is cut: 20 of the name and all of presenta.
        {"PRODUCTO", table::FieldType::Character,
         kNameOfProduct +
             stock.fields()[static_cast<std::size_t>(stock.fieldIndex("PRESENTA"))].def.length,
         0},
        copied(tables.vende, "VENNOM", "VENDEDOR"),
        copied(tables.cliente, "CLINOM", "CLIENTES"),
    };

    // The headers of the cash, of the type, with the point's digit.
    const std::string nro = padded2(in.cashNro);
    // Point 3 gives '3'. With no choice this is '0', but the scan then skips the digit test. A
    // point above 9 would not give a digit.
    const char digit = static_cast<char>('0' + in.point);
    std::vector<Header> headers;
    diario.scan([&](std::uint32_t, const table::Record& r) {
        const std::string_view tip = r.raw("DIATIP");
        const std::string_view ptem = r.raw("DIAPTEM");
        // The length is tested before the fourth character is read. An empty cash date selects the
        // headers whose DIAFECTUR is empty. Returning true passes over the row and goes on with
        // the scan.
        if (r.raw("DIACAJNRO") != nro || !typeMatches(in.type, tip) ||
            (in.point != 0 && (ptem.size() < 4 || ptem[3] != digit)) ||
            r.getDate("DIAFECTUR") != in.cashDate)
            return true;
        Header h;
        h.diatip = Value::text(std::string(tip));
        h.diafec = Value::date(r.getDate("DIAFEC"));
        h.diafectur = Value::date(r.getDate("DIAFECTUR"));
        h.diaptem = Value::text(std::string(ptem));
        const Decimal number = r.getDecimal("DIANRO");
        h.dianro = Value::number(number);
        h.diatdto = Value::number(r.getDecimal("DIATDTO"));
        h.diacajnro = Value::text(std::string(r.raw("DIACAJNRO")));
        h.osocial = Value::number(r.getDecimal("DIACAJ05"));
        // Each of the three amounts adds two buckets, brought to the two decimals of its column.
        // DIACAJ05 belongs to none of them and goes out alone as OSOCIAL.
        h.efectivo = (r.getDecimal("DIACAJ01") + r.getDecimal("DIACAJ02")).rescaled(2);
        h.ctacte = (r.getDecimal("DIACAJ03") + r.getDecimal("DIACAJ04")).rescaled(2);
        h.tarjeta = (r.getDecimal("DIACAJ06") + r.getDecimal("DIACAJ07")).rescaled(2);
        h.key = voucherKey(tip, ptem, number);
        headers.push_back(std::move(h));
        return true;
    });
    // Vouchers of different types can share point and number; the stable sort leaves those in the
    // order DIARIO was read.
    std::stable_sort(headers.begin(), headers.end(), [](const Header& a, const Header& b) {
        const int byPoint = Value::compare(a.diaptem, b.diaptem);
        return byPoint != 0 ? byPoint < 0 : Value::compare(a.dianro, b.dianro) < 0;
    });

    // Both results get the columns now, so a cash without vouchers still returns two empty tables
    // of the right shape.
    AuditTape tape{table::Result(schema), table::Result(schema)};
    if (headers.empty())
        return tape;

    // The card rows of the vouchers chosen: VENTAR has no index on the
    // voucher's identity alone, so one pass over it.
    std::unordered_set<std::string> wanted;
    for (const Header& h : headers)
        wanted.insert(h.key);
    // The codes of a voucher stay in the order VENTAR was read, and a card used twice is listed
    // twice.
    std::unordered_map<std::string, std::vector<std::string>> cards;
    tables.ventar.scan([&](std::uint32_t, const table::Record& r) {
        std::string key = voucherKey(r.raw("VTCTIP"), r.raw("VTCPTEM"), r.getDecimal("VTCNRO"));
        if (wanted.count(key))
            cards[key].emplace_back(r.raw("VTCTAR"));
        return true;
    });

    movim.setOrder(std::string_view("MOV1"));
    vtamut.setOrder(std::string_view("VMT1"));
    NameOf insurerName(tables.mutual, "MUT1", "NOMMUT");
    NameOf cardName(tables.tarjetas, "TAR01", "NOMBRE");
    NameOf sellerName(tables.vende, "VEN1", "VENNOM");
    NameOf customerName(tables.cliente, "CLI1", "CLINOM");
    stock.setOrder(std::string_view("STO1"));
    std::unordered_map<std::string, std::string> products;
    // Works as NameOf does, but joins two fields. The raw name keeps its trailing blanks, so a
    // short name does not pull the presentation to the left. A product STOCK lacks gives an empty
    // text.
    auto product = [&](std::string_view code) -> const std::string& {
        std::string key = table::keyText(code, stock.orderKeyLength());
        auto it = products.find(key);
        if (it != products.end())
            return it->second;
        std::string text;
        if (stock.seek(key, table::SeekRule::Exact))
            text = std::string(stock.record().raw("NOMBRE").substr(0, kNameOfProduct)) +
                   std::string(stock.record().raw("PRESENTA"));
        return products.emplace(std::move(key), std::move(text)).first->second;
    };

    // One empty code stands in for a missing insurer or card list, so the loops below still run
    // once; with an empty list the voucher's lines would vanish from the tape. It is declared
    // outside the loop because `cardCodes` may refer to it.
    const std::vector<std::string> noCode{std::string()};
    for (const Header& h : headers) {
        std::vector<std::string> insurers;
        eachWithKey(vtamut, h.key,
                    [&](const table::Record& r) { insurers.emplace_back(r.raw("VMMUT")); });
        if (insurers.empty())
            insurers = noCode;
        auto cardsOf = cards.find(h.key);
        const std::vector<std::string>& cardCodes =
            cardsOf == cards.end() ? noCode : cardsOf->second;
        // A voucher with 3 lines, 2 insurer rows and 2 card rows gives 12 tape rows. The header's
        // amounts repeat in each, so adding up EFECTIVO over the tape counts a voucher more than
        // once.
        eachWithKey(movim, h.key, [&](const table::Record& line) {
            // These views point into the current line's record. They stay usable through the
            // lookups below, which move only the other tables.
            const std::string_view vend = line.raw("MOVVEND");
            const std::string_view cli = line.raw("MOVCLI");
            const Value art = Value::text(std::string(line.raw("MOVART")));
            const Value producto = Value::text(product(line.raw("MOVART")));
            const Value vendedor = Value::text(sellerName(vend));
            const Value clientes = Value::text(customerName(cli));
            for (const std::string& insurer : insurers) {
                for (const std::string& card : cardCodes) {
                    tape.ttestigo.addRow({
                        h.diatip,
                        h.diafec,
                        h.diafectur,
                        h.diaptem,
                        h.dianro,
                        Value::number(h.efectivo),
                        art,
                        Value::number(line.getDecimal("MOVPUN")),
                        Value::number(line.getDecimal("MOVCAN")),
                        Value::text(std::string(vend)),
                        Value::text(std::string(line.raw("MOVHOR"))),
                        Value::text(std::string(cli)),
                        Value::number(line.getDecimal("MOVFRA")),
                        h.diatdto,
                        h.diacajnro,
                        Value::number(h.ctacte),
                        h.osocial,
                        Value::number(h.tarjeta),
                        Value::text(insurer),
                        Value::text(insurer.empty() ? std::string() : insurerName(insurer)),
                        Value::text(card),
                        Value::text(card.empty() ? std::string() : cardName(card)),
                        producto,
                        vendedor,
                        clientes,
                    });
                }
            }
        });
    }

    // With a point chosen, this agrees with the header scan. With none, the scan took every point
    // but this keeps only digit value 0: a voucher of point "0003" is in `ttestigo` and not in
    // `testigo`.
    tape.testigo = table::filter(tape.ttestigo, [&](const table::RowRef& row) {
        return typeMatches(in.type, row.text("DIATIP")) &&
               pointDigitValue(row.text("DIAPTEM")) == in.point;
    });
    return tape;
}

}  // namespace korvex::accounts
