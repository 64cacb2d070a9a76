/*
 * Fills a LoadedPresale from the program's tables. findHeader locates the DIARIO row and takes its
 * identity and amounts; loadRest then completes the same object with lines, seller, header texts,
 * buyer, customer, insurers and card. The order matters, because loadLines sets the customer code,
 * the seller code and the date that later steps seek with. The lines are also copied into
 * MIMOVIM4, which must exist by then, as createWorkTable leaves it. Each step opens its own
 * tables, so the steps share only the LoadedPresale, and faultedStep_ remembers which of them
 * threw.
 */
#include "engine/core/loader.h"

#include <filesystem>

#include "accounts/core/tables.h"
#include "engine/core/data_tables.h"
#include "engine/core/tables.h"
#include "invoicing/core/tables.h"
#include "platform/table/seek_key.h"
#include "platform/table/table.h"
#include "shell/core/tables.h"

namespace korvex::engine {

using table::Decimal;
using table::SeekKey;
using table::SeekRule;
using table::Table;

namespace {

constexpr std::string_view kNotFoundLeodiario =
    "NO SE ENCONTRO COMPROBANTE (DIARIO.DBF-<leodiario>)";
constexpr std::string_view kNoInsurerRow = "NO EXISTE ESA MUTUAL";
constexpr std::string_view kNoDiscountMode = "SIN DEFINICION DE DTO....";

// The key without a date: loadLines matches it as a prefix in MOVIM, veomutual as a whole key in
// VTAMUT. The point and number must already be set, as findHeader does.
std::string presaleKey(const LoadedPresale& p) {
    return SeekKey().text(kPresaleType, 2).text(p.wdiaptem, 4).number(p.wdianro, 8).str();
}

int wholeNumber(const Table& t, std::string_view field) {
    return static_cast<int>(t.getDecimal(field).toInt64());
}

}  // namespace

// Marks out the longest numeric span and parses only that: "  -12.5%" gives -12.5, and "1.2.3"
// stops at the second point and gives 1.2.
Decimal leadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    std::size_t start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    bool point = false, digits = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' && !point)
            point = true;
        else
            break;
    }
    // A lone sign or point reaches here without a digit and counts as zero.
    if (!digits)
        return Decimal();
    return Decimal::parse(text.substr(start, i - start)).value_or(Decimal());
}

void createWorkTable(const os::PathMapper& mapper) {
    auto path = mapper.mapFile(kWorkTable, ".dbf");
    // Creating the table needs its folder; one that is already there is no error.
    std::filesystem::create_directories(path.parent_path());
    Table::create(path, tables::mimovim4().fields, table::CreateMode::Replace);
}

PresaleLoader::PresaleLoader(const os::PathMapper& mapper, const EngineSettings& settings,
                             EngineUi& ui, shell::ErrorLog& log)
    : mapper_(mapper), settings_(settings), ui_(ui), log_(log) {}

template <class F>
void PresaleLoader::step(const char* name, F&& f) {
    // The name is noted before the same exception goes on to the caller. Only the pointer is kept,
    // so the name must outlive the call, as the string literals of loadRest do.
    try {
        f();
    } catch (...) {
        faultedStep_ = name;
        throw;
    }
}

std::optional<LoadedPresale> PresaleLoader::findHeader(std::int64_t number,
                                                       const std::vector<std::string>& dates) {
    Table t = openDataTable(mapper_, settings_, invoicing::tables::diario());
    LoadedPresale p;
    p.wdianro = number;
    p.wdiaptem = settings_.presalePoint();
    // The first date that holds the number wins, so the order of the dates decides when several
    // do.
    for (const std::string& date : dates) {
        SeekKey key;
        key.date(date).text(kPresaleType, 2).text(p.wdiaptem, 4).number(number, 8);
        if (!t.seek(key))
            continue;
        p.rows.header = t.recno();
        p.rows.headerDate = t.getDate("DIAFEC");
        p.wdianro = t.getDecimal("DIANRO").toInt64();
        p.fef = p.rows.headerDate;
        p.tip = std::string(table::trimRight(t.getString("DIATIP")));
        p.descuento = t.getDecimal("DIATDTO");
        p.recargo = t.getDecimal("DIAREC");
        // DIACAJ01 to DIACAJ07 are folded into four totals: 01+02, 03+04, 05 alone and 06+07. With
        // 01 at 100.00 and 02 at 50.00, contado is 150.00.
        p.contado = t.getDecimal("DIACAJ01") + t.getDecimal("DIACAJ02");
        p.ctacte = t.getDecimal("DIACAJ03") + t.getDecimal("DIACAJ04");
        p.osocial = t.getDecimal("DIACAJ05");
        p.tarjeta = t.getDecimal("DIACAJ06") + t.getDecimal("DIACAJ07");
        p.idianom = t.getString("DIANOM");
        p.idiacui = t.getString("DIACUI");
        return p;
    }
    return std::nullopt;
}

void PresaleLoader::loadLines(LoadedPresale& p) {
    // Count and recorded rows start afresh, so a second call on the same pre-sale does not double
    // its lines.
    p.lineCount = 0;
    p.rows.lines.clear();
    Table work = Table::open(mapper_.mapFile(kWorkTable, ".dbf"), table::OpenMode::Exclusive);
    // Emptied before the seek, so a pre-sale without lines leaves an empty work table and not the
    // lines of the one before.
    work.zap();
    Table movim = openDataTable(mapper_, settings_, invoicing::tables::movim());
    // By key prefix (type, point, number), so that lines numbered from 2 or
    // with gaps are all taken, and another point's lines never are.
    std::string prefix = presaleKey(p);
    // Without lines, the customer, seller and date keep the values they had; the date is then
    // still the header's.
    if (!movim.seek(prefix))
        return;
    for (; !movim.eof() && movim.currentKey().starts_with(prefix); movim.next()) {
        // The mark "F" decides which field holds the quantity: a line with MOVCAN 0 and MOVFRA 5
        // gets MOVCANT 5 when marked "F" and 0 otherwise.
        bool loose = movim.getString("MOVEST") == "F";
        // Customer, date and seller are overwritten by each line, so the last line's values are
        // the ones the later steps seek with. The date replaces the header's.
        p.cdcl = movim.getString("MOVCLI");
        p.fef = movim.getDate("MOVFEC");
        p.wmovvend = movim.getString("MOVVEND");
        table::Record r = work.blankRecord();
        // Renumbered from 1 without gaps: MOVREN 2, 4 and 7 become 1, 2 and 3.
        r.setInt("MOVREN", p.lineCount + 1);
        r.setDecimal("MOVCANT", loose ? movim.getDecimal("MOVFRA") : movim.getDecimal("MOVCAN"));
        r.setString("NOMBRE", movim.getString("MOVNOM"));
        r.setString("PRESENTA", movim.getString("MOVPRE"));
        r.setDecimal("MOVPUN", movim.getDecimal("MOVPUN"));
        r.setDecimal("MOVDTO", movim.getDecimal("MOVDTO"));
        r.setDecimal("MOVEQU", movim.getDecimal("MOVEQU"));
        r.setString("MOVVEND", p.wmovvend);
        r.setString("MOVEST", movim.getString("MOVEST"));
        r.setString("MOVCLI", p.cdcl);
        r.setDecimal("MOVFRA", movim.getDecimal("MOVFRA"));
        r.setDecimal("MOVIVA", movim.getDecimal("MOVIVA"));
        r.setDate("MOVFEC", p.fef);
        r.setDecimal("MOVDRFCIA", movim.getDecimal("MOVDRFCIA"));
        work.append(r);
        // The original record and line number are kept here, since the new numbering of the work
        // table does not lead back to the MOVIM row.
        p.rows.lines.push_back(
            {movim.recno(), static_cast<int>(movim.getDecimal("MOVREN").toInt64())});
        ++p.lineCount;
    }
}

void PresaleLoader::loadRest(LoadedPresale& p, const std::function<void()>& eraseTrigger) {
    // The member outlives one loading: left uncleared, a fault in loadLines, which runs outside
    // step, would be blamed on the step that failed last time.
    faultedStep_ = nullptr;
    loadLines(p);
    step("rudizadacalT.leovendedor", [&] { leovendedor(p); });
    bool found = true;
    // A missing header is a result and not a fault: the operator is told and the remaining steps
    // still run.
    step("rudizadacalT.leodiario", [&] { found = leodiario(p); });
    if (!found)
        ui_.tell(kNotFoundLeodiario);
    step("rudizadacalT.leodiadatos", [&] { leodiadatos(p); });
    step("rudizadacalT.veocliente", [&] { veocliente(p); });
    step("rudizadacalT.veomutual", [&] { veomutual(p); });
    step("rudizadacalT.veotarjetas", [&] { veotarjetas(p); });
    // Only once nothing faulted: a later step's fault must leave the
    // trigger for the next tick.
    if (!found)
        eraseTrigger();
}

// A code not in the table leaves the seller's code and name as they were, without a message.
void PresaleLoader::leovendedor(LoadedPresale& p) {
    Table t = openDataTable(mapper_, settings_, shell::tables::vende());
    if (t.seek(SeekKey().text(p.wmovvend, 2), SeekRule::Exact)) {
        p.wvencod = t.getString("VENCOD");
        p.wvennom = t.getString("VENNOM");
    }
}

bool PresaleLoader::leodiario(LoadedPresale& p) {
    Table t = openDataTable(mapper_, settings_, invoicing::tables::diario());
    SeekKey key;
    // The date is by now the lines' and no longer the one findHeader matched. On a miss, the name
    // and CUIT findHeader read stay, while idiafac, idiativa and idiatipdto are not filled.
    key.date(p.fef).text(p.tip, 2).text(p.wdiaptem, 4).number(p.wdianro, 8);
    if (!t.seek(key))
        return false;
    p.idianom = t.getString("DIANOM");
    p.idiacui = t.getString("DIACUI");
    p.idiafac = t.getString("DIAFAC");
    p.idiativa = t.getString("DIATIVA");
    p.idiatipdto = t.getString("DIATIPDTO");
    return true;
}

void PresaleLoader::leodiadatos(LoadedPresale& p) {
    Table t = openDataTable(mapper_, settings_, invoicing::tables::diadatos());
    // The key holds no date, and rows are never removed: an earlier
    // pre-sale of the same point and number left its row behind. The newest
    // row (the last of equal keys, which follow in record order) is this
    // pre-sale's.
    // The counter program writes these rows at point "0000" whatever the
    // pre-sale point is.
    std::string key = SeekKey().text(kPresaleType, 2).text("0000", 4).number(p.wdianro, 8).str();
    // Without a row, name and address keep their single blank.
    if (!t.seek(key, SeekRule::Exact))
        return;
    std::uint32_t newest = t.recno();
    // Equal keys at records 5, 9 and 12 leave newest at 12.
    while (t.next() && t.currentKey() == key)
        newest = t.recno();
    // The walk has already moved past the last match, so it must step back before fields are read.
    t.goTo(newest);
    p.nomb = t.getString("D_DIANOM");
    p.domi = t.getString("D_DIADOM");
}

// No customer code and a code not found in the table end alike: cdcl turns blank, and
// hasCustomer() is false from then on.
void PresaleLoader::veocliente(LoadedPresale& p) {
    if (p.hasCustomer()) {
        Table t = openDataTable(mapper_, settings_, accounts::tables::cliente());
        if (t.seek(SeekKey().text(p.cdcl, 4), SeekRule::Exact)) {
            p.wclinom = t.getString("CLINOM");
            p.wclidom = t.getString("CLIDOM");
            p.wcliloc = t.getString("CLILOC");
            p.wclieme = t.getString("CLIEME");
            p.wcliiva = wholeNumber(t, "CLIIVA");
            p.wclitrab = t.getString("CLITRAB");
            p.wclicuit = t.getString("CLICUIT");
            p.wclicopi = wholeNumber(t, "CLICOPIA");
            return;
        }
    }
    // A sale without customer (the loading started from blank values).
    p.cdcl = " ";
}

// Results go out through the pointers, so insurer and co-insurer share one lookup. On false
// nothing was written through them; a missing plan still gives true, with the insurer's name set.
bool PresaleLoader::insurerOf(const std::string& cdmu, const std::string& plan, Insurer into,
                              std::int64_t number) {
    Table m = openDataTable(mapper_, settings_, accounts::tables::mutual());
    if (!m.seek(SeekKey().text(cdmu, 3), SeekRule::Exact)) {
        ui_.tell(kNoInsurerRow);
        return false;
    }
    *into.nommut = m.getString("NOMMUT");
    if (into.forma1)
        *into.forma1 = m.getString("FORMUT");
    m.close();
    Table t = openDataTable(mapper_, settings_, accounts::tables::tablam());
    // The plan by its exact code: plan "1" must not find plan "10".
    std::string key = SeekKey().text("PLA", 3).text(cdmu, 3).raw(table::trim(plan)).str();
    if (t.seek(key, SeekRule::Exact)) {
        // TABDAT is read by position: the first 20 characters are the plan's text, and the 6 from
        // offset 30 its percent, so "40.00 " there gives 40.00. A text of 30 characters or fewer
        // gives percent 0; the length test also keeps substr from throwing on a start past the
        // end.
        std::string dat = t.getString("TABDAT");
        *into.vist = dat.substr(0, 20);
        *into.porc = leadingNumber(dat.size() > 30 ? std::string_view(dat).substr(30, 6) : "");
        if (into.placopi)
            *into.placopi = wholeNumber(t, "TABNCOPIA");
        // With TABSINO "S", a mode other than "S" or "B", blank included, brings a message only;
        // the plan's values stay loaded.
        std::string mode = t.getString("TABBRUSAL");
        if (t.getString("TABSINO") == "S" && mode != "S" && mode != "B")
            ui_.tell(kNoDiscountMode);
    } else {
        // The sale still prints, without the plan's name, percent and copies.
        log_.log("rudizadacalT.veomutual1", kErrPlanNotFound,
                 "PLAN \"" + std::string(table::trim(plan)) + "\" DE LA OBRA SOCIAL " + cdmu +
                     " NO ENCONTRADO EN TABLAM (preventa " + std::to_string(number) +
                     "): se imprime sin plan");
    }
    return true;
}

// The first row in key order is the insurer and the second the co-insurer; further rows are only
// recorded for the write-back. Without rows both codes stay at kNoInsurer.
void PresaleLoader::veomutual(LoadedPresale& p) {
    Table t = openDataTable(mapper_, settings_, invoicing::tables::vtamut());
    std::string key = presaleKey(p);
    if (!t.seek(key))
        return;
    std::vector<std::uint32_t> rows;
    for (; !t.eof() && t.currentKey() == key; t.next())
        rows.push_back(t.recno());
    p.rows.insurers = rows;

    t.goTo(rows[0]);
    p.cdmu = t.getString("VMMUT");
    p.plan = t.getString("VMTCOB");
    p.wvmtos = t.getDecimal("VMTOS");
    p.wvmafi = t.getDecimal("VMAFI");
    p.nombre1 = t.getString("VMNOM");
    p.numero1 = t.getString("VMCAR");
    p.nroaut = t.getString("VMNROAUT");
    // Read while VTAMUT is still open, because it is closed before insurerOf opens its own tables.
    std::string cdmu2, plan2;
    Decimal tos2, afi2;
    if (rows.size() > 1) {
        t.goTo(rows[1]);
        cdmu2 = t.getString("VMMUT");
        plan2 = t.getString("VMTCOB");
        tos2 = t.getDecimal("VMTOS");
        afi2 = t.getDecimal("VMAFI");
    }
    t.close();

    // An unknown insurer changes only the code; plan, wvmtos and wvmafi keep what VTAMUT gave.
    if (!insurerOf(p.cdmu, p.plan, {&p.nommut, &p.forma1, &p.vist, &p.porc, &p.placopi}, p.wdianro))
        p.cdmu = std::string(kNoInsurer);

    if (rows.size() > 1) {
        p.cdmu2 = cdmu2;
        p.plan2 = plan2;
        p.wvmtos2 = tos2;
        p.wvmafi2 = afi2;
        // The co-insurer's plan never decides how many insurer documents.
        if (!insurerOf(p.cdmu2, p.plan2, {&p.nommut2, nullptr, &p.vist2, &p.porc2, nullptr},
                       p.wdianro)) {
            // A co-insurer that is no insurer pays nothing: its share would
            // otherwise lower the affiliate's payment without being printed.
            p.cdmu2 = std::string(kNoInsurer);
            // Zero keeps the scale of the amount it replaces, so 12.50 becomes 0.00.
            p.wvmtos2 = Decimal(0, tos2.scale());
        }
    }
}

void PresaleLoader::veotarjetas(LoadedPresale& p) {
    Table t = openDataTable(mapper_, settings_, invoicing::tables::ventar());
    // The card key has no voucher type: take the pre-sale's own row.
    std::string key =
        SeekKey().date(p.fef).text(p.wdiaptem, 4).number(p.wdianro, 8).text(" ", 1).str();
    if (!t.seek(key, SeekRule::Exact))
        return;
    for (; !t.eof() && t.currentKey() == key; t.next()) {
        // Rows of other voucher types can share this key, so the type is checked row by row and
        // the first match ends the search.
        if (t.getString("VTCTIP") != kPresaleType)
            continue;
        // The row is recorded even when the card code is not in the cards table; wcodtar then
        // stays kNoCard.
        p.rows.card = t.recno();
        std::string code = t.getString("VTCTAR");
        Table cards = openDataTable(mapper_, settings_, accounts::tables::tarjetas());
        if (cards.seek(SeekKey().text(code, 2), SeekRule::Exact))
            p.wcodtar = cards.getString("CODIGO");
        return;
    }
}

}  // namespace korvex::engine
