/*
 * Applies two fixed-length price files to STOCK: drugs, matched by code, and perfumery, matched by
 * bar code. Each import reads a block, decodes it, fills in a complete new row so that unfit
 * values show up early, and finds the rows its key reaches; it then appends the new row or writes
 * into those found. Counter keeps the report and calls the hooks, and a block ends as one outcome
 * or one skip unless an error leaves the import. The Table carries state between steps (order in
 * use, deleted rows shown, current row), so the order must be set before a lookup.
 */
#include "shell/core/price_import.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/os/case_fold.h"
#include "platform/table/errors.h"
#include "platform/table/record.h"

namespace korvex::shell {

namespace fs = std::filesystem;
using table::Decimal;
using table::Record;
using table::Table;

namespace {

// A field of a block by the position (from 1) and width of the file's table.
std::string_view cut(std::string_view block, std::size_t position, std::size_t width) {
    // The view points into the block and lasts only until the next read refills it, so decoded
    // records hold copies. The block's length has to be checked first, because substr throws when
    // the start lies past the end.
    return block.substr(position - 1, width);
}

std::string leftTrimmed(std::string_view s) {
    std::size_t at = s.find_first_not_of(' ');
    return at == std::string_view::npos ? std::string() : std::string(s.substr(at));
}

// Digits with leading and trailing blanks; all blanks is 0. Anything else
// (a sign, a point, a letter) is not a number of the file.
std::optional<std::int64_t> digits(std::string_view field) {
    std::size_t begin = field.find_first_not_of(' ');
    if (begin == std::string_view::npos)
        return 0;
    std::size_t end = field.find_last_not_of(' ') + 1;
    // The widest field read this way has 11 digits, far below the limit of 64 bits, so there is no
    // overflow check. A blank between digits, as in "1 2", is refused like a letter.
    std::int64_t value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (field[i] < '0' || field[i] > '9')
            return std::nullopt;
        value = value * 10 + (field[i] - '0');
    }
    return value;
}

std::string dateOf(std::string_view yyyymmdd) {
    std::string d(yyyymmdd);
    // An invalid date becomes the empty date and does not cost the record its import, unlike a bad
    // number.
    return table::isValidDate(d) ? d : std::string();
}

std::string priceText(const Decimal& price) {
    std::string s = price.rescaled(2).toString();
    // Right-aligned in eight places so that prices line up on the screen: "12.50" gets three
    // blanks in front. A longer text is left whole.
    if (s.size() < 8)
        s.insert(0, 8 - s.size(), ' ');
    return s;
}

std::string screenLine(const Record& row) {
    // Reads the texts back from the row, so the operator sees them as cut for STOCK, not as they
    // stood in the file.
    return std::string(table::trimRight(row.getString("NOMBRE"))) + " " +
           std::string(table::trimRight(row.getString("PRESENTA"))) + " " +
           std::string(table::trimRight(row.getString("LABORATOR"))) + " " +
           priceText(row.getDecimal("PRECIO"));
}

// The rows a key reaches: every live one, or the first deleted one when
// there is no live one. The order in use is the key's.
std::vector<std::uint32_t> rowsOf(Table& stock, const std::string& key) {
    std::vector<std::uint32_t> live;
    std::optional<std::uint32_t> deleted;
    // The setting stays on after the return, so a later seek on the same table meets deleted rows
    // as well.
    stock.setShowDeleted(true);
    if (stock.seek(key, table::SeekRule::Exact)) {
        do {
            // Whole strings are compared, so the key must come at the full width that currentKey
            // returns. The callers pass a seven-character code or a thirteen-character bar code.
            if (stock.currentKey() != key)
                break;
            if (stock.isDeleted()) {
                if (!deleted)
                    deleted = stock.recno();
            } else {
                live.push_back(stock.recno());
            }
        } while (stock.next());
    }
    // With row 5 deleted and rows 9 and 12 live the result is 9 and 12; with only deleted rows it
    // is the first of them, so the caller reuses that row instead of appending a second one with
    // the same key.
    if (live.empty() && deleted)
        live.push_back(*deleted);
    return live;
}

// The record locks of one file record, let go together.
class RowLocks {
  public:
    explicit RowLocks(Table& t) : table_(t) {}
    ~RowLocks() {
        for (std::uint32_t r : held_)
            table_.unlockRecord(r);
    }
    // A copy would unlock the same records a second time when it is destroyed.
    RowLocks(const RowLocks&) = delete;
    RowLocks& operator=(const RowLocks&) = delete;
    bool take(std::uint32_t recno, const table::LockWait& wait) {
        if (!table_.lockRecord(recno, wait))
            return false;
        // Noted only once the lock is held, so the destructor never lets go of a record that was
        // refused.
        held_.push_back(recno);
        return true;
    }

  private:
    Table& table_;
    std::vector<std::uint32_t> held_;
};

// Writes `edit` into every row of `rows`: all locked first (false when one
// is refused; nothing written), each read again under its lock, every
// change made before the first write so that a value that does not fit
// leaves every row as it was (TableError ValueDoesNotFit).
bool writeRows(Table& stock, const std::vector<std::uint32_t>& rows,
               const std::function<void(Record&)>& edit, const table::LockWait& wait,
               std::string* line) {
    // Lives until the function ends, so the locks are let go on success, on a refused lock halfway
    // through and when an edit or a write throws.
    RowLocks locks(stock);
    for (std::uint32_t r : rows) {
        if (!locks.take(r, wait))
            return false;
    }
    std::vector<Record> updated;
    for (std::uint32_t r : rows) {
        // The rows were found without a lock and another station may have changed them since, so
        // the edit works on what is stored now.
        stock.goTo(r);
        Record u = stock.record();
        edit(u);
        updated.push_back(std::move(u));
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        stock.goTo(rows[i]);
        stock.write(updated[i]);
    }
    // Shows the first row after its change. When a lock is refused the caller's text stays as it
    // was.
    if (line && !updated.empty())
        *line = screenLine(updated.front());
    return true;
}

bool isFitError(const table::TableError& e) {
    // The one error an import turns into a skipped record; the callers let the others through,
    // which ends the run.
    return e.code() == table::ErrorCode::ValueDoesNotFit;
}

// Reads a file of fixed-length records: CannotOpen, Empty, or each block
// (the last may be short).
class RecordFile {
  public:
    RecordFile(const fs::path& file, std::size_t length) : length_(length) {
        std::error_code ec;
        // A folder or a missing file leaves opened() false, which the imports report as
        // CannotOpen.
        if (!fs::is_regular_file(file, ec))
            return;
        in_.open(file, std::ios::binary);
        opened_ = in_.is_open();
        empty_ = opened_ && fs::file_size(file, ec) == 0;
    }
    bool opened() const { return opened_; }
    bool empty() const { return empty_; }
    bool next(std::string& block) {
        // The string is both buffer and result: stretched to the full length, filled, then cut to
        // the bytes that arrived. A file of two and a half records gives two full blocks, one
        // short block and then false.
        block.resize(length_);
        in_.read(block.data(), static_cast<std::streamsize>(length_));
        block.resize(static_cast<std::size_t>(in_.gcount()));
        return !block.empty();
    }

  private:
    std::ifstream in_;
    std::size_t length_;
    bool opened_ = false;
    bool empty_ = false;
};

// Keeps the totals of one import and passes progress to the hooks. It holds references, so report
// and hooks must outlive it. read() has to come first for each block, because outcome and skip use
// the running count as the record's number.
class Counter {
  public:
    Counter(ImportReport& report, const ImportHooks& hooks) : report_(report), hooks_(hooks) {}
    long read() { return ++report_.counts.read; }
    void outcome(Outcome o, Panel panel, std::string line) {
        ++report_.counts.outcomes[o];
        step(panel, std::move(line));
    }
    void skip(Skip s, std::string detail) {
        ImportCounts& c = report_.counts;
        // The increment gives the old count, so firstSkipped is set just once for each reason.
        // importSummary relies on the two maps being filled together.
        if (c.skips[s]++ == 0)
            c.firstSkipped[s] = c.read;
        // Either hook may be left unset. The skip is told first, then the step, so progress moves
        // on for skipped records too.
        if (hooks_.skipped)
            hooks_.skipped(c.read, s, detail);
        step(Panel::None, {});
    }

  private:
    void step(Panel panel, std::string line) {
        if (hooks_.step)
            hooks_.step({report_.counts.read, panel, std::move(line)});
    }
    ImportReport& report_;
    const ImportHooks& hooks_;
};

}  // namespace

std::string_view skipText(Skip reason) {
    // There is no default case, so a compiler that checks switches over enums can point out a
    // reason that has no text yet.
    switch (reason) {
        case Skip::ShortBlock:
            return "bloque incompleto";
        case Skip::BadCode:
            return "código inválido";
        case Skip::BadNumber:
            return "número inválido";
        case Skip::DoesNotFit:
            return "valor que no cabe en el campo";
        case Skip::BlankBarcode:
            return "código de barras en blanco";
        case Skip::CodeHeld:
            return "código ya existente";
        case Skip::Locked:
            return "registro bloqueado";
    }
    return "";
}

std::string_view outcomeText(Outcome outcome) {
    switch (outcome) {
        case Outcome::Added:
            return "Altas";
        case Outcome::Updated:
            return "Modificaciones";
        case Outcome::Withdrawn:
            return "Bajas";
        case Outcome::Unchanged:
            return "Sin cambios";
        case Outcome::NotAdded:
            return "No agregados";
    }
    return "";
}

long ImportCounts::skipped() const {
    long n = 0;
    for (const auto& [reason, count] : skips)
        n += count;
    return n;
}

long ImportCounts::count(Outcome o) const {
    // A lookup with find leaves the map alone; operator[] would insert a zero entry and could not
    // be used in a const method.
    auto it = outcomes.find(o);
    return it == outcomes.end() ? 0 : it->second;
}

long ImportCounts::count(Skip s) const {
    auto it = skips.find(s);
    return it == skips.end() ? 0 : it->second;
}

std::string importSummary(const ImportCounts& counts) {
    std::string out = "Registros leídos: " + std::to_string(counts.read);
    for (const auto& [o, n] : counts.outcomes) {
        if (n > 0)
            out += "\n" + std::string(outcomeText(o)) + ": " + std::to_string(n);
    }
    for (const auto& [s, n] : counts.skips) {
        // at() throws when a reason has a count but no first record, so counts filled by hand need
        // both.
        out += "\nSalteados por " + std::string(skipText(s)) + ": " + std::to_string(n) +
               " (primero: registro " + std::to_string(counts.firstSkipped.at(s)) + ")";
    }
    return out;
}

// ---------------------------------------------------------------- drugs

Decoded decodeDrugRecord(std::string_view block) {
    Decoded out;
    // Must come before the first cut, as the fields below count on a whole block.
    if (block.size() < kDrugRecordLength) {
        out.reason = Skip::ShortBlock;
        out.detail = std::to_string(block.size()) + " bytes";
        return out;
    }
    // The code: digits after leading blanks, never 0.
    const std::string code = leftTrimmed(cut(block, 127, 5));
    // Only leading blanks are dropped, so "  123" is a code and "123  " is not, although digits
    // would take both. An all-blank field is caught here as well, before digits could read it as
    // 0.
    std::optional<std::int64_t> number =
        !code.empty() && code.find_first_not_of("0123456789") == std::string::npos ? digits(code)
                                                                                   : std::nullopt;
    if (!number || *number == 0) {
        out.reason = Skip::BadCode;
        out.detail = "codigo \"" + std::string(cut(block, 127, 5)) + "\"";
        return out;
    }
    struct Numeric {
        const char* name;
        std::size_t position, width;
        std::int64_t value = 0;
    } numbers[] = {
        {"mfijo2", 76, 8}, {"precio", 102, 9}, {"gravado", 122, 1}, {"unidades", 146, 4}};
    // The values are picked up by index further down, so the order of the four entries must not
    // change. The first bad one ends the decoding and is named in the detail.
    for (Numeric& n : numbers) {
        std::optional<std::int64_t> v = digits(cut(block, n.position, n.width));
        if (!v) {
            out.reason = Skip::BadNumber;
            out.detail =
                std::string(n.name) + " \"" + std::string(cut(block, n.position, n.width)) + "\"";
            return out;
        }
        n.value = *v;
    }
    DrugRecord r;
    r.troquel = std::string(cut(block, 1, 7));
    r.nombre = os::upperCp1252(cut(block, 8, 44));
    r.presenta = os::upperCp1252(cut(block, 52, 24));
    // Prices carry two implied decimals: the digits 000012550 stand for 125.50.
    r.mfijo2 = Decimal(numbers[0].value, 2);
    r.iomaNor = std::string(cut(block, 84, 1));
    r.iomaInt = std::string(cut(block, 85, 1));
    r.laborator = os::upperCp1252(cut(block, 86, 16));
    r.precio = Decimal(numbers[1].value, 2);
    r.fechamodi = dateOf(cut(block, 111, 8));
    r.psico = std::string(cut(block, 119, 1));
    r.importado = std::string(cut(block, 120, 1));
    r.anexo = std::string(cut(block, 121, 1));
    r.gravado = static_cast<int>(numbers[2].value);
    r.pami = std::string(cut(block, 123, 1));
    r.labora = std::string(cut(block, 124, 3));
    // Going through the number drops leading zeros, so "00123" becomes "123" behind four blanks.
    // The field has five digits at most, so 7 minus the size cannot go below 2.
    std::string key = std::to_string(*number);
    r.codigo = std::string(7 - key.size(), ' ') + key;
    r.bajas = std::string(cut(block, 132, 1));
    r.codbarra = std::string(cut(block, 133, 13));
    r.unidades = numbers[3].value;
    r.heladera = std::string(cut(block, 151, 1));
    r.sifar = std::string(cut(block, 152, 1));
    out.record = std::move(r);
    return out;
}

std::vector<LetterRule> readLetras(Table& letras) {
    std::vector<LetterRule> rules;
    letras.setShowDeleted(false);
    letras.scan([&](std::uint32_t, const Record& r) {
        std::string a = r.getString("LETRA"), b = r.getString("LETRA1");
        // Only the first character of each field counts, and an empty field stands for a blank.
        rules.push_back({a.empty() ? ' ' : a[0], b.empty() ? ' ' : b[0]});
        return true;
    });
    return rules;
}

namespace {

void substitute(std::string& text, std::size_t width, const LetterRule& rule) {
    // A text without the letter is left exactly as it is, leading blanks and full length included.
    // Otherwise it is trimmed and cut first: with '#' to 'N', "  PA#AL" becomes "PANAL".
    if (text.find(rule.letra) == std::string::npos)
        return;
    text = leftTrimmed(text).substr(0, width);
    std::replace(text.begin(), text.end(), rule.letra, rule.letra1);
}

}  // namespace

void camletra(std::string& nombre, std::string& presenta, const std::vector<LetterRule>& rules) {
    // Rules run in table order, each on the result of the one before: A to B followed by B to C
    // turns an A into a C.
    for (const LetterRule& rule : rules) {
        substitute(nombre, 30, rule);    // busnom
        substitute(presenta, 24, rule);  // buspre
    }
}

Sto2000 readSto2000(Table& sto2000) {
    Sto2000 permits;
    std::array<bool, 6> seen{};
    sto2000.setShowDeleted(false);
    sto2000.scan([&](std::uint32_t, const Record& r) {
        if (r.isBlank("RENGLO"))
            return true;
        std::int64_t row = r.getDecimal("RENGLO").toInt64();
        // Row n governs permiso[n - 1]. The range test also keeps the index inside the array.
        if (row < 1 || row > 6 || seen[static_cast<std::size_t>(row - 1)])
            return true;  // the first row with a number counts
        // Marked whatever PERMISO holds, so a first row that says no is not overruled by a later
        // one with the same number.
        seen[static_cast<std::size_t>(row - 1)] = true;
        permits.permiso[static_cast<std::size_t>(row - 1)] = r.getString("PERMISO") == "S";
        return true;
    });
    return permits;
}

namespace {

// Names and texts as they go into STOCK, cut to the widths the import gives them.
std::string first(const std::string& s, std::size_t n) {
    return s.substr(0, std::min(n, s.size()));
}

// What the file sets on every row it reaches, new or already in STOCK.
void setDrugPriceFields(Record& r, const DrugRecord& d) {
    r.setDecimal("MFIJO2", d.mfijo2);
    r.setDecimal("PRECIO", d.precio);
    r.setDate("FECHAMODI", d.fechamodi);
    r.setString("PSICO", d.psico);
    r.setString("ANEXO", d.anexo);
    r.setString("PAMI", d.pami);
    r.setString("IMPORTADO", d.importado);
    r.setString("HELADERA", d.heladera);
    r.setString("SIFAR", d.sifar);
    r.setString("IOMA_NOR", d.iomaNor);
    r.setString("IOMA_INT", d.iomaInt);
    r.setString("TROQUEL", d.troquel);
    r.setString("BAJAS", d.bajas);
    r.setString("ESTUPEFA", " ");
    r.setString("ESTADO", "H");
}

// Stock quantities, GRAVADO, section and type codes are set only here, so an update never resets
// what the site has in stock. The file's 44-character name and 16-character laboratory are cut to
// 30 and 12.
Record newDrugRow(const Table& stock, const DrugRecord& d) {
    Record r = stock.blankRecord();
    r.setString("CODIGO", d.codigo);
    r.setString("NOMBRE", first(d.nombre, 30));
    r.setString("PRESENTA", d.presenta);
    r.setString("LABORA", d.labora);
    r.setString("LABORATOR", first(d.laborator, 12));
    r.setInt("GRAVADO", d.gravado);
    r.setString("TIPOPR", "00");
    r.setString("TIPOVT", "0");
    r.setString("TIPOEV", "0");
    r.setInt("STOACT", 0);
    r.setInt("STOMIN", 0);
    r.setInt("MDIBA", 0);
    r.setString("SECCION", "F");
    r.setString("CODBARRA", d.codbarra);
    r.setInt("UNIDADES", d.unidades);
    setDrugPriceFields(r, d);
    return r;
}

// A row already in STOCK keeps the names, laboratory, units and bar code the
// site chose not to take from the file (`permiso` of each).
void updateDrugRow(Record& r, const DrugRecord& d, const Sto2000& permits) {
    // The six permits follow the row numbers of STO2000, so their order here is part of that
    // table's meaning.
    const auto& p = permits.permiso;
    if (p[0])
        r.setString("NOMBRE", first(d.nombre, 30));
    if (p[1])
        r.setString("PRESENTA", d.presenta);
    if (p[2])
        r.setString("LABORA", d.labora);
    if (p[3])
        r.setString("LABORATOR", first(d.laborator, 12));
    if (p[4])
        r.setInt("UNIDADES", d.unidades);
    if (p[5])
        r.setString("CODBARRA", d.codbarra);
    setDrugPriceFields(r, d);
}

// Appends `row`; false when the table's lock was refused.
bool appendRow(Table& stock, const Record& row) {
    try {
        stock.append(row);
        return true;
    } catch (const table::TableError& e) {
        // A refused lock is an ordinary result that costs one record; any other error goes on to
        // the caller, which decides whether it is a matter of fit.
        if (e.code() == table::ErrorCode::Locked)
            return false;
        throw;
    }
}

}  // namespace

ImportReport importDrugFile(const fs::path& manualDat, Table& stock,
                            const std::vector<LetterRule>& letras, const Sto2000& permits,
                            const ImportHooks& hooks) {
    ImportReport report;
    RecordFile file(manualDat, kDrugRecordLength);
    if (!file.opened()) {
        report.end = ImportEnd::CannotOpen;
        return report;
    }
    if (file.empty()) {
        report.end = ImportEnd::Empty;
        return report;
    }
    stock.setLockWait(hooks.wait);
    // STO1 is the order by code, which rowsOf needs for d.codigo. Nothing in the loop changes it,
    // so once is enough.
    stock.setOrder("STO1");
    Counter counter(report, hooks);
    std::string block;
    while (file.next(block)) {
        counter.read();
        Decoded decoded = decodeDrugRecord(block);
        if (!decoded.record) {
            counter.skip(decoded.reason, decoded.detail);
            continue;
        }
        DrugRecord& d = *decoded.record;
        // Has to come before the row is built, because newDrugRow copies the names.
        camletra(d.nombre, d.presenta, letras);
        try {
            // Every value the record may write is checked on a new row first:
            // a value that does not fit skips the record whole.
            Record fresh = newDrugRow(stock, d);
            std::vector<std::uint32_t> rows = rowsOf(stock, d.codigo);
            // An unknown code is added even when the file marks it withdrawn; the new row then
            // carries BAJAS "1" from the start.
            if (rows.empty()) {
                if (!appendRow(stock, fresh)) {
                    counter.skip(Skip::Locked, "STOCK " + d.codigo + ": append refused");
                    continue;
                }
                counter.outcome(Outcome::Added, Panel::Additions, screenLine(fresh));
                continue;
            }
            std::string line;
            const bool withdrawal = d.bajas == "1";
            bool written = writeRows(
                stock, rows,
                [&](Record& r) {
                    // A withdrawal sets the mark and nothing else, so the row keeps its last
                    // prices and names.
                    if (withdrawal)
                        r.setString("BAJAS", "1");
                    else
                        updateDrugRow(r, d, permits);
                },
                hooks.wait, &line);
            if (!written) {
                counter.skip(Skip::Locked, "STOCK " + d.codigo + ": lock refused");
                continue;
            }
            if (withdrawal)
                counter.outcome(Outcome::Withdrawn, Panel::None, {});
            else
                counter.outcome(Outcome::Updated, Panel::Updates, line);
        } catch (const table::TableError& e) {
            // Caught inside the loop, so a value that does not fit costs one record and the file
            // goes on.
            if (!isFitError(e))
                throw;
            counter.skip(Skip::DoesNotFit, "STOCK " + d.codigo + ": " + e.what());
        }
    }
    return report;
}

// ---------------------------------------------------------------- perfumery

std::optional<Decimal> perfumeryMarkup(Table& labor) {
    labor.setShowDeleted(false);
    labor.setOrder("LAB1");
    // The percentage sits in the laboratory row "DDS", the same code that new perfumery rows get
    // in LABORA. Deleted rows are hidden, so a deleted one counts as missing.
    if (!labor.seek("DDS", table::SeekRule::Exact))
        return std::nullopt;
    Decimal markup = labor.getDecimal("PORCENTEJE");
    // The import divides by this value, so zero must not get through; a negative one would give
    // negative prices.
    if (markup <= Decimal::fromInt(0))
        return std::nullopt;
    return markup;
}

namespace {

struct PerfumeryRecord {
    std::string article, nombre, presenta, tipo, codbarra;
    Decimal cost, publicPrice;
};

}  // namespace

ImportReport importPerfumeryList(const fs::path& perfuTxt, Table& stock,
                                 const std::optional<Decimal>& markup, const ImportHooks& hooks) {
    ImportReport report;
    // Tested before the file is opened, so a missing markup is reported even when the file is
    // missing too.
    if (!markup) {
        report.end = ImportEnd::NoMarkup;
        return report;
    }
    RecordFile file(perfuTxt, kPerfumeryRecordLength);
    if (!file.opened()) {
        report.end = ImportEnd::CannotOpen;
        return report;
    }
    if (file.empty()) {
        report.end = ImportEnd::Empty;
        return report;
    }
    stock.setLockWait(hooks.wait);
    Counter counter(report, hooks);
    std::string block;
    while (file.next(block)) {
        counter.read();
        if (block.size() < kPerfumeryRecordLength) {
            counter.skip(Skip::ShortBlock, std::to_string(block.size()) + " bytes");
            continue;
        }
        std::optional<std::int64_t> cost = digits(cut(block, 106, 11));
        std::optional<std::int64_t> pub = digits(cut(block, 118, 11));
        if (!cost || !pub) {
            // Names the field that failed; when both are bad, "precioco" is the one reported.
            counter.skip(Skip::BadNumber, std::string(cost ? "precioc1" : "precioco"));
            continue;
        }
        PerfumeryRecord p;
        p.article = std::string(cut(block, 9, 6));
        p.nombre = os::upperCp1252(cut(block, 15, 20));
        p.presenta = os::upperCp1252(cut(block, 35, 10));
        p.tipo = std::string(cut(block, 84, 1));
        p.cost = Decimal(*cost, 2);
        p.publicPrice = Decimal(*pub, 2);
        p.codbarra = std::string(cut(block, 129, 13));
        // A blank key would reach the rows of STOCK that have no bar code and give them all this
        // price.
        if (p.codbarra.find_first_not_of(' ') == std::string::npos) {
            counter.skip(Skip::BlankBarcode, "codbarra en blanco");
            continue;
        }
        // Type "1" brings the cost and may create a row; any other type only brings a public price
        // for a row that exists.
        const bool costRecord = p.tipo == "1";
        // List price = cost / (markup / 100), halves away from zero.
        const Decimal listPrice = Decimal::divide(p.cost * Decimal::fromInt(100), *markup, 2);
        // One letter and six characters fill the seven places of a drug code: article "004512"
        // becomes CODIGO "D004512" and TROQUEL "0004512".
        const std::string codigo = "D" + p.article;
        const std::string troquel = "0" + p.article;
        try {
            // Built for every record, even when it ends as an update, so a value that does not fit
            // is found before any row is touched.
            Record fresh = stock.blankRecord();
            fresh.setString("CODIGO", codigo);
            fresh.setString("NOMBRE", p.nombre);
            fresh.setString("PRESENTA", p.presenta);
            fresh.setString("LABORA", "DDS");
            fresh.setString("LABORATOR", "SUD");
            fresh.setDecimal("PRECIO", listPrice);
            fresh.setDecimal("PRECIOCO", p.cost);
            fresh.setDecimal("PRECIOC1", p.publicPrice);
            fresh.setDate("FECHAMODI", hooks.today);
            for (const char* f : {"MFIJO2", "STOACT", "STOMIN", "MDIBA"})
                fresh.setInt(f, 0);
            for (const char* f : {"PSICO", "ESTUPEFA", "PAMI", "BAJAS", "IMPORTADO"})
                fresh.setString(f, "0");
            fresh.setString("ANEXO", "9");
            fresh.setInt("GRAVADO", 1);
            fresh.setString("TIPOPR", "00");
            fresh.setString("TIPOVT", "0");
            fresh.setString("TIPOEV", "0");
            fresh.setString("SECCION", "P");
            fresh.setString("ESTADO", "H");
            fresh.setString("TROQUEL", troquel);
            for (const char* f : {"HELADERA", "IOMA_NOR", "IOMA_INT", "SIFAR"})
                fresh.setString(f, " ");
            fresh.setInt("UNIDADES", 1);
            fresh.setString("CODBARRA", p.codbarra);
            fresh.setString("COSVEN", "V");

            // Set again for each record, because the lookup needs the bar-code order and the check
            // by code below switches to STO1.
            stock.setOrder("STO7");
            std::vector<std::uint32_t> rows = rowsOf(stock, p.codbarra);
            if (rows.empty()) {
                if (!costRecord) {
                    counter.outcome(Outcome::NotAdded, Panel::Additions, {});
                    continue;
                }
                // The bar code is new, but the article's code may already belong to a row with
                // another bar code. Appending would then put two rows under one CODIGO, so the
                // record is skipped. The bar-code order is restored before the result is used.
                stock.setOrder("STO1");
                const bool held = stock.seek(codigo, table::SeekRule::Exact);
                stock.setOrder("STO7");
                if (held) {
                    counter.skip(Skip::CodeHeld, "STOCK " + codigo + " ya existe");
                    continue;
                }
                if (!appendRow(stock, fresh)) {
                    counter.skip(Skip::Locked, "STOCK " + codigo + ": append refused");
                    continue;
                }
                counter.outcome(Outcome::Added, Panel::Additions, screenLine(fresh));
                continue;
            }
            // Only the rows of the pharmacy and perfumery sections.
            std::vector<std::uint32_t> updatable;
            std::string line;
            // Rows of other sections are left alone. The first of them is kept in `line`, to be
            // shown if nothing can be updated; otherwise writeRows replaces it with the first row
            // it wrote.
            for (std::uint32_t r : rows) {
                stock.goTo(r);
                const std::string seccion = stock.getString("SECCION");
                if (seccion == "F" || seccion == "P")
                    updatable.push_back(r);
                else if (line.empty())
                    line = screenLine(stock.record());
            }
            if (updatable.empty()) {
                counter.outcome(Outcome::Unchanged, Panel::Updates, line);
                continue;
            }
            bool written = writeRows(
                stock, updatable,
                [&](Record& r) {
                    // Runs for both record types. A price-only record then sets PRECIOC1 and
                    // stops; a cost record leaves PRECIOC1 as it was and sets the list price,
                    // cost, date and flags. Names and stock quantities are not touched by either.
                    r.setInt("MFIJO2", 0);
                    if (!costRecord) {
                        r.setDecimal("PRECIOC1", p.publicPrice);
                        return;
                    }
                    r.setDecimal("PRECIO", listPrice);
                    r.setDecimal("PRECIOCO", p.cost);
                    r.setDate("FECHAMODI", hooks.today);
                    for (const char* f : {"PSICO", "ESTUPEFA", "PAMI", "BAJAS", "IMPORTADO"})
                        r.setString(f, "0");
                    r.setString("ANEXO", "9");
                    r.setString("ESTADO", "H");
                    r.setString("TROQUEL", troquel);
                    for (const char* f : {"HELADERA", "IOMA_NOR", "IOMA_INT", "SIFAR"})
                        r.setString(f, " ");
                },
                hooks.wait, &line);
            if (!written) {
                counter.skip(Skip::Locked, "STOCK " + p.codbarra + ": lock refused");
                continue;
            }
            counter.outcome(Outcome::Updated, Panel::Updates, line);
        } catch (const table::TableError& e) {
            if (!isFitError(e))
                throw;
            counter.skip(Skip::DoesNotFit, "STOCK " + codigo + ": " + e.what());
        }
    }
    return report;
}

}  // namespace korvex::shell
