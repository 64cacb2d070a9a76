/*
 * Lists the pending pre-sales of a voucher folder and loads the chosen one into a ShownPresale,
 * rebuilding the MIMOVIM work table on the way. pendingList takes its rows from the voucher tables
 * or from TMPDIA and marks those recorded as of unknown state. One such row goes to showPresale,
 * which finds the header again and fills a single ShownPresale in turn: amounts, lines, seller,
 * customer, insurer, card. Fields are read from the row that the last seek or goTo left current,
 * so a read must stay behind its own positioning call. A missing header ends the load, while later
 * lookups that fail leave defaults.
 */
#include "invoicing/core/printing/presale_view.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

#include "accounts/core/tables.h"
#include "invoicing/core/tables.h"
#include "invoicing/core/unknown_documents.h"
#include "platform/table/seek_key.h"
#include "platform/table/table.h"
#include "shell/core/tables.h"
#include "stock/core/tables.h"

namespace korvex::invoicing::printing {

using table::Decimal;
using table::SeekKey;
using table::SeekRule;
using table::Table;

namespace {

// Drops inner blanks as well as those at the ends, so a plan code stored with a gap gives the same
// key as one without.
std::string withoutBlanks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ')
            out += c;
    return out;
}

// On true the callers read the fields of the found row straight from `t`, so no other seek on that
// table may come in between.
bool seekExact(Table& t, std::string_view key) {
    return t.seek(key, SeekRule::Exact);
}

// A number taken from a text (the plan's percent in TABDAT 31-36); zero when
// the text holds none.
Decimal numberIn(std::string_view text) {
    std::optional<Decimal> d = Decimal::parse(text);
    return d ? *d : Decimal();
}

// Works in two passes: the matching headers are collected and sorted, then each becomes one row
// per distinct seller and customer pair among its lines. Lines of 01/0005, 01/0005 and 02/0005
// give two rows with the same number. A header without lines gives no row.
std::vector<PendingRow> fromVouchers(const VoucherFolder& folder, std::string_view cashDate,
                                     int pprevta) {
    const std::string point = presalePoint(pprevta);
    Table diario = Table::open(folder.file("DIARIO"), tables::diario());
    Table movim = Table::open(folder.file("MOVIM"), tables::movim());
    std::vector<PendingRow> headers;
    diario.scan([&](std::uint32_t, const table::Record& r) {
        // The filter compares DIAFECTUR with the cash date, but the row carries DIAFEC, the date
        // by which pendingList matches the records and showPresale looks for the header. The two
        // must not be swapped.
        if (r.getString("DIATIP") == kTypePending && r.getString("DIAPTEM") == point &&
            r.getDate("DIAFECTUR") == cashDate) {
            PendingRow h;
            h.date = r.getDate("DIAFEC");
            h.time = r.getString("DIAHORA");
            h.type = r.getString("DIATIP");
            h.point = r.getString("DIAPTEM");
            h.number = r.getDecimal("DIANRO").toInt64();
            h.name = r.getString("DIANOM");
            headers.push_back(std::move(h));
        }
        return true;
    });
    // Headers with equal date and time keep the order in which the scan met them.
    std::stable_sort(headers.begin(), headers.end(), [](const PendingRow& a, const PendingRow& b) {
        return std::tie(a.date, a.time) < std::tie(b.date, b.time);
    });
    std::vector<PendingRow> out;
    for (const PendingRow& h : headers) {
        // Declared inside the loop so that the same pair under another voucher still gets its own
        // row.
        std::set<std::pair<std::string, std::string>> seen;
        for (const LineRow& l : findLines(movim, VoucherId{h.type, h.point, h.number})) {
            movim.goTo(l.recno);
            std::pair<std::string, std::string> who{movim.getString("MOVVEND"),
                                                    movim.getString("MOVCLI")};
            if (!seen.insert(who).second)
                continue;
            PendingRow row = h;
            row.seller = who.first;
            row.customer = who.second;
            out.push_back(std::move(row));
        }
    }
    return out;
}

// Takes the rows of TMPDIA in scan order, with no filter on date or point. The customer stays
// empty here, which is why showPresale takes seller and customer from the first line in this mode.
std::vector<PendingRow> fromPendingList(const VoucherFolder& folder) {
    Table tmpdia = Table::open(folder.file("TMPDIA"), tables::tmpdia());
    std::vector<PendingRow> out;
    tmpdia.scan([&](std::uint32_t, const table::Record& r) {
        PendingRow row;
        row.date = r.getDate("FECHAD");
        row.time = r.getString("HORAD");
        row.type = r.getString("TIPO");
        row.point = r.getString("PUNTO");
        row.number = r.getDecimal("NUMERO").toInt64();
        row.name = r.getString("RAZONS");
        row.seller = r.getString("VENDEDOR");
        out.push_back(std::move(row));
        return true;
    });
    return out;
}

// Uses only the first insurer row of the voucher. Each early return leaves the insurer at "999"
// and the amounts at their defaults, so nothing may be stored in `s` before the insurer is found
// in MUTUAL.
void readInsurer(const VoucherFolder& folder, Table& vtamut, ShownPresale& s) {
    std::vector<std::uint32_t> rows = findInsurerRows(vtamut, s.presale.id);
    if (rows.empty())
        return;
    vtamut.goTo(rows.front());
    const std::string insurer = vtamut.getString("VMMUT");
    const std::string plan = vtamut.getString("VMTCOB");
    Table mutual = Table::open(folder.file("MUTUAL"), accounts::tables::mutual());
    if (!seekExact(mutual, SeekKey().text(insurer, 3)))
        return;  // an insurer the site does not know: a sale without insurer
    s.insurer = insurer;
    s.insurerName = mutual.getString("NOMMUT");
    s.insurerForm = mutual.getString("FORMUT");
    s.insurerAmount = vtamut.getDecimal("VMTOS");
    s.affiliateAmount = vtamut.getDecimal("VMAFI");
    Table tablam = Table::open(folder.file("TABLAM"), accounts::tables::tablam());
    // When the plan is not found, the percent and the copies stay zero, and insurerDocumentFlag
    // then gives "C".
    if (seekExact(tablam, SeekKey().text("PLA", 3).text(planKey(insurer, plan), 6))) {
        std::string dat = tablam.getString("TABDAT");
        // Padding to 60 keeps the substr below in range when the stored text is short: substr
        // throws if its start lies beyond the end. Offset 30 with length 6 is positions 31 to 36
        // counted from one.
        dat.resize(60, ' ');
        s.coveragePercent = numberIn(dat.substr(30, 6));
        s.copies = static_cast<int>(tablam.getDecimal("TABNCOPIA").toInt64());
    }
}

// The card code is kept even when TARJETAS has no row for it; only the name stays empty then.
void readCard(const VoucherFolder& folder, Table& ventar, ShownPresale& s) {
    std::vector<std::uint32_t> rows = findCardRows(ventar, s.presale.date, s.presale.id);
    if (rows.empty())
        return;
    ventar.goTo(rows.front());
    s.cardCode = ventar.getString("VTCTAR");
    Table tarjetas = Table::open(folder.file("TARJETAS"), accounts::tables::tarjetas());
    if (seekExact(tarjetas, SeekKey().text(s.cardCode, 2)))
        s.cardName = tarjetas.getString("NOMBRE");
}

// The lines whose product is in STOCK, into the shown pre-sale and the work
// table. Gives the first line's seller and customer.
std::pair<std::string, std::string> readLines(const VoucherFolder& folder, Table& movim,
                                              ShownPresale& s,
                                              const std::filesystem::path& mimovimFile) {
    std::pair<std::string, std::string> first;
    Table stock = Table::open(folder.file("STOCK"), stock::tables::stock());
    std::filesystem::create_directories(mimovimFile.parent_path());
    // The work table is replaced at every load, so it holds lines of the current pre-sale only.
    Table::create(mimovimFile, tables::mimovim(), table::CreateMode::Replace);
    Table work = Table::open(mimovimFile, tables::mimovim());
    bool any = false;
    for (const LineRow& l : findLines(movim, s.presale.id)) {
        movim.goTo(l.recno);
        // Taken before the STOCK check, so a first line whose product is missing still gives the
        // seller and customer. With no lines at all both come back empty.
        if (!any) {
            first = {movim.getString("MOVVEND"), movim.getString("MOVCLI")};
            any = true;
        }
        const std::string product = movim.getString("MOVART");
        // A line without its product goes into neither `lines` nor the work table, only its
        // trimmed code is kept. Two such lines with the same product list the code twice.
        if (!seekExact(stock, SeekKey().text(product, 7))) {
            s.missingProducts.push_back(fiscal::trimmed(product));
            continue;
        }
        ShownLine line;
        line.item = static_cast<int>(movim.getDecimal("MOVREN").toInt64());
        // An "F" line takes its quantity from MOVFRA, any other from MOVCAN. The chosen value goes
        // to MOVCANT in the work table, where MOVFRA is also copied as it stands.
        const bool loose = movim.getString("MOVEST") == "F";
        line.quantity = movim.getDecimal(loose ? "MOVFRA" : "MOVCAN");
        line.name = stock.getString("NOMBRE");
        line.presentation = stock.getString("PRESENTA");
        line.price = movim.getDecimal("MOVPUN");
        line.insurerDiscount = movim.getDecimal("MOVDTO");
        line.coverage = movim.getDecimal("MOVEQU");
        line.pharmacyPercent = movim.getDecimal("MOVDRFCIA");
        line.taxed = !movim.getDecimal("MOVIVA").isZero();

        table::Record w = work.blankRecord();
        w.setDecimal("MOVREN", movim.getDecimal("MOVREN"));
        w.setDecimal("MOVCANT", line.quantity);
        w.setString("NOMBRE", line.name);
        w.setString("PRESENTA", line.presentation);
        for (const char* f :
             {"MOVPUN", "MOVDTO", "MOVEQU", "MOVFRA", "MOVIVA", "MOVNRO", "MOVDRFCIA"})
            w.setDecimal(f, movim.getDecimal(f));
        for (const char* f : {"MOVVEND", "MOVEST", "MOVCLI", "MOVPTEM", "MOVART"})
            w.setString(f, movim.getString(f));
        w.setDate("MOVFEC", movim.getDate("MOVFEC"));
        // Read from the STOCK row found above for this line's product, which is still current.
        w.setDecimal("UNIDADES", stock.getDecimal("UNIDADES"));
        work.append(w);
        // The move must come last, since the work record above is filled from `line`.
        s.lines.push_back(std::move(line));
    }
    return first;
}

}  // namespace

// Only the plan is normalised; the insurer is joined as given. Insurer "123" with plan " 5 " gives
// "5", then "005", then "123005". A blank plan becomes "000", and one longer than three characters
// is not cut.
std::string planKey(std::string_view insurer, std::string_view plan) {
    std::string p = withoutBlanks(plan);
    if (p.size() < 3)
        p.insert(0, 3 - p.size(), '0');
    return std::string(insurer) + p;
}

std::vector<PendingRow> pendingList(const VoucherFolder& folder, ListMode mode,
                                    std::string_view cashDate, int pprevta) {
    std::vector<PendingRow> rows = mode == ListMode::FromVouchers
                                       ? fromVouchers(folder, cashDate, pprevta)
                                       : fromPendingList(folder);
    // Read afresh at every listing: a record the engine made is seen at once.
    const std::vector<UnknownDocument> recorded = allUnknown(folder);
    // Matches on date and full identity, so several rows of one voucher, split by seller and
    // customer, all get the mark.
    for (PendingRow& r : rows)
        for (const UnknownDocument& d : recorded)
            if (d.presale.date == r.date && d.presale.id.type == r.type &&
                d.presale.id.point == r.point && d.presale.id.number == r.number)
                r.settle = recordedMark(d);
    return rows;
}

ShowOutcome showPresale(const VoucherFolder& folder, const PendingRow& row, ListMode mode,
                        const std::filesystem::path& mimovim) {
    ShowOutcome out;
    ShownPresale s;
    s.presale.date = row.date;
    s.presale.id = VoucherId{row.type, row.point, row.number};

    Table diario = Table::open(folder.file("DIARIO"), tables::diario());
    // The identity and the pending type are tested first, so a malformed row or one of another
    // type ends as header not found without a lookup.
    std::optional<std::uint32_t> header =
        isWellFormed(s.presale.id) && s.presale.id.type == kTypePending
            ? findHeader(diario, s.presale.date, s.presale.id)
            : std::nullopt;
    // Returns with `shown` unset and before readLines, so the work table of the previous load is
    // left untouched.
    if (!header) {
        out.notices.push_back({kMensajeDelSistema, std::string(kHeaderNotFound), Tone::Plain});
        return out;
    }
    diario.goTo(*header);
    auto sum = [&](const char* a, const char* b) {
        return diario.getDecimal(a) + diario.getDecimal(b);
    };
    s.cash = sum("DIACAJ01", "DIACAJ02");
    s.account = sum("DIACAJ03", "DIACAJ04");
    s.insurerBucket = diario.getDecimal("DIACAJ05");
    s.card = sum("DIACAJ06", "DIACAJ07");
    s.discount = diario.getDecimal("DIATDTO");
    s.surcharge = diario.getDecimal("DIAREC");

    Table movim = Table::open(folder.file("MOVIM"), tables::movim());
    // The lines come first here (the legacy form read them last) because in
    // the pending-list source the seller and customer are the first line's.
    std::pair<std::string, std::string> first = readLines(folder, movim, s, mimovim);
    const std::string seller = mode == ListMode::FromVouchers ? row.seller : first.first;
    const std::string customer = mode == ListMode::FromVouchers ? row.customer : first.second;

    Table vende = Table::open(folder.file("VENDE"), shell::tables::vende());
    // An unknown seller does not stop the load: the operator gets a notice, and code and name stay
    // empty.
    if (seekExact(vende, SeekKey().text(seller, 2))) {
        s.sellerCode = vende.getString("VENCOD");
        s.sellerName = vende.getString("VENNOM");
    } else {
        out.notices.push_back({kMensajeDelSistema, kSellerNotFound, Tone::Plain});
    }

    // Set before the lookup, so a blank customer code and one not found in CLIENTE both end as a
    // buyer without customer, which invoiceLetter prints as "B".
    s.presale.customer = "    ";
    s.vatClass = 4;
    if (!customer.empty() && customer[0] != ' ') {
        Table cliente = Table::open(folder.file("CLIENTE"), accounts::tables::cliente());
        if (seekExact(cliente, SeekKey().text(customer, 4))) {
            s.presale.customer = cliente.getString("CLICOD");
            s.customerName = cliente.getString("CLINOM");
            s.address = cliente.getString("CLIDOM");
            s.locality = cliente.getString("CLILOC");
            s.clieme = cliente.getString("CLIEME");
            s.workplace = cliente.getString("CLITRAB");
            s.taxNumber = cliente.getString("CLICUIT");
            s.vatClass = static_cast<int>(cliente.getDecimal("CLIIVA").toInt64());
        }
    }

    // The pre-sale is still shown with the lines that were found; it is facturar that refuses to
    // print it while a product is missing.
    if (!s.missingProducts.empty())
        out.notices.push_back(
            {kMensajeDelSistema, missingProductsText(s.missingProducts), Tone::Warning});

    Table vtamut = Table::open(folder.file("VTAMUT"), tables::vtamut());
    readInsurer(folder, vtamut, s);
    Table ventar = Table::open(folder.file("VENTAR"), tables::ventar());
    readCard(folder, ventar, s);
    // Set only here, once everything is loaded, so a caller that finds `shown` filled has a
    // complete pre-sale, possibly with notices beside it.
    out.shown = std::move(s);
    return out;
}

}  // namespace korvex::invoicing::printing
