// The pending pre-sale view over the fixture site: which pre-sales and
// sellers it lists, in which order and with which columns, and the change of
// the voucher type through a row, which must reach that pre-sale's header
// alone and only while it is still pending.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "invoicing/core/presale_view_pending.h"
#include "invoicing/core/tables.h"
#include "invoicing/core/tests/site.h"
#include "tests/support/child_process.h"

namespace korvex::invoicing {
namespace {

using presale::PresaleSpec;
using table::Record;
using table::Result;
using table::Value;
using testing::Recorder;
using testing::Site;

// The definition is passed wherever a test looks up, locks or writes through the table; bytesOf
// opens by name alone because it just reads raw records.
table::Table openTable(const Site& s, const char* name, const table::TableDef& def) {
    return table::Table::open(s.folder().file(name), def);
}

// Copies the raw bytes of each scanned record, in scan order. Comparing two results therefore
// catches a changed byte, an added or lost row and a change of order, in columns the test does not
// name as well.
std::vector<std::string> bytesOf(const Site& s, const char* name) {
    std::vector<std::string> out;
    table::Table t = table::Table::open(s.folder().file(name));
    t.scan([&](std::uint32_t, const Record& r) {
        out.emplace_back(r.bytes());
        return true;
    });
    return out;
}

// "point/number/seller time" per row.
std::vector<std::string> shown(const Result& v) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < v.rowCount(); ++i) {
        const table::RowRef r = v.ref(i);
        // The sale date stands between seller and time, so a row reads "0001/40/01 20261226
        // 11:00:00".
        out.push_back(r.text("DIAPTEM") + "/" + std::to_string(r.number("DIANRO").toInt64()) + "/" +
                      r.text("MOVVEND") + " " + r.date("DIAFEC") + " " + r.text("DIAHORA"));
    }
    return out;
}

void setCashDate(const Site& s, std::int64_t number, const char* point, const char* cashDate) {
    table::Table d = openTable(s, "DIARIO", tables::diario());
    d.scan([&](std::uint32_t n, const Record& r) {
        // Number and point are both needed to pick the header, since two points may hold a
        // pre-sale of the same number.
        if (r.getDecimal("DIANRO").toInt64() == number && r.getString("DIAPTEM") == point) {
            d.goTo(n);
            Record w = d.record();
            w.setDate("DIAFECTUR", cashDate);
            // A fatal assertion cannot be used in a lambda that returns a value, so this one
            // records the failure and goes on. The lock is held around the write and released
            // right after it.
            EXPECT_TRUE(d.lockRecord(n));
            d.write(w);
            d.unlockRecord(n);
        }
        return true;
    });
}

// Two points' pre-sales with one number, the first with two sellers and the
// other with a seller of its own; one with both lines by one seller, of an
// earlier sale date; a printed voucher; a pre-sale of another cash date.
struct ViewSite {
    // The order of writing matters: the header of twoSellers becomes record 1 of DIARIO, which the
    // byte comparison and the lock test below rely on, and the as-found order of the view follows
    // it.
    Site site;
    Presale twoSellers, otherPoint, oneSeller, printed, otherCash;
    ViewSite() {
        PresaleSpec a = presale::walkIn(40, 1);  // sellers 01 and 02
        a.time = "11:00:00";
        twoSellers = site.write(a);
        PresaleSpec b = presale::walkIn(40, 2);
        b.time = "09:00:00";
        for (presale::Line& l : b.lines)
            l.seller = "03";
        otherPoint = site.write(b);
        PresaleSpec c = presale::walkIn(41, 1);
        c.date = "20261120";
        c.time = "12:00:00";
        // The first line already belongs to seller 01, so changing the second leaves one seller
        // and the view must show one row for two lines.
        c.lines[1].seller = "01";
        oneSeller = site.write(c);
        printed = site.write(presale::walkIn(42, 1));
        Recorder log;
        // Closing it gives the header type 04, point B002 and number 7, so it is no longer pending
        // and must be absent from the view. The check is non-fatal because a constructor cannot
        // hold a fatal assertion.
        EXPECT_EQ(rekeyPrinted(site.context(log), printed, "B002", PrintOutcome::printed(7),
                               ListCleanup::Keep)
                      .status,
                  CloseStatus::Done);
        otherCash = site.write(presale::walkIn(43, 1));
        // This one stays pending; its cash date alone keeps it out of the default view.
        setCashDate(site, 43, "0001", "20261225");
    }
};

TEST(PendingView, ThePendingPresalesOfTheCashDateOnePerSeller) {
    ViewSite s;
    const Result sorted = pendingView(s.site.folder());
    // The sale date sorts before the time: 41 comes first with 12:00:00 because its date is
    // 20261120, and within 20261226 the 09:00:00 of point 0002 precedes the 11:00:00 of point
    // 0001. Equal times leave seller 01 before 02.
    EXPECT_EQ(shown(sorted), (std::vector<std::string>{
                                 "0001/41/01 20261120 12:00:00",
                                 "0002/40/03 20261226 09:00:00",
                                 "0001/40/01 20261226 11:00:00",
                                 "0001/40/02 20261226 11:00:00",
                             }));
    const Result found = pendingView(s.site.folder(), ViewOrder::AsFound);
    // Here the rows follow the order in which the headers were written, not their dates, and the
    // sellers of one pre-sale stay together.
    EXPECT_EQ(shown(found), (std::vector<std::string>{
                                "0001/40/01 20261226 11:00:00",
                                "0001/40/02 20261226 11:00:00",
                                "0002/40/03 20261226 09:00:00",
                                "0001/41/01 20261120 12:00:00",
                            }));
    // The values are the header's as stored.
    table::Table d = openTable(s.site, "DIARIO", tables::diario());
    ASSERT_TRUE(d.first());
    const table::RowRef r = sorted.ref(2);
    // Rows 2 and 3 of the sorted view come from the same header, so they must agree in every
    // column except the seller, the one value taken from the lines.
    for (const table::FieldDef& f : pendingViewSchema())
        if (f.name != "MOVVEND") {
            SCOPED_TRACE(f.name);
            EXPECT_EQ(Value::compare(r.get(f.name), sorted.ref(3).get(f.name)), 0);
        }
    EXPECT_EQ(r.text("DIANOM"), d.getString("DIANOM"));
    EXPECT_EQ(r.number("DIACAJ01"), d.getDecimal("DIACAJ01"));
    EXPECT_EQ(r.number("DIATGRA"), d.getDecimal("DIATGRA"));
    // Another cash open: only its own pre-sale.
    table::Table m = openTable(s.site, "MOVIM", tables::movim());
    const Result other = pendingView(d, m, "20261225");
    // Pre-sale 43 has sellers 01 and 02, hence two rows, whose sellers joined in row order give
    // "0102".
    ASSERT_EQ(other.rowCount(), 2u);
    EXPECT_EQ(other.ref(0).text("MOVVEND") + other.ref(1).text("MOVVEND"), "0102");
    EXPECT_EQ(other.ref(0).number("DIANRO").toInt64(), 43);
    // A cash date that no header carries gives an empty result, not an error.
    EXPECT_TRUE(pendingView(d, m, "20261224").empty());
}

TEST(PendingView, ColumnsAreTheSourceFieldsInOrder) {
    const char* const order[] = {
        "DIAFEC",   "DIAHORA",  "DIATIP",   "DIAPTEM",  "DIANRO",   "DIANOM",   "MOVVEND",
        "DIACUI",   "DIATEXE",  "DIATGRA",  "DIATIVA1", "DIATIVA2", "DIATDTO",  "DIAREC",
        "DIACAJ01", "DIACAJ02", "DIACAJ03", "DIACAJ04", "DIACAJ05", "DIACAJ06", "DIACAJ07"};
    const table::Schema& s = pendingViewSchema();
    // Fatal, because the loop below indexes order by the schema's size and would read past its end
    // if the schema were longer.
    ASSERT_EQ(s.size(), std::size(order));
    for (std::size_t i = 0; i < s.size(); ++i) {
        SCOPED_TRACE(s[i].name);
        EXPECT_EQ(s[i].name, order[i]);
        const table::Schema& source =
            s[i].name == "MOVVEND" ? tables::movim().fields : tables::diario().fields;
        // A source field counts as the same only if name, type, length and decimals all agree, so
        // a column that was widened or retyped in the view alone fails here.
        bool same = false;
        for (const table::FieldDef& f : source)
            same = same || (f.name == s[i].name && f.type == s[i].type && f.length == s[i].length &&
                            f.decimals == s[i].decimals);
        EXPECT_TRUE(same);
    }
}

// The header of `p` as stored, or "" when no header has its identity.
std::string headerOf(const Site& s, const std::string& date, const VoucherId& id) {
    table::Table d = openTable(s, "DIARIO", tables::diario());
    std::optional<std::uint32_t> n = findHeader(d, date, id);
    if (!n)
        return "";
    d.goTo(*n);
    // The bytes are copied into a string, which stays valid after the table is closed on return.
    return std::string(d.record().bytes());
}

// The view row of point/number/seller.
std::size_t rowOf(const Result& v, const char* point, std::int64_t number, const char* seller) {
    for (std::size_t i = 0; i < v.rowCount(); ++i)
        if (v.ref(i).text("DIAPTEM") == point && v.ref(i).number("DIANRO").toInt64() == number &&
            v.ref(i).text("MOVVEND") == seller)
            return i;
    // A function that returns a value cannot use a fatal assertion, so the failure is recorded and
    // row 0 returned to let the caller go on.
    ADD_FAILURE() << point << "/" << number << "/" << seller << " not in the view";
    return 0;
}

TEST(PendingView, TheTypeChangesThatPresalesHeaderAloneWhileStillPending) {
    struct Case {
        const char* name;
        // Runs after the view is taken and before the update, so the update works from a view that
        // may be out of date.
        std::function<void(ViewSite&, const Result&)> meanwhile;
        ViewUpdateStatus status;
    } cases[] = {
        {"pending", [](ViewSite&, const Result&) {}, ViewUpdateStatus::Done},
        {"printed meanwhile",
         [](ViewSite& s, const Result&) {
             Recorder log;
             ASSERT_EQ(rekeyPrinted(s.site.context(log), s.twoSellers, "B002",
                                    PrintOutcome::printed(8), ListCleanup::Keep)
                           .status,
                       CloseStatus::Done);
         },
         ViewUpdateStatus::NotPending},
        {"changed through the other seller's row",
         [](ViewSite& s, const Result& v) {
             table::Table d = openTable(s.site, "DIARIO", tables::diario());
             // Both sellers' rows stand for one header. Once this row turns its type from 0X to
             // 0I, the row of seller 01 in the same view names a header that is no longer pending.
             ASSERT_EQ(updatePendingType(d, v, rowOf(v, "0001", 40, "02"), "0I").status,
                       ViewUpdateStatus::Done);
         },
         ViewUpdateStatus::NotPending},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewSite s;
        const Result v = pendingView(s.site.folder());
        c.meanwhile(s, v);
        // Both copies are taken after the interference, so any difference found later comes from
        // the update under test.
        const std::vector<std::string> lines = bytesOf(s.site, "MOVIM");
        std::vector<std::string> headers = bytesOf(s.site, "DIARIO");

        table::Table d = openTable(s.site, "DIARIO", tables::diario());
        const ViewUpdateResult r = updatePendingType(d, v, rowOf(v, "0001", 40, "01"), "04");
        EXPECT_EQ(r.status, c.status) << r.message;
        EXPECT_EQ(bytesOf(s.site, "MOVIM"), lines);  // the lines are not the view's to change
        // A refused update must leave DIARIO byte for byte as it was, including what the
        // interference wrote.
        if (c.status != ViewUpdateStatus::Done) {
            EXPECT_EQ(r.message, kHeaderNotFound);
            EXPECT_EQ(bytesOf(s.site, "DIARIO"), headers);
            continue;
        }
        EXPECT_TRUE(r.message.empty());
        const VoucherId changed{"04", "0001", 40};
        const std::string now = headerOf(s.site, s.twoSellers.date, changed);
        ASSERT_FALSE(now.empty());
        // Record 1 is that header: only its type moved; the other point's
        // pre-sale of the same number and every other header are as before.
        std::string expected = headers[0];
        // The type is stored right before the point, so looking for "0X0001" finds the type field
        // itself and not a chance "0X" elsewhere. Replacing two characters at that offset gives
        // "040001" and keeps the record's length.
        const std::size_t at = expected.find("0X0001");
        ASSERT_NE(at, std::string::npos);
        expected.replace(at, 2, "04");
        headers[0] = expected;
        EXPECT_EQ(bytesOf(s.site, "DIARIO"), headers);
        // The view had four rows; both sellers' rows of the changed pre-sale leave it, as they
        // share the header, and two remain.
        EXPECT_EQ(shown(pendingView(s.site.folder())).size(), 2u);  // 41 and the other point's 40
    }
}

TEST(PendingView, ALockedHeaderWaitsForThePromptOrIsLeft) {
    for (bool retry : {false, true}) {
        SCOPED_TRACE(retry ? "retried once free" : "given up");
        ViewSite s;
        const Result v = pendingView(s.site.folder());
        const std::vector<std::string> before = bytesOf(s.site, "DIARIO");
        korvex::testing::Signal locked, release;
        // A second process holds the lock on record 1, the header of twoSellers, until it is told
        // to let go. It returns 1 if it could not take the lock, which the checks on wait() would
        // show.
        korvex::testing::Child other([&] {
            table::Table d = openTable(s.site, "DIARIO", tables::diario());
            if (!d.lockRecord(1))
                return 1;
            locked.notify();
            release.waitFor();
            return 0;
        });
        ASSERT_TRUE(locked.waitFor());
        int asked = 0;
        bool freed = false;
        // The prompt is asked when the header is found locked: true means try again, false means
        // give up.
        const table::LockWait prompt = table::LockWait::withPrompt([&] {
            ++asked;
            // In the retry pass the first question frees the lock and answers true. Should it be
            // asked again after that, it answers false, so a lock that stays busy ends the test
            // instead of looping.
            if (!retry || freed)
                return false;
            release.notify();
            // Waiting for the other process to end makes sure that its lock is gone before the
            // update tries again.
            EXPECT_EQ(other.wait(), 0);
            freed = true;
            return true;
        });
        table::Table d = openTable(s.site, "DIARIO", tables::diario());
        const ViewUpdateResult r =
            updatePendingType(d, v, rowOf(v, "0001", 40, "01"), "04", prompt);
        // When the prompt gave up, the other process still holds the lock and must be released
        // here, after the update has returned, so that the refusal was met with the lock in place.
        if (!freed) {
            release.notify();
            EXPECT_EQ(other.wait(), 0);
        }
        // One question in both passes: giving up ends the attempt at once, and after the release
        // the second try succeeds without asking.
        EXPECT_EQ(asked, 1);
        if (retry) {
            EXPECT_EQ(r.status, ViewUpdateStatus::Done) << r.message;
            EXPECT_FALSE(headerOf(s.site, s.twoSellers.date, {"04", "0001", 40}).empty());
        } else {
            EXPECT_EQ(r.status, ViewUpdateStatus::Locked);
            EXPECT_NE(r.message.find("EN USO"), std::string::npos) << r.message;
            EXPECT_EQ(bytesOf(s.site, "DIARIO"), before);
        }
    }
}

TEST(PendingView, ARowOutOfRangeOrATypeOfAnotherWidthIsRefused) {
    ViewSite s;
    const Result v = pendingView(s.site.folder());
    table::Table d = openTable(s.site, "DIARIO", tables::diario());
    // The row count is the first index past the last row, the nearest one that must be refused.
    EXPECT_THROW(updatePendingType(d, v, v.rowCount(), "04"), std::invalid_argument);
    // A type is two characters wide, so none, one and three are refused. Row 0 exists, so the
    // exception here comes from the type and not from the row.
    for (const char* bad : {"", "4", "040"})
        EXPECT_THROW(updatePendingType(d, v, 0, bad), std::invalid_argument) << bad;
}

}  // namespace
}  // namespace korvex::invoicing
