// "Facturar" on a pre-sale recorded among the documents to settle, over the
// recording printer: what each answer of the operator does, and a printed
// document whose identity another voucher holds (recorded, never printed
// again, registered once the identity is free).
#include <gtest/gtest.h>

#include <deque>

#include "invoicing/core/printing/presale_view.h"
#include "invoicing/core/printing/settle.h"
#include "invoicing/core/printing/tests/fixture_tables.h"
#include "invoicing/core/printing/tests/recording_operator.h"
#include "invoicing/core/tables.h"
#include "invoicing/core/tests/site.h"
#include "platform/table/table.h"

namespace korvex::invoicing::printing {
namespace {

using extlib::testing::RecordingPrinter;
using invoicing::testing::Recorder;
using invoicing::testing::Site;
using testing::RecordingOperator;
using testing::voucherBytes;

// Points of sale by number: 1 is where the pre-sales are taken and appears as "0001" in their
// identity; 2 is the fiscal one and appears as "B002" on a printed B document.
constexpr int kPprevta = 1;
constexpr int kPuntov = 2;

// Answers from a script; what was asked is kept.
class ScriptedQuestions : public SettleQuestions {
  public:
    std::optional<Printed> printed;                  // the answer to askPrinted
    std::deque<std::optional<std::string>> numbers;  // nullopt: Esc
    bool confirmAnswer = false;
    std::vector<std::string> asked;
    std::vector<std::int64_t> audited;

    // With no answer scripted, being asked at all fails the test. Leave is then returned because
    // it is the answer that changes no voucher.
    Printed askPrinted(const std::string& q) override {
        asked.push_back(q);
        EXPECT_TRUE(printed) << "asked whether it printed";
        return printed.value_or(Printed::Leave);
    }
    // Two kinds of nullopt: one taken from the queue is a scripted Esc, while an empty queue is a
    // test failure. Both end the asking, so a caller that repeats the question cannot loop for
    // ever.
    std::optional<std::string> askNumber(const std::string& q) override {
        asked.push_back(q);
        if (numbers.empty()) {
            ADD_FAILURE() << "asked a number more than scripted";
            return std::nullopt;
        }
        std::optional<std::string> n = numbers.front();
        numbers.pop_front();
        return n;
    }
    bool confirm(const std::string& q) override {
        asked.push_back(q);
        return confirmAnswer;
    }
    void auditNotPrinted(const Presale& p) override { audited.push_back(p.id.number); }
};

// A whole point of sale for one test. The printer is declared before op, which takes its address,
// so it is built first and destroyed last.
struct Counter {
    Site site;
    RecordingPrinter printer;
    RecordingOperator op{&printer};
    Recorder log;

    // Opens the pre-sale from the pending list, as the operator would. A number that is not listed
    // is reported with ADD_FAILURE because GoogleTest's fatal assertions cannot be used in a
    // function that returns a value.
    ShownPresale show(std::int64_t number) {
        for (const PendingRow& r : pendingList(site.folder(), ListMode::FromVouchers,
                                               invoicing::testing::kToday, kPprevta))
            if (r.number == number) {
                ShowOutcome o = showPresale(site.folder(), r, ListMode::FromVouchers,
                                            site.root() / "mimovim.dbf");
                EXPECT_TRUE(o.shown);
                return *o.shown;
            }
        ADD_FAILURE() << "pre-sale " << number << " not listed";
        return {};
    }
    // Reads the list again on each call, so it shows the mark as it stands now. The text for an
    // absent pre-sale keeps that case apart from a row with an empty mark.
    std::string mark(std::int64_t number) {
        for (const PendingRow& r : pendingList(site.folder(), ListMode::FromVouchers,
                                               invoicing::testing::kToday, kPprevta))
            if (r.number == number)
                return r.settle;
        return "(not listed)";
    }
    FacturarContext ctx() { return FacturarContext{site.context(log), printer.loader(), &op}; }
    // Shows the pre-sale afresh before each attempt, so changes made by an earlier step are seen.
    // The qualified call is needed because this member hides the free function of the same name.
    FacturarResult facturar(std::int64_t number) {
        return printing::facturar(ctx(), show(number),
                                  InvoiceSetup{"COM1", kPuntov, "CIUDAD", "EPU220"});
    }
    SettleOutcome settle(std::int64_t number, SettleQuestions& q) {
        return settleFirst(ctx(), show(number), kPuntov, q);
    }
    // The key is the pre-sale's own identity, not the printed one: the record of a document
    // printed as B 77 from pre-sale 43 is found under 43.
    std::optional<UnknownDocument> record(std::int64_t number) {
        return findUnknown(site.folder(), invoicing::testing::kToday, {"0X", "0001", number});
    }
    // Counts the close commands sent, refused ones included. rfind at position 0 is a prefix test,
    // and the comparison adds 0 or 1.
    int closes() const {
        int n = 0;
        for (const std::string& c : printer.commands())
            n += c.rfind("@FACTCIERRA", 0) == 0;
        return n;
    }
    // Identities of the DIARIO headers that carry this number. An empty result means that no
    // header holds it, as happens to 41 once it is re-keyed.
    std::vector<std::string> headers(std::int64_t number, std::string_view point = {}) const {
        return testing::identities(site.folder(), "DIARIO", "DIATIP", "DIAPTEM", "DIANRO", number,
                                   point);
    }
};

// A walk-in pre-sale 41 whose close was refused: recorded as of unknown state.
void leaveUnknown(Counter& run) {
    // The refused close leaves both the status StateUnknown and a record under the pre-sale's
    // identity, which are the starting point of the settle tests. One close has been sent when
    // this returns.
    run.site.write(presale::walkIn(41, kPprevta));
    run.printer.refuse("@FACTCIERRA", 0x4000, 0x0020, 1);
    ASSERT_EQ(run.facturar(41).status, FacturarStatus::StateUnknown);
    ASSERT_TRUE(run.record(41));
    // Scripts a later close to print as 123, so a document printed again gets a number of its own
    // rather than another refusal.
    run.printer.reply("@FACTCIERRA", {"00000123"});
    run.log.rows.clear();
}

TEST(SettleFirst, EachAnswerAboutADocumentOfUnknownStateDoesWhatItSays) {
    using Printed = SettleQuestions::Printed;
    struct Case {
        const char* what;
        std::optional<Printed> printed;
        std::vector<std::optional<std::string>> numbers;
        SettleStep step;
        bool recordLeft;
        std::vector<std::string> headers;  // of 41 once it went on as the form does
        int closes;                        // closes sent in all
    };
    // The count of closes includes the refused one from leaveUnknown: 1 means that settling sent
    // nothing more, 2 that the document was printed again once. Empty headers mean that 41 no
    // longer exists under its pre-sale number.
    const Case cases[] = {
        {"Esc", Printed::Leave, {}, SettleStep::Left, true, {"0X 0001 41"}, 1},
        {"Sí, then Esc at the number",
         Printed::Yes,
         {std::nullopt},
         SettleStep::Left,
         true,
         {"0X 0001 41"},
         1},
        {"Sí with the number on the paper, a bad one first",
         Printed::Yes,
         {"12a", " 0 ", "123"},
         SettleStep::Settled,
         false,
         {},
         1},
        {"No: printed again, once", Printed::No, {}, SettleStep::PrintAgain, false, {}, 2},
    };
    for (const Case& c : cases) {
        Counter run;
        leaveUnknown(run);
        EXPECT_EQ(run.mark(41), "ESTADO DESCONOCIDO") << c.what;
        ScriptedQuestions q;
        q.printed = c.printed;
        q.numbers.assign(c.numbers.begin(), c.numbers.end());
        // Taken after the refused print and before the answer, so the comparison below covers the
        // settling alone.
        const auto before = voucherBytes(run.site.folder());
        SettleOutcome o = run.settle(41, q);
        EXPECT_EQ(o.step, c.step) << c.what;
        // No scripted answer may be left over. Together with the failure on an extra question,
        // this fixes the exact count of numbers asked.
        EXPECT_TRUE(q.numbers.empty()) << c.what;
        ASSERT_FALSE(q.asked.empty()) << c.what;
        EXPECT_EQ(q.asked[0], kAskPrinted) << c.what;
        // Only "No" is audited: it is the answer that lets a document of unknown state be printed
        // a second time.
        EXPECT_EQ(q.audited, c.printed == Printed::No ? std::vector<std::int64_t>{41}
                                                      : std::vector<std::int64_t>{})
            << c.what;
        // The record stays while the doubt does. After "No" it must be gone before the next print,
        // since a recorded pre-sale can be answered with Unsettled, as the held document below
        // shows.
        EXPECT_EQ(run.record(41).has_value(), c.recordLeft) << c.what;
        if (c.step == SettleStep::Left) {
            EXPECT_EQ(voucherBytes(run.site.folder()), before) << c.what;
        }
        // What the form does next: print only when nothing was recorded or
        // the operator said "No".
        if (o.step == SettleStep::PrintAgain) {
            EXPECT_EQ(run.facturar(41).status, FacturarStatus::Printed) << c.what;
        }
        EXPECT_EQ(run.headers(41), c.headers) << c.what;
        EXPECT_EQ(run.closes(), c.closes) << c.what;
        if (c.step == SettleStep::Settled) {
            ASSERT_TRUE(o.result) << c.what;
            EXPECT_EQ(o.result->status, FacturarStatus::Printed) << c.what;
            EXPECT_EQ(run.headers(123), std::vector<std::string>{"04 B002 123"}) << c.what;
            // The walk-in sale has two lines, and both must follow the header to the typed number.
            EXPECT_EQ(
                testing::identities(run.site.folder(), "MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO", 123),
                std::vector<std::string>(2, "04 B002 123"))
                << c.what;
            // Two bad numbers, each told and asked again.
            std::vector<std::string> told = run.op.texts();
            // "12a" has a letter and " 0 " is zero once trimmed: each is told once, then "123" is
            // taken, which makes two notices for three answers.
            EXPECT_EQ(std::count(told.begin(), told.end(), kBadFiscalNumber), 2) << c.what;
        }
    }
}

// Pre-sale 41 printed as B 77; then pre-sale 43 printed with the same number.
void collide(Counter& run) {
    // The printer answers both closes with 77. Pre-sale 41 takes 04 B002 77 first, so 43 comes out
    // on paper with an identity that is already in DIARIO.
    run.site.write(presale::walkIn(41, kPprevta));
    run.site.write(presale::walkIn(43, kPprevta));
    run.printer.reply("@FACTCIERRA", {"00000077"});
    ASSERT_EQ(run.facturar(41).status, FacturarStatus::Printed);
    // Drops what 41 caused, so the notices a test reads afterwards are those of 43.
    run.op.notices.clear();
    ASSERT_EQ(run.facturar(43).status, FacturarStatus::IdentityHeld);
}

// Every row of `table` numbered `from` takes `to`, as an operator correcting
// a voucher by hand.
void renumber(const VoucherFolder& f, const char* table, const char* field,
              const table::TableDef& def, std::int64_t from, std::int64_t to) {
    // Row numbers are gathered first and the rows written afterwards, so the scan does not walk
    // over rows it is changing.
    table::Table t = table::Table::open(f.file(table), def);
    std::vector<std::uint32_t> rows;
    t.scan([&](std::uint32_t recno, const table::Record& r) {
        if (r.getDecimal(field).toInt64() == from)
            rows.push_back(recno);
        return true;
    });
    for (std::uint32_t n : rows) {
        // Locked before the record is read, so the copy written back is the one read under the
        // lock. One try is enough, as no other program competes for the test's tables.
        ASSERT_TRUE(t.lockRecord(n, table::LockWait::tryOnce()));
        t.goTo(n);
        table::Record r = t.record();
        r.setInt(field, to);
        t.write(r);
        t.unlockRecord(n);
    }
}

constexpr const char* kHeld77 =
    "COMPROBANTE IMPRESO (B 77) Y NO REGISTRADO: YA EXISTE 04 B002 77. NO LO VUELVA A IMPRIMIR";

TEST(SettleFirst, APrintedDocumentWhoseIdentityIsHeldIsRecordedAndNeverPrintedAgain) {
    Counter run;
    collide(run);
    // Nothing of 43 re-keyed: the lines of two sales never merge.
    EXPECT_EQ(run.headers(77), std::vector<std::string>{"04 B002 77"});
    EXPECT_EQ(run.headers(43), std::vector<std::string>{"0X 0001 43"});
    // Two rows are the lines of 41. Had those of 43 been re-keyed too, four would carry this
    // identity and could not be told apart.
    EXPECT_EQ(testing::identities(run.site.folder(), "MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO", 77),
              std::vector<std::string>(2, "04 B002 77"));
    EXPECT_EQ(run.op.texts(), std::vector<std::string>{kHeld77});
    ASSERT_EQ(run.log.rows.size(), 1u);
    // The log gets the same text as the operator, under an error number of its own.
    EXPECT_EQ(run.log.rows[0].number, kIdentityHeldError);
    EXPECT_EQ(run.log.rows[0].message, kHeld77);
    // The record carries the printed identity beside the pre-sale's key, so the document can be
    // registered later without anyone typing its number.
    std::optional<UnknownDocument> held = run.record(43);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->printedPoint, "B002");
    EXPECT_EQ(held->printedNumber, 77);
    EXPECT_EQ(held->letter, 'B');
    EXPECT_EQ(held->printer, "EPU220");
    EXPECT_EQ(run.mark(43), "IMPRESO SIN GRABAR");

    // "Facturar" again: nothing asked, nothing sent, the operator told what to check.
    const int closes = run.closes();
    run.op.notices.clear();
    ScriptedQuestions q;
    // The questions have no scripted answers, so any request for one would fail the test. While
    // the identity is held there is nothing the operator could usefully answer.
    EXPECT_EQ(run.settle(43, q).step, SettleStep::Left);
    EXPECT_TRUE(q.asked.empty());
    EXPECT_EQ(run.op.texts(), std::vector<std::string>{heldIdentityCheck(*held)});
    EXPECT_NE(heldIdentityCheck(*held).find("VERIFIQUE A QUE VENTA CORRESPONDE EL COMPROBANTE "
                                            "04 B002 77"),
              std::string::npos);
    // Going straight to printing, without settling first, is refused as well: the printing path
    // checks the record itself.
    EXPECT_EQ(run.facturar(43).status, FacturarStatus::Unsettled);
    EXPECT_EQ(run.closes(), closes);

    // The operator sorts it out (the other voucher corrected): the identity is
    // free, and the pre-sale is registered with the number printed, asked first.
    renumber(run.site.folder(), "DIARIO", "DIANRO", tables::diario(), 77, 76);
    // Header and lines both go to 76. The header frees the identity; moving the lines means that
    // the two found under 77 further down belong to 43.
    renumber(run.site.folder(), "MOVIM", "MOVNRO", tables::movim(), 77, 76);
    ScriptedQuestions no;
    // confirmAnswer is false by default, so the operator declines. The record stays and the same
    // question comes back at the next attempt.
    EXPECT_EQ(run.settle(43, no).step, SettleStep::Left);
    EXPECT_EQ(no.asked, std::vector<std::string>{askRegisterPrinted(*held)});
    EXPECT_TRUE(run.record(43));
    ScriptedQuestions yes;
    yes.confirmAnswer = true;
    SettleOutcome o = run.settle(43, yes);
    EXPECT_EQ(o.step, SettleStep::Settled);
    // This is now the header of 43, since that of 41 was moved to 76.
    EXPECT_EQ(run.headers(77), std::vector<std::string>{"04 B002 77"});
    EXPECT_EQ(run.headers(43), std::vector<std::string>{});
    EXPECT_EQ(testing::identities(run.site.folder(), "MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO", 77),
              std::vector<std::string>(2, "04 B002 77"));
    EXPECT_FALSE(run.record(43));
    // Registration used the number already on paper: the count of closes is the same as before the
    // first settle.
    EXPECT_EQ(run.closes(), closes);
}

TEST(SettleFirst, ANumberTypedThatAnotherVoucherHoldsIsNotReKeyedAndIsKeptAsPrinted) {
    Counter run;
    run.site.write(presale::walkIn(40, kPprevta));
    // Gives 123 to pre-sale 40, so the number typed for 41 below is a well-formed one that is
    // already taken.
    run.printer.reply("@FACTCIERRA", {"00000123"}, 1);
    ASSERT_EQ(run.facturar(40).status, FacturarStatus::Printed);  // holds 04 B002 123
    leaveUnknown(run);
    ScriptedQuestions q;
    q.printed = SettleQuestions::Printed::Yes;
    q.numbers = {"123"};
    // The typed 123 becomes 04 B002 123, which 40 holds. The answer is accepted as a number, but
    // no row of 41 moves.
    SettleOutcome o = run.settle(41, q);
    ASSERT_TRUE(o.result);
    EXPECT_EQ(o.result->status, FacturarStatus::IdentityHeld);
    EXPECT_EQ(run.headers(41), std::vector<std::string>{"0X 0001 41"});
    std::optional<UnknownDocument> held = run.record(41);
    ASSERT_TRUE(held);
    // The typed number is kept in the record, in the same fields as one reported by the printer.
    EXPECT_EQ(held->printedNumber, 123);
    EXPECT_EQ(held->printedPoint, "B002");
    EXPECT_EQ(held->kind, kKindInvoiceB);  // the attempt's own record, kept
}

}  // namespace
}  // namespace korvex::invoicing::printing
