/*
 * Copies prescriptions from a list of source tables into a history table, one row per filled item,
 * and lists that history by date. Paths are gathered from the guide table first; each source is
 * then opened, checked for its fields and scanned. A source that cannot be opened or lacks fields
 * is noted and the run goes on. A prescription is looked up by date and number before its rows are
 * built, and those rows are appended only when all of them fit.
 */
#include "accounts/core/imed.h"

#include "accounts/core/leading_number.h"
#include "platform/table/errors.h"
#include "platform/table/seek_key.h"
#include "platform/table/value.h"

namespace korvex::accounts {

namespace {

const char* const kSourceFields[] = {"FECHA", "B39",   "T24",   "T71",  "T76",
                                     "B02",   "T87_1", "T87_2", "T87_3"};
const char* const kItemFields[] = {"T87_1", "T87_2", "T87_3"};

constexpr int kRecetaWidth = 13;  // nreceta, and STR(nreceta, 13) in IMED1

std::string_view cut(std::string_view s, std::size_t at, std::size_t width) {
    return at >= s.size() ? std::string_view() : s.substr(at, width);
}

std::string leftTrimmed(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    return std::string(s.substr(i));
}

bool hasExtension(const std::string& path) {
    // "C:\data.old\guia" has no extension: its last dot comes before the last backslash.
    const std::size_t slash = path.find_last_of("\\/:");
    const std::size_t dot = path.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

// One prescription exploded into its item rows, all built before any is
// written. False: a value does not fit IMEDHIST.
bool itemRows(const table::Table& imedhist, const table::Record& r, const table::Decimal& nreceta,
              std::vector<table::Record>& out) {
    // A number with too many digits to hold refuses the whole prescription before any row is
    // built.
    const std::optional<table::Decimal> afiliado = leadingNumber(cut(r.raw("B02"), 2, 19));
    if (!afiliado)
        return false;
    try {
        for (int k = 0; k < 3; ++k) {
            const std::string_view item = r.raw(kItemFields[k]);
            // Blank items are passed over without closing the gap: with T87_2 blank, RENGLON takes
            // 1 and 3.
            if (item.empty() || item[0] == ' ')
                continue;
            table::Record row = imedhist.blankRecord();
            row.setInt("RENGLON", k + 1);
            row.setDate("FECHA", r.getDate("FECHA"));
            row.setString("BARRAS", cut(item, 0, 13));
            row.setString("CODIGO", cut(item, 13, 7));
            row.setString("DESCRIP", cut(item, 46, 50));
            row.setDecimal("NRECETA", nreceta);
            row.setString("APENOM", table::trimRight(r.raw("T71")));
            row.setDecimal("AFILIADO", afiliado->rescaled(0));
            out.push_back(std::move(row));
        }
    } catch (const table::TableError& e) {
        // out may already hold earlier items at this point; the caller drops them all on false.
        if (e.code() != table::ErrorCode::ValueDoesNotFit)
            throw;
        return false;
    }
    return true;
}

}  // namespace

ImedRun explodeImed(table::Table& guia, table::Table& imedhist, const os::PathMapper& mapper,
                    const Period& dates, const ImedSourceHook& beforeSource) {
    ImedRun run;
    std::vector<std::string> paths;
    guia.scan([&](std::uint32_t, const table::Record& r) {
        paths.push_back(leftTrimmed(r.raw("NCARPETA")));
        return true;
    });
    // The duplicate seek below depends on this order, keyed by date and then number.
    imedhist.setOrder(std::string_view("IMED1"));
    for (std::string path : paths) {
        while (!path.empty() && path.back() == ' ')
            path.pop_back();
        ++run.sources;
        if (beforeSource)
            beforeSource(path);
        std::optional<table::Table> source;
        try {
            // Thrown into the handler below, so a blank path is reported like a table that cannot
            // be opened.
            if (path.empty())
                throw table::TableError(table::ErrorCode::NotFound, "an empty path");
            std::filesystem::path file = mapper.mapFile(path, hasExtension(path) ? "" : ".dbf");
            // The mapped name can still lack an extension, so it is added here.
            if (!hasExtension(path) && file.extension().empty())
                file += ".dbf";
            source.emplace(table::Table::open(file));
        } catch (const std::exception& e) {
            // Only opening is guarded; an error while a source is scanned leaves explodeImed and
            // ends the run.
            run.problems.push_back({path, "no se pudo abrir la tabla", e.what()});
            continue;
        }
        // Gathers the absent fields into one message, as in "T24, T71", so the scan starts only on
        // a table that has them all.
        std::string missing;
        for (const char* f : kSourceFields)
            if (!source->hasField(f))
                missing += missing.empty() ? f : std::string(", ") + f;
        if (!missing.empty()) {
            run.problems.push_back(
                {path, "a la tabla le faltan campos: " + missing, "lacks the fields " + missing});
            continue;
        }
        source->scan([&](std::uint32_t, const table::Record& r) {
            const std::string fecha = r.getDate("FECHA");
            // Only the start of each text counts: T76 as "PAMI 1" passes, "pami" does not. Rows
            // refused here enter no counter.
            if (!dates.holds(fecha) || r.raw("B39").substr(0, 2) != "00" ||
                table::trim(r.raw("T76")).substr(0, 4) != "PAMI")
                return true;
            const std::optional<table::Decimal> number =
                leadingNumber(cut(r.raw("T24"), 0, kRecetaWidth));
            if (!number) {
                ++run.unfit;
                return true;
            }
            // Taken to whole units so that the seek key and the stored NRECETA come from the same
            // value.
            const table::Decimal nreceta = number->rescaled(0);
            const std::string key =
                table::SeekKey().date(fecha).number(nreceta, kRecetaWidth).str();
            // A date and number already in the history are not written again, so a second run over
            // the same source counts them as duplicates.
            if (imedhist.seek(key, table::SeekRule::Exact)) {
                ++run.duplicates;
                return true;
            }
            std::vector<table::Record> rows;
            if (!itemRows(imedhist, r, nreceta, rows)) {
                ++run.unfit;
                return true;
            }
            // The rows were all built beforehand, so an item that does not fit leaves no partial
            // prescription behind.
            for (const table::Record& row : rows)
                imedhist.append(row);
            // A prescription whose three items are blank stores nothing and adds to no counter.
            if (!rows.empty())
                ++run.prescriptions;
            run.rows += static_cast<long>(rows.size());
            return true;
        });
    }
    return run;
}

// Filters the history in one pass; rows of the same date are ordered by AFILIADO.
table::Result imedListing(table::Table& imedhist, const Period& dates) {
    return table::orderBy(
        table::selectFrom(imedhist,
                          [&](const table::Record& r) { return dates.holds(r.getDate("FECHA")); }),
        {table::SortKey::column("FECHA"), table::SortKey::column("AFILIADO")});
}

}  // namespace korvex::accounts
