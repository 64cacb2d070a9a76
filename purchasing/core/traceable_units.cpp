/*
 * Keeps the record of serial-numbered units in step with the packs in stock. A unit arrives as a
 * UnitFields, which answerUnit can make from an answer record; receiveUnit checks it, builds its
 * row, moves the pack and then appends the row, while takeOut moves the pack back out and ends by
 * setting CAN_STOCK to 0. unitsInStock and writeTmpmalot serve the search by product and date. The
 * lookups set the order and current row of tables the caller has opened, so a caller must not
 * count on its position after a call.
 */
#include "purchasing/core/traceable_units.h"

#include <cstdio>

#include "platform/table/seek_key.h"
#include "platform/table/value.h"
#include "purchasing/core/tables.h"

namespace korvex::purchasing {

using table::ErrorCode;
using table::Record;
using table::Table;
using table::TableError;

namespace {

// The width comes from the open table's own definition, so the keys built with it follow the file
// rather than a number repeated here.
int widthOf(const Table& t, std::string_view field) {
    return t.fields()[static_cast<std::size_t>(t.fieldIndex(field))].def.length;
}

std::string trimmed(std::string_view s) {
    return std::string(table::trim(s));
}

// Both parts go in at full field width, product first. takeOut compares currentKey() with this
// string, so the parts and their order must stay those of the PRMALOTE index.
std::string unitKey(const Table& prmalote, std::string_view codigo, std::string_view serie) {
    return table::SeekKey()
        .text(codigo, widthOf(prmalote, "COD_ALFA"))
        .text(serie, widthOf(prmalote, "NUM_SERIE"))
        .str();
}

std::string hhmmss(const os::DateTime& t) {
    // Eight characters and the closing NUL fill the nine bytes: 14:05:09 needs them all.
    char out[9];
    std::snprintf(out, sizeof out, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return out;
}

// Zero-padded with the year first, so that comparing two such texts compares the dates: 7 March
// 2024 gives "20240307".
std::string yyyymmdd(const os::DateTime& t) {
    char out[9];
    std::snprintf(out, sizeof out, "%04d%02d%02d", t.year, t.month, t.day);
    return out;
}

// Gives back at scope end a record lock that is already held. The constructor takes no lock, so
// build one only after lockRecord has succeeded; copying is barred because two copies would unlock
// twice. The table must outlive it.
class RecordLock {
  public:
    RecordLock(Table& t, std::uint32_t recno) : table_(t), recno_(recno) {}
    ~RecordLock() { table_.unlockRecord(recno_); }
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

  private:
    Table& table_;
    std::uint32_t recno_;
};

}  // namespace

std::optional<std::int64_t> numericValue(std::string_view text, int maxDigits) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    std::int64_t v = 0;
    int n = 0;
    bool leading = true;
    // Stops at the first character that is not a digit, so "12-34" gives 12.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (leading && text[i] == '0')
            continue;  // leading zeros take no place in the field
        leading = false;
        // Counted before the multiplication, so a long text is refused before it can overflow.
        // With maxDigits 8, "00012345678" skips three zeros and gives 12345678, while "123456789"
        // is refused at its ninth digit.
        if (++n > maxDigits)
            return std::nullopt;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

std::optional<std::string> productByBarcode(Table& stock, std::string_view barcode) {
    // seek works through the active order, so the order is set first; it stays set afterwards.
    stock.setOrder("STO7");
    if (!stock.seek(table::keyText(trimmed(barcode), widthOf(stock, "CODBARRA")),
                    table::SeekRule::Exact))
        return std::nullopt;
    // The code comes back at its stored width, trailing blanks included, as a copy that does not
    // depend on the current row.
    return std::string(stock.record().raw("CODIGO"));
}

bool productExists(Table& stock, std::string_view codigo) {
    stock.setOrder("STO1");
    return stock.seek(table::keyText(codigo, widthOf(stock, "CODIGO")), table::SeekRule::Exact);
}

// CAN_STOCK is not looked at, so a unit that was taken out still counts and receiveUnit answers
// Duplicate if it comes again.
bool unitRecorded(Table& prmalote, std::string_view codigo, std::string_view serie) {
    prmalote.setOrder("PRMALOTE");
    return prmalote.seek(unitKey(prmalote, codigo, serie), table::SeekRule::Exact);
}

Record unitRow(const Table& prmalote, const UnitFields& u, const os::DateTime& now) {
    Record r = prmalote.blankRecord();
    // Adds the field's name to a refusal for width, so the operator reads "PRMALOTE.NUM_SERIE:
    // ..." and knows which value to look at. Other table errors go on unchanged.
    auto put = [&](const char* field, auto&& set) {
        try {
            set();
        } catch (const TableError& e) {
            if (e.code() != ErrorCode::ValueDoesNotFit)
                throw;
            throw TableError(ErrorCode::ValueDoesNotFit,
                             "PRMALOTE." + std::string(field) + ": " + e.what());
        }
    };
    put("COD_ALFA", [&] { r.setString("COD_ALFA", u.codigo); });
    put("NUM_SERIE", [&] { r.setString("NUM_SERIE", u.serie); });
    put("COD_LOTE", [&] { r.setString("COD_LOTE", u.lote); });
    put("FEC_ING", [&] { r.setString("FEC_ING", u.fecIng); });
    put("FEC_VENC", [&] { r.setDate("FEC_VENC", u.fecVenc); });
    put("GTIN", [&] { r.setString("GTIN", u.gtin); });
    // Date and time come from the same `now`, so a unit received around midnight cannot get the
    // date of one day and the hour of the next.
    put("FEC_ALTA", [&] { r.setDate("FEC_ALTA", yyyymmdd(now)); });
    put("HORA_ALTA", [&] { r.setString("HORA_ALTA", hhmmss(now)); });
    // 1 is the value unitsInStock and takeOut look for as "in stock".
    put("CAN_STOCK", [&] { r.setInt("CAN_STOCK", 1); });
    put("TIPO_COMPR", [&] { r.setString("TIPO_COMPR", stock::kTraceableType); });
    put("PROV_COMPR", [&] { r.setString("PROV_COMPR", u.supplier); });
    put("TEMP_COMPR", [&] { r.setString("TEMP_COMPR", u.point); });
    put("CPBT_COMPR", [&] { r.setInt("CPBT_COMPR", u.number); });
    put("VALI_COMPR", [&] { r.setInt("VALI_COMPR", u.valiCompr); });
    put("VALI_ORIGE", [&] { r.setInt("VALI_ORIGE", u.valiOrige); });
    put("GLN_COMPR", [&] { r.setInt("GLN_COMPR", u.glnCompr); });
    return r;
}

// `movement` goes to the stock rule as given and is not compared with `u`, so the caller must make
// both for the same product.
UnitResult receiveUnit(TraceTables& t, shell::ErrorLog& reporter, const UnitFields& u,
                       const stock::TraceableUnit& movement, const table::LockWait& wait,
                       os::Clock& clock) {
    // The blank test comes first, so a blank code never reaches the seek.
    if (table::trim(u.codigo).empty() || !productExists(t.stock, u.codigo))
        return {UnitOutcome::NoProduct, {}};
    if (table::trim(u.serie).empty())
        return {UnitOutcome::BlankSerial, {}};
    if (unitRecorded(t.prmalote, u.codigo, u.serie))
        return {UnitOutcome::Duplicate, {}};
    // Declared outside the try because the row is built before the pack moves but appended after
    // it.
    std::optional<Record> row;
    try {
        row = unitRow(t.prmalote, u, clock.now());
    } catch (const TableError& e) {
        if (e.code() != ErrorCode::ValueDoesNotFit)
            throw;
        return {UnitOutcome::DoesNotFit, e.what()};
    }
    stock::MovementRule rule({t.stock, t.critico}, reporter, clock);
    const stock::MovementResult moved = rule.moveTraceableUnit(movement, wait);
    // Without this stop a unit would be recorded whose pack never entered stock.
    if (!moved.changed())
        return {UnitOutcome::PackNotMoved, moved.message};
    try {
        // The pack has moved by now and nothing here moves it back. A table error therefore
        // becomes UnitRowFailed instead of an exception, and the log names the product and serial
        // so that the two can be matched by hand.
        t.prmalote.append(*row);
    } catch (const TableError& e) {
        const std::string what = "PRMALOTE.DBF: unit " + trimmed(u.codigo) + " " +
                                 trimmed(u.serie) +
                                 " not recorded after its pack moved: " + e.what();
        reporter.log("graprmalote", static_cast<long>(e.code()), what);
        return {UnitOutcome::UnitRowFailed, what};
    }
    return {UnitOutcome::Received, moved.message};
}

AnswerUnit answerUnit(Table& stock, const AnswerRecord& r) {
    AnswerUnit out;
    const std::string gtin = trimmed(r.fields[kGtin]);
    // The first character is dropped: "01234567890123" gives "1234567890123". The size test
    // matters because substr(1) on an empty string throws.
    const std::string barcode = gtin.size() > 1 ? gtin.substr(1, 13) : std::string();
    std::optional<std::string> codigo = productByBarcode(stock, barcode);
    if (!codigo) {
        out.refused = UnitOutcome::NoProduct;
        return out;
    }
    const std::string& nrofact = r.fields[kNrofact];
    UnitFields u;
    u.codigo = *codigo;
    u.serie = trimmed(r.fields[kSerie]);
    u.lote = trimmed(r.fields[kLote]);
    u.fecIng = trimmed(r.fields[kFechtra]);
    u.gtin = gtin;
    // The first four characters are the point, the fifth is skipped and up to eight more make the
    // number: "0003-00001234" gives "0003" and 1234. A text of five characters or fewer gives
    // number 0, not a refusal.
    u.point = nrofact.substr(0, std::min<std::size_t>(4, nrofact.size()));
    const std::optional<std::int64_t> number =
        numericValue(nrofact.size() > 5 ? std::string_view(nrofact).substr(5, 8) : "", 8);
    const std::optional<std::int64_t> vali = numericValue(r.fields[kIdvali], 13);
    const std::optional<std::int64_t> orige = numericValue(r.fields[kIdtras], 13);
    const std::optional<std::int64_t> gln = numericValue(r.fields[kGlnorig], 13);
    // Too many digits is the one cause of refusal here. Texts too wide for PRMALOTE are left for
    // unitRow to find; supplier and fecVenc stay empty in the unit made here.
    if (!number || !vali || !orige || !gln) {
        out.refused = UnitOutcome::DoesNotFit;
        return out;
    }
    u.number = *number;
    u.valiCompr = *vali;
    u.valiOrige = *orige;
    u.glnCompr = *gln;
    out.unit = std::move(u);
    return out;
}

table::Result unitsInStock(Table& prmalote, std::string_view codigo, std::string_view from,
                           std::string_view to) {
    // Through the index on product and serial: one product's units, not the
    // whole table.
    const std::string code = trimmed(codigo);
    table::Schema schema;
    std::vector<int> fields;
    // TMPMALOT gives the names and their order, PRMALOTE the definitions. `fields` and `schema`
    // grow together, so position n means the same column in both.
    for (const table::FieldDef& f : tables::tmpmalot().fields) {
        fields.push_back(prmalote.fieldIndex(f.name));
        schema.push_back(prmalote.fields()[static_cast<std::size_t>(fields.back())].def);
    }
    table::Result rows(schema);
    // A blank code gives no rows but still the full set of columns, so writeTmpmalot can take the
    // result as it is.
    if (code.empty())
        return rows;
    const int alfa = prmalote.fieldIndex("COD_ALFA"), alta = prmalote.fieldIndex("FEC_ALTA"),
              can = prmalote.fieldIndex("CAN_STOCK");
    prmalote.setOrder("PRMALOTE");
    // Only trailing blanks go before the padding; a leading blank is part of the stored code.
    const std::string key =
        table::keyText(std::string(table::trimRight(codigo)), widthOf(prmalote, "COD_ALFA"));
    // The key covers just the product part of the index, so the prefix seek lands on the product's
    // first unit. The key is padded to full width, which is why "AB" does not run on into "ABC".
    for (bool on = prmalote.seek(key, table::SeekRule::Prefix);
         on && prmalote.record().raw(alfa) == key; on = prmalote.next()) {
        const Record& r = prmalote.record();
        const std::string day = r.getDate(alta);
        // A date past `to` skips the row and does not end the loop, because the index runs by
        // serial and a later row may be in range.
        if (!(r.getDecimal(can) == table::Decimal::fromInt(1)) || day.empty() || day < from ||
            day > to)
            continue;
        table::Result::Row row;
        for (int f : fields)
            row.push_back(r.get(f));
        rows.addRow(std::move(row));
    }
    return table::orderBy(table::distinct(rows), {table::SortKey::column("FEC_ALTA"),
                                                  table::SortKey::column("NUM_SERIE")});
}

void writeTmpmalot(Table& tmpmalot, const table::Result& units) {
    // Emptied first, so a search that finds nothing leaves no rows of the one before.
    tmpmalot.zap();
    for (std::size_t i = 0; i < units.rowCount(); ++i) {
        Record r = tmpmalot.blankRecord();
        for (std::size_t c = 0; c < units.columnCount(); ++c)
            r.set(units.schema()[c].name, units.row(i)[c]);
        tmpmalot.append(r);
    }
}

TakeOutResult takeOut(TraceTables& t, shell::ErrorLog& reporter, std::string_view codigo,
                      std::string_view serie, const std::string& operatorCode,
                      const table::LockWait& wait, os::Clock& clock) {
    // The unit in stock: the key finds it among its taken-out namesakes.
    t.prmalote.setOrder("PRMALOTE");
    const std::string key = unitKey(t.prmalote, codigo, serie);
    std::optional<std::uint32_t> recno;
    // Several rows may share the key; the walk ends at the first with CAN_STOCK 1 or when the key
    // changes.
    for (bool on = t.prmalote.seek(key, table::SeekRule::Exact);
         on && t.prmalote.currentKey() == key; on = t.prmalote.next()) {
        if (t.prmalote.getDecimal("CAN_STOCK") == table::Decimal::fromInt(1)) {
            recno = t.prmalote.recno();
            break;
        }
    }
    if (!recno)
        return {TakeOutOutcome::NotIdentified, {}};
    if (!t.prmalote.lockRecord(*recno, wait))
        return {TakeOutOutcome::Locked, {}};
    // Built once the lock is granted, so each return below releases it.
    RecordLock held(t.prmalote, *recno);
    t.prmalote.goTo(*recno);
    // Read again under the lock: another station may have taken it out.
    if (t.prmalote.isDeleted() ||
        !(t.prmalote.getDecimal("CAN_STOCK") == table::Decimal::fromInt(1)))
        return {TakeOutOutcome::NotIdentified, {}};
    const std::string own(t.prmalote.record().raw("COD_ALFA"));
    // The unit's lock is kept while the rule takes the product's. Code that needs both should take
    // them in this order, or two stations could wait for each other.
    stock::MovementRule rule({t.stock, t.critico}, reporter, clock);
    const stock::MovementResult moved =
        rule.moveTraceableUnit(stock::TraceableUnit::removal(own, operatorCode), wait);
    if (!moved.changed())
        return {TakeOutOutcome::PackNotMoved, moved.message};
    try {
        // setInt writes to the current row, so the unit is made current again first.
        t.prmalote.goTo(*recno);
        // The row itself stays, which lets unitRecorded still find the serial.
        t.prmalote.setInt("CAN_STOCK", 0);
    } catch (const TableError& e) {
        const std::string what = "PRMALOTE.DBF: unit " + trimmed(own) + " " + trimmed(serie) +
                                 " not marked out after its pack moved: " + e.what();
        reporter.log("frm_trprmalote", static_cast<long>(e.code()), what);
        return {TakeOutOutcome::MarkFailed, what};
    }
    return {TakeOutOutcome::TakenOut, moved.message};
}

}  // namespace korvex::purchasing
