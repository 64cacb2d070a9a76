#pragma once
// The rules of the counter-sale screen frm_venta and its pickers
// (frm_clientes, frm_mutual1, frm_planes1), without Qt: which texts typed in
// its boxes are name prefixes, the product entry by troquel, barcode or
// name, the work cursor `mitemp` with its amounts to the cent, and the rows
// the pickers list. Everything here only reads tables: the screen records
// nothing. Texts are the stored bytes (Windows-1252).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/decimal.h"
#include "platform/table/result.h"
#include "platform/table/table.h"

namespace korvex::invoicing::counter_sale {

// The folders the screen and its pickers find their tables in, in order:
// the shared data folder, then the counter program's sale folder.
const std::vector<std::string>& saleFolders();
// The public data path the screen sets.
inline constexpr std::string_view kCamino = "\\oldsys\\prg\\dbf\\";

// ---- texts typed in the customer and insurer boxes

// True when `typed` (trimmed) is a name prefix rather than a code: cut or
// filled with blanks to the bounds' length it lies between `low` and `high`
// in byte order, or it begins with a Windows-1252 capital of the upper half
// (Ñ, the accented ones), which byte order puts beyond "Z".
bool isNamePrefix(std::string_view typed, std::string_view low, std::string_view high);
inline bool isCustomerNamePrefix(std::string_view typed) {
    return isNamePrefix(typed, "AAAA", "ZZZZ");
}
inline bool isInsurerNamePrefix(std::string_view typed) {
    return isNamePrefix(typed, "AAA", "ZZZ");
}

// ---- the product entry

// Messages of a code that finds no product, titled "Atención" (the blanks are
// the system's own).
inline constexpr std::string_view kNoTroquel = " Producto por Troquel no Encontrado..!! ";
inline constexpr std::string_view kNoBarcode = " Producto por Cod.Barras no Encontrado..!! ";

struct ProductEntry {
    enum Kind {
        Blank,    // nothing typed: nothing happens
        Troquel,  // no letter, 7 characters or fewer: first troquel (STO4) beginning with it
        Barcode,  // no letter among the first 7, longer: first barcode (STO7) beginning with it
        Name,     // a letter among the first 7: the product picker with `key` as `prip`
    };
    Kind kind = Blank;
    std::string key;  // the trimmed entry; for a name in upper case
    bool operator==(const ProductEntry&) const = default;
};
ProductEntry classifyEntry(std::string_view typed);

// The STOCK row a troquel or barcode entry finds (deleted rows never), or
// nullopt; nullopt for the other kinds. `stock` opened with STO4 and STO7.
std::optional<std::uint32_t> findProduct(table::Table& stock, const ProductEntry& entry);

// What a line takes from a product.
struct SaleProduct {
    std::string codigo, nombre, presenta, laborator;  // stored bytes
    table::Decimal precio;
    bool pending() const;  // a code that is not blank
};
SaleProduct productAt(table::Table& stock, std::uint32_t recno);

// ---- the work cursor mitemp

// NOMBRE C25, PRESENTA C30, LABORATOR C15, CANTIDAD N6,2, PRECIO N10,2,
// IMPORTE N10,2, DESCUENTO N10,2, NETO N10,2, CODIGO C7.
const table::Schema& mitempSchema();

// Whether `value`, rounded to `decimals`, fits a numeric field of `width`
// characters (sign and point included).
bool fitsNumber(const table::Decimal& value, int width, int decimals);
// Quantity times price, rounded half away from zero to the cent.
table::Decimal lineAmount(const table::Decimal& cantidad, const table::Decimal& precio);

struct Totals {
    table::Decimal subtotal;  // sum of IMPORTE
    table::Decimal total;     // sum of NETO, the amount to pay
};

class Mitemp {
  public:
    Mitemp();

    const table::Result& rows() const { return rows_; }
    std::size_t size() const { return rows_.rowCount(); }

    // Appends a line of quantity 1.00, amount and net the price, discount
    // 0.00, the name cut to 25. False, and nothing added, for a price that
    // does not fit PRECIO.
    bool add(const SaleProduct& product);

    enum class Change {
        Done,
        QuantityDoesNotFit,  // beyond what CANTIDAD (N 6,2) holds
        AmountDoesNotFit,    // quantity x price beyond IMPORTE (N 10,2)
    };
    // The line's quantity, and its amount and net = quantity x price; on a
    // refusal the line stays as it was.
    Change setQuantity(std::size_t row, const table::Decimal& cantidad);
    // A price, amount, discount or net typed into its cell: kept as typed,
    // nothing recomputed from it. False (nothing changed) when it does not
    // fit the field; InvalidArgument for another field.
    bool setTyped(std::size_t row, std::string_view field, const table::Decimal& value);
    void remove(std::size_t row);

    Totals totals() const;

  private:
    void set(std::size_t row, std::string_view field, table::Value v);
    table::Result rows_;
};

// ---- the tables the screen reads

struct Seller {
    std::string vencod, vennom;
};
// VENDE by VEN1, the whole two-character code.
std::optional<Seller> findSeller(table::Table& vende, std::string_view code);

struct Customer {
    std::string clicod, clinom;
};
// CLIENTE by CLI1, the whole four-character code.
std::optional<Customer> findCustomer(table::Table& cliente, std::string_view code);

// The six insurer results as the screen and frm_mutual1 hand them over.
struct InsurerResults {
    std::string wcodmut, wnommut, west_mut1, wforma1, wcose1, wmedi1;
    // Each blank at its width: 3, 30, 1, 2, 1, 1.
    static InsurerResults blank();
};
// MUTUAL by MUT1, the trimmed code padded to three; its results.
std::optional<InsurerResults> findInsurerResults(table::Table& mutual, std::string_view code);

// frm_clientes' rows: CLIENTE rows whose name begins with `cdcl`, in name
// order (CLI2): CLICOD, CLINOM, CLIDOM, the twelve months CLIENE..CLIDIC,
// TOTAL (their sum), CLIAUT1..3, CLILIM, CLIEST, CLIEST2.
table::Result customerRows(table::Table& cliente, std::string_view cdcl);

// frm_mutual1's insurer rows: the MUTUAL row of the code `cdmu` (MUT1, as a
// whole code of three, when `byCode`), or those whose name (MUT2) begins
// with the trimmed `cdmu`: CODMUT, NOMMUT, ESTMUT, FORMUT, COSEGURO, MEDICOS.
table::Result insurerRows(table::Table& mutual, std::string_view cdmu, bool byCode);

// The plan list: TABLAM rows of class "PLA" of the insurer (the code padded
// to three, so that "1" does not list the plans of "100"), in TABM1 order:
// TABCOD, TABREN, TABDAT, TABPOR, TABPOR1, and the plan results VIST
// (TABDAT 1-20) and PORC (the number in TABDAT 31-36). The plan row's
// user and password never leave the table.
table::Result planRows(table::Table& tablam, std::string_view codmut);

}  // namespace korvex::invoicing::counter_sale
