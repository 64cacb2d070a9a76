/*
 * Holds the counter-sale logic: it sorts typed text into codes and names, looks up products,
 * sellers, customers and insurers, keeps the sale's lines in memory and builds the rows the
 * pickers show. A product entry goes through classifyEntry and findProduct to a record number,
 * productAt copies that record, and Mitemp::add makes a line of it. Mitemp keeps its lines in a
 * Result and changes them by copying the rows, editing the copy and putting it back. The list
 * functions share walkPrefix, which moves the table handle it is given.
 */
#include "invoicing/core/counter_sale.h"

#include <algorithm>

#include "accounts/core/insurers.h"
#include "platform/os/case_fold.h"
#include "platform/table/errors.h"
#include "platform/table/seek_key.h"
#include "platform/table/value.h"
#include "stock/core/lookup.h"
#include "stock/core/product_finder.h"

namespace korvex::invoicing::counter_sale {

using table::Decimal;
using table::FieldDef;
using table::FieldType;
using table::Result;
using table::Table;
using table::Value;

namespace {

constexpr std::size_t kEntryCodeLength = 7;  // a troquel, and the letters' window of an entry
constexpr int kSellerWidth = 2;              // vencod
constexpr int kCustomerWidth = 4;            // clicod
constexpr int kInsurerWidth = 3;             // codmut
constexpr std::size_t kPlanNameEnd = 20;     // tabdat 1-20

// A capital that byte order puts beyond "Z": Š Œ Ž Ÿ, À..Ö, Ø..Þ.
bool isUpperHalfCapital(unsigned char c) {
    // Four capitals sit apart in 0x80-0x9F. In the range below, 0xD7 is the multiplication sign,
    // and stopping at 0xDE leaves out ß and the small letters.
    if (c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9F)
        return true;
    return c >= 0xC0 && c <= 0xDE && c != 0xD7;
}

std::string trimmed(std::string_view s) {
    return std::string(table::trim(s));
}
std::string trimmedRight(std::string_view s) {
    return std::string(table::trimRight(s));
}
std::string blanks(std::size_t n) {
    return std::string(n, ' ');
}

FieldDef text(const char* name, int width) {
    return {name, FieldType::Character, width, 0};
}
FieldDef number(const char* name, int width, int decimals) {
    return {name, FieldType::Numeric, width, decimals};
}

// Rows of `t` in the order `index` from the first key beginning with
// `prefix` while their key does; deleted rows are hidden by the handle.
template <typename Take>
void walkPrefix(Table& t, std::string_view index, std::string_view prefix, Take take) {
    // Declared before setOrder, so it is constructed while the caller's order is still in force.
    table::OrderKept kept(t);
    t.setOrder(index);
    if (!t.seek(prefix, table::SeekRule::Prefix))
        return;
    // seek has already placed the handle on the first match, so next() runs only after a row is
    // handled. `take` must not move `t`, or the walk would go on from the wrong row.
    for (bool on = true; on && !t.eof(); on = t.next()) {
        // Keys are sorted, so the first one that differs ends the walk. The comparison is byte for
        // byte, with no folding of case, and a key shorter than the prefix does not match.
        if (t.currentKey().compare(0, prefix.size(), prefix) != 0)
            return;
        take(t.record());
    }
}

Value textOf(const table::Record& r, std::string_view field) {
    return Value::text(trimmedRight(r.raw(field)));
}

}  // namespace

const std::vector<std::string>& saleFolders() {
    // Built once and returned by reference, so callers may hold on to it.
    static const std::vector<std::string> folders{"\\oldsys\\prg\\dbf", "\\oldsys\\prg\\wventas"};
    return folders;
}

bool isNamePrefix(std::string_view typed, std::string_view low, std::string_view high) {
    const std::string_view t = table::trim(typed);
    if (t.empty())
        return false;
    // Must come before the range test: these bytes compare above "Z", so a name beginning with Ñ
    // would otherwise be taken for a code.
    if (isUpperHalfCapital(static_cast<unsigned char>(t.front())))
        return true;
    std::string over(t.substr(0, std::min(t.size(), low.size())));
    // With bounds AAAA and ZZZZ, "MAR" becomes "MAR " and passes, while "1234" sorts below and
    // "mar" above. A blank sorts before "A", so "A" alone becomes "A   " and falls below the lower
    // bound, though "AB" passes.
    over.resize(low.size(), ' ');
    return over.compare(low) >= 0 && over.compare(high.substr(0, low.size())) <= 0;
}

ProductEntry classifyEntry(std::string_view typed) {
    const std::string t = trimmed(typed);
    if (t.empty())
        return {};
    // Only the first seven characters decide between name and code. "12A4" is a name, "1234567" a
    // troquel and "12345678" a barcode; "12345678A" is a barcode too, its letter lying outside the
    // window.
    const std::size_t window = std::min(t.size(), kEntryCodeLength);
    for (std::size_t i = 0; i < window; ++i)
        if (stock::isCp1252Letter(static_cast<unsigned char>(t[i])))
            return {ProductEntry::Name, os::upperCp1252(t)};
    return {t.size() <= kEntryCodeLength ? ProductEntry::Troquel : ProductEntry::Barcode, t};
}

std::optional<std::uint32_t> findProduct(Table& stock, const ProductEntry& entry) {
    switch (entry.kind) {
        case ProductEntry::Troquel:
            return stock::findByTroquelPrefix(stock, entry.key);
        case ProductEntry::Barcode:
            return stock::findByBarcodePrefix(stock, entry.key);
        // Neither kind identifies a single row: a blank entry asks for nothing, and a name has to
        // be chosen in the picker.
        case ProductEntry::Blank:
        case ProductEntry::Name:
            break;
    }
    return std::nullopt;
}

bool SaleProduct::pending() const {
    return !table::trim(codigo).empty();
}

SaleProduct productAt(Table& stock, std::uint32_t recno) {
    // Leaves `stock` on this record. The text is copied out, so the result stays valid when the
    // handle moves on.
    stock.goTo(recno);
    const table::Record& r = stock.record();
    // Only trailing blanks are cut, and the price is taken as stored; Mitemp::add does the
    // rounding.
    return {trimmedRight(r.raw("CODIGO")), trimmedRight(r.raw("NOMBRE")),
            trimmedRight(r.raw("PRESENTA")), trimmedRight(r.raw("LABORATOR")),
            r.getDecimal("PRECIO")};
}

// ---- mitemp

namespace {

// Sign and point use up width: a quantity reaches 999.99 but only -99.99 below zero, and an amount
// reaches 9999999.99.
constexpr int kQuantityWidth = 6, kAmountWidth = 10, kDecimals = 2;
constexpr std::size_t kNameWidth = 25;

}  // namespace

const table::Schema& mitempSchema() {
    // Mitemp::add supplies its values by position, so a change in this column order has to be made
    // there too.
    static const table::Schema schema{
        text("NOMBRE", static_cast<int>(kNameWidth)),
        text("PRESENTA", 30),
        text("LABORATOR", 15),
        number("CANTIDAD", kQuantityWidth, kDecimals),
        number("PRECIO", kAmountWidth, kDecimals),
        number("IMPORTE", kAmountWidth, kDecimals),
        number("DESCUENTO", kAmountWidth, kDecimals),
        number("NETO", kAmountWidth, kDecimals),
        text("CODIGO", 7),
    };
    return schema;
}

bool fitsNumber(const Decimal& value, int width, int decimals) {
    // Rounding comes before measuring, so 999.995 becomes 1000.00, seven characters, and no longer
    // fits a width of 6.
    return value.rescaled(decimals).toString().size() <= static_cast<std::size_t>(width);
}

Decimal lineAmount(const Decimal& cantidad, const Decimal& precio) {
    // Rounded once, on the product: 1.50 x 0.33 = 0.495 gives 0.50.
    return (cantidad * precio).rescaled(kDecimals);
}

Mitemp::Mitemp() : rows_(mitempSchema()) {}

bool Mitemp::add(const SaleProduct& p) {
    if (!fitsNumber(p.precio, kAmountWidth, kDecimals))
        return false;
    // The first argument counts hundredths, so this is 1.00.
    const Decimal one(100, kDecimals);
    // Rounded before the amount is worked out, so the price shown times the quantity gives exactly
    // the amount shown.
    const Decimal precio = p.precio.rescaled(kDecimals);
    const Decimal amount = lineAmount(one, precio);
    // Lengths are bytes; the texts are Windows-1252, one byte per character, so a cut cannot split
    // a letter.
    std::string nombre = p.nombre.substr(0, std::min(p.nombre.size(), kNameWidth));
    rows_.addRow({Value::text(std::move(nombre)), Value::text(p.presenta.substr(0, 30)),
                  Value::text(p.laborator.substr(0, 15)), Value::number(one), Value::number(precio),
                  Value::number(amount), Value::number(Decimal(0, kDecimals)),
                  Value::number(amount), Value::text(p.codigo.substr(0, 7))});
    return true;
}

void Mitemp::set(std::size_t row, std::string_view field, Value v) {
    std::vector<Result::Row> all = rows_.rows();
    // at() throws on a bad row before anything is stored back, so rows_ stays as it was.
    all.at(row)[rows_.column(field)] = std::move(v);
    rows_.setRows(std::move(all));
}

Mitemp::Change Mitemp::setQuantity(std::size_t row, const Decimal& cantidad) {
    if (row >= size())
        throw table::TableError(table::ErrorCode::InvalidArgument,
                                "mitemp: no line " + std::to_string(row));
    // More than two decimals is refused, not rounded: 1.005 returns QuantityDoesNotFit. Zero and
    // small negative quantities pass.
    if (cantidad.rescaled(kDecimals) != cantidad ||
        !fitsNumber(cantidad, kQuantityWidth, kDecimals))
        return Change::QuantityDoesNotFit;
    // Uses the line's current price, including one typed through setTyped. 3.00 at 12.35 gives
    // 37.05, whereas 999.99 at 10001.00 gives 10000899.99, eleven characters, and is refused.
    const Decimal amount = lineAmount(cantidad, rows_.ref(row).number("PRECIO"));
    if (!fitsNumber(amount, kAmountWidth, kDecimals))
        return Change::AmountDoesNotFit;
    // Both refusals are behind us here, so the three cells change together or not at all.
    std::vector<Result::Row> all = rows_.rows();
    Result::Row& line = all[row];
    line[rows_.column("CANTIDAD")] = Value::number(cantidad.rescaled(kDecimals));
    line[rows_.column("IMPORTE")] = Value::number(amount);
    // A net typed earlier is overwritten by the new amount, and DESCUENTO keeps its value without
    // being subtracted.
    line[rows_.column("NETO")] = Value::number(amount);
    rows_.setRows(std::move(all));
    return Change::Done;
}

bool Mitemp::setTyped(std::size_t row, std::string_view field, const Decimal& value) {
    const int c = rows_.findColumn(field);
    // Takes the schema's own spelling once the column is known; an unknown field keeps the
    // caller's text and fails the test below.
    const std::string name = c < 0 ? std::string(field) : rows_.schema()[c].name;
    // CANTIDAD is not accepted here because a quantity has to recompute the amount and net, which
    // setQuantity does.
    if (name != "PRECIO" && name != "IMPORTE" && name != "DESCUENTO" && name != "NETO")
        throw table::TableError(table::ErrorCode::InvalidArgument,
                                "mitemp: " + std::string(field) + " is not typed");
    if (row >= size())
        throw table::TableError(table::ErrorCode::InvalidArgument,
                                "mitemp: no line " + std::to_string(row));
    if (value.rescaled(kDecimals) != value || !fitsNumber(value, kAmountWidth, kDecimals))
        return false;
    set(row, name, Value::number(value.rescaled(kDecimals)));
    return true;
}

void Mitemp::remove(std::size_t row) {
    std::vector<Result::Row> all = rows_.rows();
    // Unlike the setters, a row out of range is ignored without an error. After a removal the
    // later lines move down by one, so row numbers held by the caller shift.
    if (row >= all.size())
        return;
    all.erase(all.begin() + static_cast<std::ptrdiff_t>(row));
    rows_.setRows(std::move(all));
}

Totals Mitemp::totals() const {
    // No lines gives 0.00 for both. DESCUENTO is not read: with amounts 37.05 and 10.00 and the
    // second net typed as 9.00, the subtotal is 47.05 and the total 46.05.
    Totals t{Decimal(0, kDecimals), Decimal(0, kDecimals)};
    for (std::size_t i = 0; i < size(); ++i) {
        t.subtotal += rows_.ref(i).number("IMPORTE");
        t.total += rows_.ref(i).number("NETO");
    }
    return t;
}

// ---- the tables read

std::optional<Seller> findSeller(Table& vende, std::string_view code) {
    table::OrderKept kept(vende);
    vende.setOrder(std::string_view("VEN1"));
    // The code is brought to the full key width, so with an exact seek a shorter code cannot land
    // on a longer one that begins with it.
    if (!vende.seek(table::keyText(code, kSellerWidth), table::SeekRule::Exact))
        return std::nullopt;
    return Seller{trimmedRight(vende.record().raw("VENCOD")),
                  trimmedRight(vende.record().raw("VENNOM"))};
}

std::optional<Customer> findCustomer(Table& cliente, std::string_view code) {
    table::OrderKept kept(cliente);
    cliente.setOrder(std::string_view("CLI1"));
    // The code goes to keyText as given, whereas the insurer lookup trims it first.
    if (!cliente.seek(table::keyText(code, kCustomerWidth), table::SeekRule::Exact))
        return std::nullopt;
    return Customer{trimmedRight(cliente.record().raw("CLICOD")),
                    trimmedRight(cliente.record().raw("CLINOM"))};
}

InsurerResults InsurerResults::blank() {
    return {blanks(3), blanks(30), blanks(1), blanks(2), blanks(1), blanks(1)};
}

std::optional<InsurerResults> findInsurerResults(Table& mutual, std::string_view code) {
    table::OrderKept kept(mutual);
    mutual.setOrder(std::string_view("MUT1"));
    if (!mutual.seek(table::keyText(table::trim(code), kInsurerWidth), table::SeekRule::Exact))
        return std::nullopt;
    const table::Record& r = mutual.record();
    return InsurerResults{trimmedRight(r.raw("CODMUT")),   trimmedRight(r.raw("NOMMUT")),
                          trimmedRight(r.raw("ESTMUT")),   trimmedRight(r.raw("FORMUT")),
                          trimmedRight(r.raw("COSEGURO")), trimmedRight(r.raw("MEDICOS"))};
}

namespace {

constexpr const char* kMonths[] = {"CLIENE", "CLIFEB", "CLIMAR", "CLIABR", "CLIMAY", "CLIJUN",
                                   "CLIJUL", "CLIAGO", "CLISEP", "CLIOCT", "CLINOV", "CLIDIC"};

}  // namespace

table::Result customerRows(Table& cliente, std::string_view cdcl) {
    table::Schema schema{text("CLICOD", 4), text("CLINOM", 30), text("CLIDOM", 40)};
    // The row built below is filled by position, so columns and values must keep the same order:
    // months, total, the three CLIAUT texts, limit, then the two states.
    for (const char* m : kMonths)
        schema.push_back(number(m, 10, 2));
    for (FieldDef f :
         {number("TOTAL", 12, 2), text("CLIAUT1", 30), text("CLIAUT2", 30), text("CLIAUT3", 30),
          number("CLILIM", 10, 2), text("CLIEST", 1), text("CLIEST2", 1)})
        schema.push_back(f);
    Result out(schema);
    walkPrefix(cliente, "CLI2", cdcl, [&](const table::Record& r) {
        Result::Row row{textOf(r, "CLICOD"), textOf(r, "CLINOM"), textOf(r, "CLIDOM")};
        Decimal total(0, 2);
        for (const char* m : kMonths) {
            // Each month is rounded before it is added, so TOTAL matches the figures shown: two
            // months of 1.004 give 2.00, not 2.01.
            const Decimal d = r.getDecimal(m).rescaled(2);
            total += d;
            row.push_back(Value::number(d));
        }
        row.push_back(Value::number(total));
        for (const char* f : {"CLIAUT1", "CLIAUT2", "CLIAUT3"})
            row.push_back(textOf(r, f));
        row.push_back(Value::number(r.getDecimal("CLILIM").rescaled(2)));
        row.push_back(textOf(r, "CLIEST"));
        row.push_back(textOf(r, "CLIEST2"));
        out.addRow(std::move(row));
    });
    return out;
}

table::Result insurerRows(Table& mutual, std::string_view cdmu, bool byCode) {
    Result out({text("CODMUT", 3), text("NOMMUT", 30), text("ESTMUT", 1), text("FORMUT", 2),
                text("COSEGURO", 1), text("MEDICOS", 1)});
    // A code is a whole code found: "1" lists "1", not "100" beside it.
    const std::string prefix =
        byCode ? table::keyText(cdmu, kInsurerWidth) : std::string(table::trim(cdmu));
    walkPrefix(mutual, byCode ? "MUT1" : "MUT2", prefix, [&](const table::Record& r) {
        out.addRow({textOf(r, "CODMUT"), textOf(r, "NOMMUT"), textOf(r, "ESTMUT"),
                    textOf(r, "FORMUT"), textOf(r, "COSEGURO"), textOf(r, "MEDICOS")});
    });
    return out;
}

table::Result planRows(Table& tablam, std::string_view codmut) {
    Result out({text("TABCOD", 3), text("TABREN", 6), text("TABDAT", 60), number("TABPOR", 6, 2),
                number("TABPOR1", 6, 2), text("VIST", 20), number("PORC", 6, 2)});
    // Class and insurer make up the first six characters of the key; whatever follows is left
    // open, so the walk takes in each plan of that insurer.
    const std::string key =
        table::SeekKey().text("PLA", 3).text(table::trim(codmut), kInsurerWidth).str();
    walkPrefix(tablam, "TABM1", key, [&](const table::Record& r) {
        // A view into the current record, valid only until the walk moves on; what goes into the
        // row is copied from it. planPercent gets the untrimmed field because it reads from fixed
        // positions.
        const std::string_view tabdat = r.raw("TABDAT");
        const std::string_view name = tabdat.substr(0, std::min(tabdat.size(), kPlanNameEnd));
        out.addRow({textOf(r, "TABCOD"), textOf(r, "TABREN"), Value::text(trimmedRight(tabdat)),
                    Value::number(r.getDecimal("TABPOR").rescaled(2)),
                    Value::number(r.getDecimal("TABPOR1").rescaled(2)),
                    Value::text(trimmedRight(name)), Value::number(accounts::planPercent(tabdat))});
    });
    return out;
}

}  // namespace korvex::invoicing::counter_sale
