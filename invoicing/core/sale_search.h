#pragma once
// The searches the pre-sale cancel and the credit note share: voucher
// headers of one type, joined to their own lines by the whole identity, and
// the lines of one voucher with their products.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "invoicing/core/voucher.h"
#include "platform/table/decimal.h"
#include "platform/table/record.h"
#include "platform/table/table.h"

namespace korvex::invoicing {

using table::Decimal;

// One row of a search result: a header, and the seller of its lines (one
// row per distinct seller when the search goes through the lines).
struct SaleRow {
    std::string date;  // diafec, yyyymmdd
    std::string time;  // diahora
    VoucherId id;
    std::string name;    // dianom, as stored
    std::string seller;  // movvend; blank when the search did not join the lines
    std::string cuit;    // diacui, as stored
    Decimal texe, tgra, tiva1, tiva2, tdto, rec;
    std::array<Decimal, 7> caj;  // diacaj01..diacaj07
    std::string test;            // diatest

    Decimal buckets() const;  // the seven payment buckets together
    Decimal cash() const { return caj[0] + caj[1]; }
    Decimal account() const { return caj[2] + caj[3]; }
    Decimal insurer() const { return caj[4]; }
    Decimal card() const { return caj[5] + caj[6]; }
};

struct SaleQuery {
    std::string type;                     // "0X", "04"
    std::optional<std::string> point;     // any point when empty
    std::optional<std::int64_t> number;   // any number when empty
    std::optional<std::string> cashDate;  // diafectur, yyyymmdd
    bool notCredited = false;             // diatest blank only
    bool withLines = true;  // only headers with lines of their own, one row per seller
};

// DIARIO rows matching the query, in record order; with `withLines` each is
// joined to the MOVIM lines of the same type, point and number (a header of
// another point with the same number has other lines).
std::vector<SaleRow> searchSales(table::Table& diario, table::Table& movim, const SaleQuery& q);

// A line of a voucher as the cancel and the credit note work with it (the
// work tables MIMOVIM and MIMOVCRE).
struct SaleLine {
    bool marked = false;             // MIMOVCRE marca "X"
    int line = 0;                    // movren
    std::int64_t quantity = 0;       // movcant: movfra for a loose line, else movcan
    std::string name, presentation;  // STOCK nombre, presenta
    Decimal price;                   // movpun, VAT included
    Decimal insurerDiscount;         // movdto
    Decimal coverage;                // movequ
    std::string seller;              // movvend
    std::string state;               // movest ("F" loose units)
    std::string customer;            // movcli
    std::int64_t loose = 0;          // movfra
    Decimal vat;                     // moviva
    std::string date;                // movfec
    std::string product;             // movart = STOCK codigo
    std::int64_t unitsPerPack = 0;   // STOCK unidades
    Decimal pharmacyPercent;         // movdrfcia
    int taxed = 0;                   // STOCK gravado (1: 21 %)
    bool inStock = true;             // false: STOCK has no product `product`

    bool isLoose() const { return state == "F"; }
    // movpun x movcant - movdto: what the line is worth to the customer.
    Decimal creditAmount() const;
};

// Writes the fields that both work tables hold alike, from movren to movfec
// in their order there; each work table writes its own fields around them.
void putWorkLine(table::Record& r, const SaleLine& l);

// The lines of `id` (MOV1 prefix: every line, whatever its numbers), joined
// to STOCK by product code, in line order. A line whose product is not in
// STOCK is kept, so that no line of the voucher is hidden from the operator:
// `inStock` false, its name `notFound` ("no encontrado", "Producto No
// Encontrado"), no presentation, units per pack or VAT mark.
std::vector<SaleLine> saleLines(table::Table& movim, table::Table& stock, const VoucherId& id,
                                std::string_view notFound);

}  // namespace korvex::invoicing
