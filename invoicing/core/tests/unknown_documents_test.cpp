/*
 * Exercises the CPBTDESC records from the outside: record, find, list and clear, then the texts
 * derived from a record. Each test that touches the table works in its own Site and passes a lock
 * wait that tries once, so a held lock shows up as an error at once instead of a delay. The cases
 * cover the key, the update of an existing row, a lock held through another handle, and a table
 * that lacks the two printed fields.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "invoicing/core/tables.h"
#include "invoicing/core/tests/site.h"
#include "invoicing/core/unknown_documents.h"
#include "platform/table/errors.h"
#include "platform/table/table.h"

namespace korvex::invoicing::testing {
namespace {

// An attempt whose document state is unknown: the printed point and number keep their defaults, so
// printedButHeld() is false until a test sets them.
UnknownDocument attempt(std::int64_t number, std::string_view program = kProgramKorvex) {
    UnknownDocument d;
    d.presale.date = kToday;
    d.presale.id = VoucherId{"0X", "0001", number};
    d.printer = "EPU220";
    d.letter = 'B';
    d.kind = "factura_b";
    d.sentDate = kToday;
    d.sentTime = "10:30:00";
    d.program = std::string(program);
    d.words = {0x4000, 0x0600};
    return d;
}

TEST(UnknownDocuments, ARecordIsFoundByTheWholeIdentityAndHoldsTheAttempt) {
    Site site;
    const VoucherFolder f = site.folder();
    std::filesystem::remove(f.file("CPBTDESC"));  // the first record creates the table
    // With no file at all, both readers must report no record instead of throwing.
    EXPECT_FALSE(findUnknown(f, kToday, {"0X", "0001", 7}));
    EXPECT_TRUE(allUnknown(f).empty());

    UnknownDocument d = attempt(7, kProgramEngine);
    // 0xC000 is 49152, so this is -16384; masking it to 16 bits on writing gives 0xC000 back, as
    // checked below.
    d.words = {0xC000 - 65536, 0x0600};  // as a driver may give a word: negative
    recordUnknown(f, d, table::LockWait::tryOnce());
    std::optional<UnknownDocument> got = findUnknown(f, kToday, {"0X", "0001", 7});
    ASSERT_TRUE(got);
    EXPECT_EQ(got->presale.date, kToday);
    EXPECT_EQ(got->presale.id, (VoucherId{"0X", "0001", 7}));
    EXPECT_EQ(got->printer, "EPU220");
    EXPECT_EQ(got->letter, 'B');
    EXPECT_EQ(got->kind, "factura_b");
    EXPECT_EQ(got->sentTime, "10:30:00");
    EXPECT_EQ(got->program, kProgramEngine);
    EXPECT_EQ(got->words.printer, 0xC000);
    EXPECT_EQ(got->words.fiscal, 0x0600);

    // Another day, point or number is another pre-sale.
    EXPECT_FALSE(findUnknown(f, "20261225", {"0X", "0001", 7}));
    EXPECT_FALSE(findUnknown(f, kToday, {"0X", "0002", 7}));
    EXPECT_FALSE(findUnknown(f, kToday, {"0X", "0001", 70}));
    EXPECT_FALSE(findUnknown(f, kToday, {"04", "0001", 7}));
}

TEST(UnknownDocuments, ASecondAttemptUpdatesTheRowAndClearingRemovesOnlyThatPresale) {
    Site site;
    const VoucherFolder f = site.folder();
    recordUnknown(f, attempt(7), table::LockWait::tryOnce());
    recordUnknown(f, attempt(8), table::LockWait::tryOnce());
    // Same date and identity as the first attempt but another program and other words, which shows
    // whether the row was rewritten.
    UnknownDocument again = attempt(7, kProgramEngine);
    again.words = {0, 0x2000};
    recordUnknown(f, again, table::LockWait::tryOnce());

    std::vector<UnknownDocument> all = allUnknown(f);
    // Three records were made but 7 was recorded twice, so two rows remain, and key order puts 7
    // before 8.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].presale.id.number, 7);
    EXPECT_EQ(all[0].program, kProgramEngine);
    EXPECT_EQ(all[0].words.fiscal, 0x2000);

    EXPECT_TRUE(clearUnknown(f, kToday, {"0X", "0001", 7}, table::LockWait::tryOnce()));
    EXPECT_FALSE(findUnknown(f, kToday, {"0X", "0001", 7}));
    EXPECT_TRUE(findUnknown(f, kToday, {"0X", "0001", 8}));
    // The row is already gone, so a second clear reports that there was nothing to remove.
    EXPECT_FALSE(clearUnknown(f, kToday, {"0X", "0001", 7}, table::LockWait::tryOnce()));
}

TEST(UnknownDocuments, ARowAnotherProgramHoldsLockedIsNotClearedSilently) {
    Site site;
    const VoucherFolder f = site.folder();
    recordUnknown(f, attempt(7), table::LockWait::tryOnce());
    table::Table other = table::Table::open(f.file("CPBTDESC"), tables::cpbtdesc());
    // Moves to the only row, because the lock below is taken on the current record.
    ASSERT_TRUE(other.first());
    ASSERT_TRUE(other.lockRecord());
    try {
        clearUnknown(f, kToday, {"0X", "0001", 7}, table::LockWait::tryOnce());
        // Reached only if the clear returns without throwing, which would otherwise let the test
        // pass.
        ADD_FAILURE() << "cleared under another's lock";
    } catch (const table::TableError& e) {
        EXPECT_EQ(e.code(), table::ErrorCode::Locked);
    }
    // The failed clear must leave the record in place, or the pre-sale could be printed again.
    EXPECT_TRUE(findUnknown(f, kToday, {"0X", "0001", 7}));
}

TEST(UnknownDocuments, TheEngineNoticeNamesThePresale) {
    EXPECT_EQ(unknownStateNotice(1234),
              "COMPROBANTE 1234 EN ESTADO DESCONOCIDO: VERIFIQUE EN LA IMPRESORA Y RESUELVA EN "
              "KORVEX");
}

TEST(UnknownDocuments, APrintedDocumentKeepsItsNumberAndATableWithoutThoseFieldsStillWorks) {
    Site site;
    const VoucherFolder f = site.folder();
    UnknownDocument held = attempt(9);
    held.printedPoint = "B003";
    held.printedNumber = 42;
    recordUnknown(f, held, table::LockWait::tryOnce());
    std::optional<UnknownDocument> got = findUnknown(f, kToday, {"0X", "0001", 9});
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->printedButHeld());
    EXPECT_EQ(got->printedPoint, "B003");
    EXPECT_EQ(got->printedNumber, 42);
    // The letter and first number come from the document on paper; the identity after them is
    // built from type "04" and the same printed point and number.
    EXPECT_EQ(recordedNotice(*got),
              "COMPROBANTE IMPRESO (B 42) Y NO REGISTRADO: YA EXISTE 04 B003 42. NO LO VUELVA A "
              "IMPRIMIR");
    EXPECT_EQ(recordedMark(*got), "IMPRESO SIN GRABAR");
    // A fresh attempt has printed number 0, so the same functions take the unknown-state branch.
    EXPECT_EQ(recordedMark(attempt(9)), "ESTADO DESCONOCIDO");
    EXPECT_EQ(recordedNotice(attempt(9)), unknownStateNotice(9));

    // A table written before the printed fields existed: read and written
    // without them, the rest of the record intact.
    std::filesystem::remove(f.file("CPBTDESC"));
    table::TableDef before = tables::cpbtdesc();
    // Relies on the two printed fields being the last ones in the definition; a field added after
    // them would make this drop the wrong ones.
    before.fields.resize(before.fields.size() - 2);
    table::Table::create(f.file("CPBTDESC"), before);
    recordUnknown(f, held, table::LockWait::tryOnce());
    got = findUnknown(f, kToday, {"0X", "0001", 9});
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kind, "factura_b");
    // The 42 had no field to go into, so it reads back as 0 and the record counts as one of
    // unknown state.
    EXPECT_FALSE(got->printedButHeld());
    EXPECT_TRUE(clearUnknown(f, kToday, {"0X", "0001", 9}, table::LockWait::tryOnce()));
}

}  // namespace
}  // namespace korvex::invoicing::testing
