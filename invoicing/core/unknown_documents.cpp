/*
 * Keeps one row per pre-sale whose fiscal document is in doubt, and words the notices about it.
 * Each public operation opens the table for itself; reads and clears treat a missing file as
 * having no rows, while recording creates it. They find a pre-sale's row through `seekRecord`,
 * which leaves the table positioned on it for the code that follows. `fill` and `fromRecord` are
 * the two directions of the same field mapping and must change together. Changes to an existing
 * row are made under a record lock, and a lock not obtained ends in a Locked error.
 */
#include "invoicing/core/unknown_documents.h"

#include <filesystem>

#include "fiscal/command_text.h"
#include "invoicing/core/tables.h"
#include "platform/table/errors.h"
#include "platform/table/seek_key.h"
#include "platform/table/table.h"

namespace korvex::invoicing {

using table::ErrorCode;
using table::SeekKey;
using table::Table;
using table::TableError;

namespace {

// The two last fields came after the first tables were written: a file
// without them is read and written without them.
constexpr const char* kPrintedPoint = "DESPTEIMP";
constexpr const char* kPrintedNumber = "DESNROIMP";

// Both fields must exist; with just one of them the table is treated as having neither.
bool hasPrintedFields(const Table& t) {
    return t.hasField(kPrintedPoint) && t.hasField(kPrintedNumber);
}

// The parts, their order and their widths have to match the CPD1 index, because the result is
// compared with the index key as a whole. For example: date 20261226, type 0X, point 0001, then
// the number in a field of eight.
std::string keyOf(std::string_view date, const VoucherId& id) {
    SeekKey k;
    k.date(date)
        .text(id.type, kTypeWidth)
        .text(id.point, kPointWidth)
        .number(id.number, kNumberWidth);
    return k.str();
}

// The table when it exists.
std::optional<Table> openExisting(const VoucherFolder& folder) {
    const std::filesystem::path file = folder.file(tables::cpbtdesc().name);
    // Tested beforehand so that absence reads as no rows, while a file that exists but fails to
    // open still raises its error.
    if (!std::filesystem::exists(file))
        return std::nullopt;
    return Table::open(file, tables::cpbtdesc());
}

Table openOrCreate(const VoucherFolder& folder) {
    const std::filesystem::path file = folder.file(tables::cpbtdesc().name);
    // The test and the creation are two separate steps, so the other program can get in between;
    // the handler below deals with that.
    if (!std::filesystem::exists(file)) {
        try {
            Table::create(file, tables::cpbtdesc());
        } catch (const TableError&) {
            // The other program created it meanwhile: open what it made.
            if (!std::filesystem::exists(file))
                throw;
        }
    }
    return Table::open(file, tables::cpbtdesc());
}

// Goes to the record of the pre-sale; false when there is none.
bool seekRecord(Table& t, std::string_view date, const VoucherId& id) {
    // Must come before the seek, since `keyOf` builds a key for this order only.
    t.setOrder("CPD1");
    const std::string key = keyOf(date, id);
    if (!t.seek(key, table::SeekRule::Prefix))
        return false;
    // A seek hit counts only if the entire key is equal, so a neighbouring row is never taken for
    // this pre-sale.
    return t.currentKey() == key;
}

// Reads the row the table is positioned on; the customer stays empty, because `fill` does not
// store it.
UnknownDocument fromRecord(const Table& t) {
    UnknownDocument d;
    d.presale.date = t.getDate("DESFEC");
    d.presale.id.type = t.getString("DESTIP");
    d.presale.id.point = t.getString("DESPTEM");
    d.presale.id.number = t.getDecimal("DESNRO").toInt64();
    d.printer = fiscal::trimmed(t.getString("DESSIGLA"));
    const std::string letter = t.getString("DESLETRA");
    // Guards the index into the text: an empty field becomes a blank letter.
    d.letter = letter.empty() ? ' ' : letter[0];
    d.kind = fiscal::trimmed(t.getString("DESCLASE"));
    d.sentDate = t.getDate("DESFECENV");
    d.sentTime = t.getString("DESHORENV");
    d.program = fiscal::trimmed(t.getString("DESPROG"));
    d.words.printer = static_cast<int>(t.getDecimal("DESEST1").toInt64());
    d.words.fiscal = static_cast<int>(t.getDecimal("DESEST2").toInt64());
    // Without the fields the defaults remain, blank and 0, so printedButHeld() is false.
    if (hasPrintedFields(t)) {
        d.printedPoint = fiscal::trimmed(t.getString(kPrintedPoint));
        d.printedNumber = t.getDecimal(kPrintedNumber).toInt64();
    }
    return d;
}

void fill(table::Record& r, const UnknownDocument& d, bool printedFields) {
    r.setDate("DESFEC", d.presale.date);
    r.setString("DESTIP", d.presale.id.type);
    r.setString("DESPTEM", d.presale.id.point);
    r.setInt("DESNRO", d.presale.id.number);
    r.setString("DESSIGLA", d.printer);
    r.setString("DESLETRA", std::string(1, d.letter));
    r.setString("DESCLASE", d.kind);
    r.setDate("DESFECENV", d.sentDate);
    r.setString("DESHORENV", d.sentTime);
    r.setString("DESPROG", d.program);
    // The words as 16-bit values: a driver may give them as negative numbers.
    r.setInt("DESEST1", d.words.printer & 0xFFFF);
    r.setInt("DESEST2", d.words.fiscal & 0xFFFF);
    if (printedFields) {
        // Written even when blank and 0, so a later attempt of unknown state erases the printed
        // number left by an earlier one.
        r.setString(kPrintedPoint, d.printedPoint);
        r.setInt(kPrintedNumber, d.printedNumber);
    }
}

}  // namespace

void recordUnknown(const VoucherFolder& folder, const UnknownDocument& doc,
                   const table::LockWait& wait) {
    Table t = openOrCreate(folder);
    if (seekRecord(t, doc.presale.date, doc.presale.id)) {
        // Kept for the unlock and for the error message, so both refer to the row that was found.
        const std::uint32_t recno = t.recno();
        if (!t.lockRecord(recno, wait))
            throw TableError(ErrorCode::Locked, "CPBTDESC: record " + std::to_string(recno) +
                                                    " of " + describe(doc.presale.id) +
                                                    " is locked");
        // Starts from the stored record, so a field that `fill` does not set keeps its value.
        table::Record r = t.record();
        fill(r, doc, hasPrintedFields(t));
        t.write(r);
        t.unlockRecord(recno);
        return;
    }
    // No row was found. Nothing stops the other program from appending one for the same pre-sale
    // at this moment, which is why `clearUnknown` loops.
    table::Record r = t.blankRecord();
    fill(r, doc, hasPrintedFields(t));
    t.append(r);
}

std::optional<UnknownDocument> findUnknown(const VoucherFolder& folder, std::string_view date,
                                           const VoucherId& id) {
    std::optional<Table> t = openExisting(folder);
    if (!t || !seekRecord(*t, date, id))
        return std::nullopt;
    return fromRecord(*t);
}

std::vector<UnknownDocument> allUnknown(const VoucherFolder& folder) {
    std::vector<UnknownDocument> out;
    std::optional<Table> t = openExisting(folder);
    if (!t)
        return out;
    // Sets the order the callers rely on: date, then type, point and number.
    t->setOrder("CPD1");
    for (bool on = t->first(); on; on = t->next())
        out.push_back(fromRecord(*t));
    return out;
}

bool clearUnknown(const VoucherFolder& folder, std::string_view date, const VoucherId& id,
                  const table::LockWait& wait) {
    std::optional<Table> t = openExisting(folder);
    if (!t)
        return false;
    bool cleared = false;
    // Every row of the pre-sale, should two programs have appended one each
    // at the same moment.
    while (seekRecord(*t, date, id)) {
        const std::uint32_t recno = t->recno();
        // With duplicate rows, a lock refused on a later one throws after the earlier ones were
        // already deleted; calling again goes on with what is left.
        if (!t->lockRecord(recno, wait))
            throw TableError(ErrorCode::Locked, "CPBTDESC: record " + std::to_string(recno) +
                                                    " of " + describe(id) + " is locked");
        // The row was found before the lock was held, so it is read again: the other program may
        // have deleted it in between.
        t->refresh();
        if (!t->isDeleted())
            t->deleteRecord();
        t->unlockRecord(recno);
        // Set even when the other program did the deleting, so true means that a row was found,
        // not that this call removed it.
        cleared = true;
    }
    return cleared;
}

std::string unknownStateNotice(std::int64_t number) {
    return "COMPROBANTE " + std::to_string(number) +
           " EN ESTADO DESCONOCIDO: VERIFIQUE EN LA IMPRESORA Y RESUELVA EN KORVEX";
}

std::string identityHeldNotice(char letter, std::int64_t printed, const VoucherId& holder) {
    return "COMPROBANTE IMPRESO (" + std::string(1, letter) + " " + std::to_string(printed) +
           ") Y NO REGISTRADO: YA EXISTE " + holder.type + " " + holder.point + " " +
           std::to_string(holder.number) + ". NO LO VUELVA A IMPRIMIR";
}

// Meaningful only when printedButHeld() is true; otherwise the point is blank and the number 0,
// which is not a well-formed identity.
VoucherId printedIdentity(const UnknownDocument& doc) {
    return VoucherId{std::string(kTypeFiscal), doc.printedPoint, doc.printedNumber};
}

std::string recordedNotice(const UnknownDocument& doc) {
    // The same test decides `recordedMark`, so the list and the notice agree on which case a
    // record is.
    if (doc.printedButHeld())
        return identityHeldNotice(doc.letter, doc.printedNumber, printedIdentity(doc));
    // Names the pre-sale's own number, as no printed number is known in this case.
    return unknownStateNotice(doc.presale.id.number);
}

std::string recordedMark(const UnknownDocument& doc) {
    if (doc.printedButHeld())
        return "IMPRESO SIN GRABAR";
    return "ESTADO DESCONOCIDO";
}

}  // namespace korvex::invoicing
