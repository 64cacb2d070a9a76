// The voucher entry's rules on real tables: the multiplier rule, the checks
// before the question, the duplicate test, the supplier's balance under its
// lock, and two processes entering vouchers of one supplier.
#include "purchasing/core/supplier_vouchers.h"

#include <gtest/gtest.h>

#include "purchasing/core/tables.h"
#include "purchasing/core/tests/purchasing_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace korvex::purchasing {
namespace {

using table::Decimal;
using table::LockWait;
using table::Table;
using testing::addSupplier;
using testing::addVoucher;

// The parse result is dereferenced straight away, so this is only for literals known to be valid
// decimals.
Decimal d(const char* text) {
    return *Decimal::parse(text);
}

// Each test gets its own folder with freshly created tables and two suppliers: 0001 starts with a
// balance of 100.00 and 0002 with the default of 0. The balances expected below are worked out
// from these.
class VoucherEntry : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::createPurchasingTables(dir.path());
        Table prove = open("PROVE", tables::prove());
        addSupplier(prove, {"0001", "DROGUERIA SUR", "30111111112", "100.00"});
        addSupplier(prove, {"0002", "LABORATORIO NORTE", "30222222223"});
    }
    Table open(const char* name, const table::TableDef& def) {
        return Table::open(dir / (std::string(name) + ".DBF"), def);
    }
    // A draft that passes the checks as it stands: 100.00 taxed plus 21.00 tax equals the total of
    // 121.00. Tests change one thing at a time, so a different outcome can be put down to that
    // change. Whoever alters an amount here must keep the sum equal and revise the expected
    // balances.
    VoucherDraft invoice() {
        VoucherDraft v;
        v.procod = "0001";
        v.tipo = "07";
        v.multip = Decimal::fromInt(1);
        v.fecha = "20130615";
        v.point = "0003";
        v.number = 1234;
        v.period = "2013/06";
        v.total = d("121.00");
        v.parts.gravado = d("100.00");
        v.parts.iva21 = d("21.00");
        return v;
    }
    // Opens its own pair of tables for the call and tries the supplier's lock once, so a lock held
    // elsewhere would show up as an outcome and not as a test that hangs.
    EntryResult enter(const VoucherDraft& v) {
        Table ctapro = open("CTAPRO", tables::ctapro());
        Table prove = open("PROVE", tables::prove());
        return enterVoucher(ctapro, prove, v, LockWait::tryOnce());
    }
    // Reads through a newly opened table, so the value comes from what was stored and not from a
    // record that the test still has in hand.
    Decimal balanceOf(const char* code) {
        Table prove = open("PROVE", tables::prove());
        EXPECT_TRUE(prove.seek(code, table::SeekRule::Exact));
        return prove.getDecimal("PROSAL");
    }
    std::uint32_t vouchers() {
        Table ctapro = open("CTAPRO", tables::ctapro());
        return ctapro.recCount();
    }

    korvex::testing::TempDir dir;
};

// The year and month are read separately: 2013 * 100 + 6 gives 201306. A blank month counts as 0,
// which leaves 201300, and a wholly blank or empty period gives 0 instead of an error.
TEST(ConvertX8, TakesYearTimesHundredPlusMonthAsTheLegacyValReadsThem) {
    struct Case {
        const char* period;
        std::int64_t expected;
    } cases[] = {
        {"2013/06", 201306}, {"2024/12", 202412}, {"    /  ", 0}, {"2013/  ", 201300}, {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(convertx8(c.period), c.expected) << c.period;
}

// Each case starts from a fresh valid invoice and spoils it in one way, so that the check under
// test is the one that answers. CTAPRO is passed along but stays empty here.
TEST_F(VoucherEntry, ChecksBeforeTheQuestionInTheScreensOrder) {
    Table ctapro = open("CTAPRO", tables::ctapro());
    struct Case {
        const char* what;
        std::function<void(VoucherDraft&)> change;
        VoucherCheck expected;
    } cases[] = {
        {"121.00 = 100.00 + 21.00", [](VoucherDraft&) {}, VoucherCheck::Ready},
        {"0.30 = 0.10 + 0.20",
         [](VoucherDraft& v) {
             // These amounts tell decimal arithmetic from binary floating point, where 0.1 + 0.2
             // does not compare equal to 0.3. The comparison must be exact for this draft to be
             // Ready.
             v.total = d("0.30");
             v.parts = {};
             v.parts.gravado = d("0.10");
             v.parts.iva21 = d("0.20");
         },
         VoucherCheck::Ready},
        {"a part changed after D.G.R.", [](VoucherDraft& v) { v.parts.exento = d("1.00"); },
         VoucherCheck::TotalsDiffer},
        {"nothing typed",
         [](VoucherDraft& v) {
             // Zero equals the sum of zero parts, so the totals agree; the draft is refused
             // because there is no amount in it.
             v.total = {};
             v.parts = {};
         },
         VoucherCheck::NothingToEnter},
        {"a negative total equal to its negative parts",
         [](VoucherDraft& v) {
             // The sum agrees here too, -100.00 + -21.00 = -121.00, so the refusal comes from the
             // sign and not from a difference.
             v.total = d("-121.00");
             v.parts.gravado = d("-100.00");
             v.parts.iva21 = d("-21.00");
         },
         VoucherCheck::NothingToEnter},
        {"no supplier", [](VoucherDraft& v) { v.procod = "    "; }, VoucherCheck::NoSupplier},
        {"no type", [](VoucherDraft& v) { v.tipo = ""; }, VoucherCheck::NoType},
        {"an amount too wide",
         [](VoucherDraft& v) {
             // The taxed part is set to the same value to keep the totals equal; otherwise the
             // answer could be TotalsDiffer before the width is looked at.
             v.total = d("10000000000.00");
             v.parts = {};
             v.parts.gravado = v.total;
         },
         VoucherCheck::DoesNotFit},
        {"a number of nine digits", [](VoucherDraft& v) { v.number = 123456789; },
         VoucherCheck::DoesNotFit},
    };
    for (const Case& c : cases) {
        VoucherDraft v = invoice();
        c.change(v);
        EXPECT_EQ(checkVoucher(v, ctapro).check, c.expected) << c.what;
    }
    // A width refusal also names the column that cannot hold the value, which the table of cases
    // above does not look at.
    VoucherDraft wide = invoice();
    wide.number = 123456789;
    EXPECT_EQ(checkVoucher(wide, ctapro).field, "CTANRO");
}

// The supplier's balance goes from 100.00 to 100.00 + 1 * 121.00 = 221.00. The result carries the
// new balance, and it must match the one stored in PROVE.
TEST_F(VoucherEntry, MultiplierOneWritesADebitRowAndRaisesTheBalance) {
    EntryResult r = enter(invoice());
    ASSERT_EQ(r.outcome, EntryOutcome::Written);
    EXPECT_EQ(r.balance, d("221.00"));
    EXPECT_EQ(balanceOf("0001"), d("221.00"));
    Table ctapro = open("CTAPRO", tables::ctapro());
    ASSERT_TRUE(ctapro.first());
    EXPECT_EQ(ctapro.getString("CTAPART"), "D");
    EXPECT_EQ(ctapro.getDecimal("CTADEBE"), d("121.00"));
    EXPECT_EQ(ctapro.getDecimal("CTAHABE"), d("0"));
    EXPECT_EQ(ctapro.getDecimal("CTAIMPTOT"), d("121.00"));
    EXPECT_EQ(ctapro.getDecimal("CTASAL"), d("121.00"));
    EXPECT_EQ(ctapro.getDecimal("CTAGRA"), d("100.00"));
    EXPECT_EQ(ctapro.getDecimal("CTAIVA18"), d("21.00"));
    EXPECT_EQ(ctapro.getDate("CTAFECVTO"), "20130615");
    EXPECT_EQ(ctapro.getDecimal("CTASEMA"), d("201306"));
    EXPECT_EQ(ctapro.getString("CTAEST"), "H");
    // The three reference columns repeat the voucher's own type, point and number, so a new
    // invoice refers to itself.
    EXPECT_EQ(ctapro.getString("CTATIPREF"), "07");
    EXPECT_EQ(ctapro.getString("CTAPTEMREF"), "0003");
    EXPECT_EQ(ctapro.getDecimal("CTANROREF"), d("1234"));
    EXPECT_TRUE(ctapro.getDecimal("CTACOMIS").isZero());
    EXPECT_TRUE(ctapro.getDecimal("CTAIVACO").isZero());
}

// The draft holds positive amounts and the multiplier gives them their sign: -1 * 0.30 is stored
// as -0.30, and the balance becomes 100.00 - 0.30 = 99.70. The credit column keeps the negative
// value; it is not turned back to positive.
TEST_F(VoucherEntry, MultiplierMinusOneWritesACreditRowWithEveryPartNegated) {
    VoucherDraft v = invoice();
    v.tipo = "08";
    v.multip = Decimal::fromInt(-1);
    v.total = d("0.30");
    v.parts = {};
    v.parts.gravado = d("0.10");
    v.parts.retIng = d("0.20");
    ASSERT_EQ(enter(v).outcome, EntryOutcome::Written);
    EXPECT_EQ(balanceOf("0001"), d("99.70"));
    Table ctapro = open("CTAPRO", tables::ctapro());
    ASSERT_TRUE(ctapro.first());
    EXPECT_EQ(ctapro.getString("CTAPART"), "H");
    EXPECT_TRUE(ctapro.getDecimal("CTADEBE").isZero());
    EXPECT_EQ(ctapro.getDecimal("CTAHABE"), d("-0.30"));
    EXPECT_EQ(ctapro.getDecimal("CTAGRA"), d("-0.10"));
    EXPECT_EQ(ctapro.getDecimal("CTARETING"), d("-0.20"));
}

// A voucher is told apart by type, supplier, point and number together. After the refused second
// entry there is still one row, and the balance stays at 221.00 where a second posting would have
// made it 342.00.
TEST_F(VoucherEntry, TheSameVoucherTwiceIsADuplicateButAnotherTypeSupplierOrPointIsNot) {
    ASSERT_EQ(enter(invoice()).outcome, EntryOutcome::Written);
    {
        Table ctapro = open("CTAPRO", tables::ctapro());
        EXPECT_TRUE(controlnro(ctapro, invoice()));
    }
    EXPECT_EQ(enter(invoice()).outcome, EntryOutcome::Duplicate);
    EXPECT_EQ(vouchers(), 1u);
    EXPECT_EQ(balanceOf("0001"), d("221.00"));

    struct Case {
        const char* what;
        std::function<void(VoucherDraft&)> change;
    } others[] = {
        {"another type", [](VoucherDraft& v) { v.tipo = "21"; }},
        {"another supplier", [](VoucherDraft& v) { v.procod = "0002"; }},
        {"another point", [](VoucherDraft& v) { v.point = "0004"; }},
    };
    // The number stays 1234 in all three cases, so a test on the number alone would wrongly report
    // them as duplicates. Only the lookup runs here; nothing is entered.
    for (const Case& c : others) {
        VoucherDraft v = invoice();
        c.change(v);
        Table ctapro = open("CTAPRO", tables::ctapro());
        EXPECT_FALSE(controlnro(ctapro, v)) << c.what;
    }
}

// Supplier 0009 is not in the fixture. The voucher count shows that no CTAPRO row is left behind
// without a supplier to charge it to.
TEST_F(VoucherEntry, AnUnknownSupplierWritesNothing) {
    VoucherDraft v = invoice();
    v.procod = "0009";
    EXPECT_EQ(enter(v).outcome, EntryOutcome::SupplierNotFound);
    EXPECT_EQ(vouchers(), 0u);
}

// The parent holds the record lock on supplier 0001 while a child process tries to enter a
// voucher. The callback answers whether to go on waiting: the first two calls return true and the
// third false, so giving up must happen after exactly three questions. The child reports through
// its exit code, 0 for the expected result.
TEST_F(VoucherEntry, ASupplierLockedElsewhereWritesNothingWhenTheWaitIsGivenUp) {
    Table other = open("PROVE", tables::prove());
    ASSERT_TRUE(other.seek("0001", table::SeekRule::Exact));
    ASSERT_TRUE(other.lockRecord());
    korvex::testing::Child child([&] {
        Table ctapro = open("CTAPRO", tables::ctapro());
        Table prove = open("PROVE", tables::prove());
        int asked = 0;
        EntryResult r = enterVoucher(ctapro, prove, invoice(), LockWait::withPrompt([&] {
                                         return ++asked < 3;  // Enter twice, then Esc
                                     }));
        return r.outcome == EntryOutcome::SupplierLocked && asked == 3 ? 0 : 1;
    });
    // The child must finish before the lock is released; released sooner, it could be granted the
    // lock and write the voucher.
    EXPECT_EQ(child.wait(), 0);
    other.unlockAll();
    EXPECT_EQ(vouchers(), 0u);
    EXPECT_EQ(balanceOf("0001"), d("100.00"));
}

// The voucher fits its own columns, so the refusal has to come from the sum: 999999999.00 +
// 1000.00 = 1000000999.00 is wider than PROSAL takes. CTAPRO must still be empty afterwards, so
// the balance has to be judged before a voucher row is left in place.
TEST_F(VoucherEntry, ABalanceThatWouldNotFitWritesNothing) {
    {
        Table prove = open("PROVE", tables::prove());
        ASSERT_TRUE(prove.seek("0002", table::SeekRule::Exact));
        prove.setDecimal("PROSAL", d("999999999.00"));
    }
    VoucherDraft v = invoice();
    v.procod = "0002";
    v.total = d("1000.00");
    v.parts = {};
    v.parts.gravado = v.total;
    EXPECT_EQ(enter(v).outcome, EntryOutcome::BalanceDoesNotFit);
    EXPECT_EQ(vouchers(), 0u);
}

// Two child processes each enter 25 vouchers for supplier 0001. If the balance were read before
// the lock was held, one process could overwrite the other's addition, and the final sum would
// fall short even with every row present.
TEST_F(VoucherEntry, TwoProcessesEnteringVouchersOfOneSupplierBothCount) {
    constexpr int kEach = 25;
    korvex::testing::Signal go;
    // Builds the work of one child. Each gets its own point, so numbers 1 to 25 can repeat between
    // the two without being duplicates. Exit code 2 means the start signal did not come, 1 that an
    // entry was not Written.
    auto station = [&](const char* point) {
        return [this, point, &go] {
            if (!go.waitFor())
                return 2;
            for (int i = 1; i <= kEach; ++i) {
                VoucherDraft v = invoice();
                v.point = point;
                v.number = i;
                Table ctapro = open("CTAPRO", tables::ctapro());
                Table prove = open("PROVE", tables::prove());
                // Waits until the lock is granted, because here contention is expected and must
                // delay an entry, not refuse it.
                if (enterVoucher(ctapro, prove, v, LockWait::untilGranted()).outcome !=
                    EntryOutcome::Written)
                    return 1;
            }
            return 0;
        };
    };
    korvex::testing::Child a(station("0001")), b(station("0002"));
    // One notification for each child, so that both are released.
    go.notify();
    go.notify();
    EXPECT_EQ(a.wait(), 0);
    EXPECT_EQ(b.wait(), 0);
    EXPECT_EQ(vouchers(), 2u * kEach);
    // 100.00 + 50 vouchers of 121.00
    EXPECT_EQ(balanceOf("0001"), d("6150.00"));
}

// Three vouchers go in and two rows come out: number 2 names supplier 0009, which PROVE lacks, so
// it is dropped and not returned with blank supplier columns.
TEST_F(VoucherEntry, TheJoinTakesTheFirstSupplierOfACodeAndDropsAVoucherWithout) {
    {
        Table prove = open("PROVE", tables::prove());
        // A second row with code 0001, appended after the fixture's own. The join must take
        // DROGUERIA SUR, the earlier row, and must not list the voucher twice.
        addSupplier(prove, {"0001", "DUPLICADO", "30999999999"});
        Table ctapro = open("CTAPRO", tables::ctapro());
        addVoucher(ctapro, {"07", "0001", 1, "0001", "20130601", "10.00"});
        addVoucher(ctapro, {"07", "0001", 2, "0009", "20130601", "10.00"});
        addVoucher(ctapro, {"07", "0001", 3, "0002", "20130601", "10.00"});
    }
    Table ctapro = open("CTAPRO", tables::ctapro());
    Table prove = open("PROVE", tables::prove());
    table::Result r = vouchersWithSuppliers(ctapro, prove, {});
    ASSERT_EQ(r.rowCount(), 2u);
    EXPECT_EQ(table::trimRight(r.ref(0).text("PRORAZ")), "DROGUERIA SUR");
    EXPECT_EQ(table::trimRight(r.ref(1).text("PRORAZ")), "LABORATORIO NORTE");
    // The result has the CTAPRO columns first and the PROVE columns after them, so PROCOD sits at
    // the index equal to the number of CTAPRO fields.
    EXPECT_EQ(r.columnCount(), ctapro.fields().size() + prove.fields().size());
    EXPECT_EQ(r.schema().front().name, "CTATIP");
    EXPECT_EQ(r.schema()[ctapro.fields().size()].name, "PROCOD");
}

}  // namespace
}  // namespace korvex::purchasing
