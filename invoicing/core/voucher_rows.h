#pragma once
// Where a voucher's rows are, in the five voucher tables and the pending-ticket
// list, found through the owners' index keys by the voucher's whole identity.
//
// Each lookup returns record numbers, so that a caller may change the key
// fields afterwards without losing its place. The table must be open with its
// owner's index files (Table::open(path, tables::diario()), ...); a lookup
// puts the table in the order it needs.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "invoicing/core/voucher.h"
#include "platform/os/paths.h"
#include "platform/table/table.h"

namespace korvex::invoicing {

// A pre-sale as a caller names it: its sale date (yyyymmdd, part of the
// header's and the card row's key), its identity, and its customer code as
// shown (four blanks or empty for an anonymous buyer).
struct Presale {
    std::string date;
    VoucherId id;
    std::string customer;
};

// A folder of voucher tables, named as the system names it ("\oldsys\prg\dbf"
// in the main program, the configured data folder in the engine).
struct VoucherFolder {
    const os::PathMapper* mapper = nullptr;
    std::string folder;
    // The table file `name` in the folder (".dbf" added), matched without
    // regard to case.
    std::filesystem::path file(std::string_view name) const;
};

struct LineRow {
    std::uint32_t recno = 0;
    int line = 0;
    std::string customer;  // movcli as stored
};

// DIA1: date + type + point + number. nullopt when there is no such header.
std::optional<std::uint32_t> findHeader(table::Table& diario, std::string_view date,
                                        const VoucherId& id);
// MOV1 by the prefix type + point + number: every line of the voucher, in
// line order, whatever its numbers (gaps included).
std::vector<LineRow> findLines(table::Table& movim, const VoucherId& id);
// CTACLI1: customer + date + type + point + number + part. A blank customer
// has no account: nothing is sought.
std::vector<std::uint32_t> findAccountRows(table::Table& ctacli, std::string_view customer,
                                           std::string_view date, const VoucherId& id,
                                           char part = 'D');
// VMT1: type + point + number; the insurer first, then the co-insurer.
std::vector<std::uint32_t> findInsurerRows(table::Table& vtamut, const VoucherId& id);
// vtc1: date + point + number + a blank. The key holds no type; rows of
// another type under the same point and number are not this voucher's.
std::vector<std::uint32_t> findCardRows(table::Table& ventar, std::string_view date,
                                        const VoucherId& id);
// tmpdia (no index): the rows of this point and number. Rows of the same
// number on another point belong to another pre-sale.
std::vector<std::uint32_t> findListRows(table::Table& tmpdia, const VoucherId& id);

// Every row of one pre-sale. Account rows are sought for the customer given
// and for every customer code its lines carry.
struct PresaleRows {
    std::optional<std::uint32_t> header;
    std::vector<LineRow> lines;
    std::vector<std::uint32_t> accounts;
    std::vector<std::uint32_t> insurers;
    std::vector<std::uint32_t> cards;
    std::vector<std::uint32_t> list;
};

// The voucher tables of one folder, open shared with their index files.
struct VoucherTables {
    table::Table diario, movim, ctacli, vtamut, ventar, tmpdia;

    // TableError as Table::open (NotFound when a table is missing).
    static VoucherTables open(const VoucherFolder& folder);
    PresaleRows rowsOf(const Presale& presale);
};

// The customer codes an account row is sought for: the one given and those
// of the lines, blanks left out, each once.
std::vector<std::string> accountCustomers(const Presale& presale,
                                          const std::vector<LineRow>& lines);

// Reads the pre-sale's header again from the file: true when it is still
// there as a pending pre-sale ("0X"). Callers check this right before they
// print, close or cancel a pre-sale listed earlier: another workstation or
// the engine may have taken it meanwhile.
bool isStillPending(table::Table& diario, const Presale& presale);

// Whether a header of any date holds the identity `id` now. A re-key looks
// its target up first: two documents under one identity would merge their
// lines. DIA1 leads with the date, so every header is read.
bool identityHeld(table::Table& diario, const VoucherId& id);

}  // namespace korvex::invoicing
