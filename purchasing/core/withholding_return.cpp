/*
 * Turns the supplier vouchers with tax withheld into a table of return rows and a fixed-width text
 * file. generar drives the run: gtrenta selects, returnProblems refuses what would not fit,
 * renta1Row turns each selected voucher into a row and returnLine turns each stored row into a
 * line. The formatting helpers do not report a value that is too wide, so the check has to come
 * before the rows are built.
 */
#include "purchasing/core/withholding_return.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <system_error>

#include "platform/os/files.h"
#include "platform/table/value.h"
#include "purchasing/core/supplier_vouchers.h"
#include "purchasing/core/tables.h"

namespace korvex::purchasing {

using table::ErrorCode;
using table::Record;
using table::Table;
using table::TableError;

namespace {

// Widths of the file's fields, from its layout.
constexpr std::size_t kVoucherDigits = 10;  // FACT_PROV
constexpr std::size_t kPointDigits = 4;     // the point in CPBT_NRO
constexpr std::size_t kAmountChars = 12;    // IMPORTE, decimal comma included

// Lengthens but never cuts: "1234" at width 10 gives "0000001234", and a longer text passes as it
// is.
std::string zeroPadded(std::string s, std::size_t width) {
    if (s.size() < width)
        s.insert(0, width - s.size(), '0');
    return s;
}

// The padding blanks are kept; returnLine needs them to hold its columns in place.
std::string field(const Record& r, std::string_view name) {
    return std::string(r.raw(name));
}

// The province reads the file as ASCII: any other byte becomes a blank.
std::string ascii(std::string s) {
    for (char& c : s) {
        // char may be signed, and a byte above 0x7F would then compare as negative. Bytes are
        // replaced one for one, so the length does not change.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E)
            c = ' ';
    }
    return s;
}

// 1234.5 becomes "1234,50".
std::string amountText(const table::Decimal& v) {
    std::string s = v.rescaled(2).toString();
    for (char& c : s)
        if (c == '.')
            c = ',';
    return s;
}

// A voucher number as the return writes it; empty when it cannot be.
std::string numberText(const table::Decimal& n) {
    if (n.isNegative())
        return {};
    std::string s = n.rescaled(0).toString();
    return s.size() > kVoucherDigits ? std::string() : s;
}

// A missing date gives ten blanks, so the columns after it do not shift; "20240307" gives
// "07/03/2024".
std::string dmy(const std::string& yyyymmdd) {
    if (yyyymmdd.size() != 8)
        return std::string(10, ' ');
    return yyyymmdd.substr(6, 2) + "/" + yyyymmdd.substr(4, 2) + "/" + yyyymmdd.substr(0, 4);
}

}  // namespace

SiteCuit siteCuit() {
    const char* v = std::getenv(kSiteCuitVariable);
    if (!v || !*v)
        return {};
    std::string s(v);
    // Length and digits are all that is tested; the check digit is not computed.
    bool digits = s.size() == 11;
    for (char c : s)
        digits = digits && c >= '0' && c <= '9';
    return {digits ? SiteCuit::State::Valid : SiteCuit::State::Invalid, s};
}

// Negative withholdings are selected too, so that returnProblems can name them instead of their
// being left out unseen.
table::Result gtrenta(Table& ctapro, Table& prove, std::string_view fed, std::string_view feh) {
    const int fec = ctapro.fieldIndex("CTAFECOP"), ret = ctapro.fieldIndex("CTARETING");
    return vouchersWithSuppliers(ctapro, prove, [&](const Record& r) {
        const std::string date = r.getDate(fec);
        return !date.empty() && date >= fed && date <= feh && !r.getDecimal(ret).isZero();
    });
}

std::vector<ReturnProblem> returnProblems(const table::Result& trentas) {
    std::vector<ReturnProblem> out;
    for (std::size_t i = 0; i < trentas.rowCount(); ++i) {
        const table::RowRef r = trentas.ref(i);
        ReturnProblem p{r.text("CTATIP"), r.text("CTAPTEM"), 0, {}};
        const table::Decimal number = r.number("CTANRO");
        p.number = number.toInt64();
        const table::Decimal ret = r.number("CTARETING");
        // The tests use the same helpers that write the row, so the check and the output cannot
        // disagree on width. One reason is given per voucher, the first that applies. For the
        // amount, 999999999,99 has 12 characters and passes; 1000000000,00 has 13 and is refused.
        if (numberText(number).empty())
            p.reason = number.isNegative() ? "número de comprobante negativo"
                                           : "número de comprobante de más de 10 cifras";
        else if (ret.isNegative())
            p.reason = "retención negativa";
        else if (amountText(ret).size() > kAmountChars)
            p.reason = "retención de más de 12 caracteres";
        else if (std::string(table::trim(p.point)).size() > kPointDigits)
            p.reason = "punto de venta de más de 4 caracteres";
        if (!p.reason.empty())
            out.push_back(std::move(p));
    }
    return out;
}

Record renta1Row(const Table& renta1, const Record& t, std::string_view cuitFarm,
                 std::string_view periodo) {
    Record r = renta1.blankRecord();
    // Counts on returnProblems having passed the voucher: a number it refuses comes back empty
    // from numberText and would be padded to ten zeros.
    const std::string fact = zeroPadded(numberText(t.getDecimal("CTANRO")), kVoucherDigits);
    // Blanks go at both ends: a stored "3   " is the point 0003.
    const std::string point =
        zeroPadded(ascii(std::string(table::trim(t.raw("CTAPTEM")))), kPointDigits);
    r.setString("CUIT_FARM", cuitFarm);
    r.setString("ESTB_FARM", "01");
    r.setString("PERIODO", periodo.substr(0, std::min<std::size_t>(6, periodo.size())));
    r.setString("CUIT_PROV", ascii(field(t, "PROCUIT")));
    r.setString("ESTB_PROV", "00");
    r.setString("FACT_PROV", fact);
    r.setString("FECH_RETE", dmy(t.getDate("CTAFECOP")));
    r.setString("CPBT_RETE", "");
    r.setString("FECH_PERC", "");
    // Four characters of point and ten of number, 14 in all: point 3 and voucher 1234 give
    // "00030000001234".
    r.setString("CPBT_NRO", point + fact);
    r.setString("BASE_IMPO", "000000000,00");
    r.setString("ALICUOTA", "02,50");
    // The zeros go in front of the whole text, which works because negative amounts were refused:
    // "1234,50" becomes "000001234,50".
    r.setString("IMPORTE", zeroPadded(amountText(t.getDecimal("CTARETING")), kAmountChars));
    r.setString("ANULADO", "0");
    r.setString("INSC_DGR", "S");
    return r;
}

// The fields are joined without separators, so a changed width in RENTA1 moves every column after
// it.
std::string returnLine(const Record& r) {
    return "R" + field(r, "FECH_RETE") + field(r, "CUIT_PROV") + field(r, "ESTB_PROV") +
           field(r, "IMPORTE") + field(r, "CPBT_NRO") + "\r\n";
}

void crenta1(const std::filesystem::path& renta1) {
    Table::create(renta1, tables::renta1(), table::CreateMode::Replace);
}

ReturnRun generar(const ReturnFiles& files, const ReturnInputs& in) {
    ReturnRun run;
    // An unset number does not stop the run; CUIT_FARM is then left blank.
    if (in.cuit.state == SiteCuit::State::Invalid) {
        run.outcome = ReturnRun::Outcome::BadCuit;
        return run;
    }
    // Both shared tables are closed when the lambda returns, before the exclusive opens below.
    table::Result selected = [&] {
        Table ctapro = Table::open(files.ctapro, tables::ctapro());
        Table prove = Table::open(files.prove, tables::prove());
        return gtrenta(ctapro, prove, in.fed, in.feh);
    }();
    run.problems = returnProblems(selected);
    if (!run.problems.empty()) {
        run.outcome = ReturnRun::Outcome::BadVouchers;
        return run;
    }

    // Rule 2: RENTA1 first, so that two stations' runs wait on one table.
    std::optional<Table> renta1, trentas;
    try {
        // Inside the try because creating the table can also meet another station's hold.
        if (!std::filesystem::exists(files.renta1))
            crenta1(files.renta1);
        renta1.emplace(Table::open(files.renta1, table::OpenMode::Exclusive));
        renta1->zap();
        // Written before it is opened here, since the exclusive hold would stand in the way of
        // replacing it.
        table::writeWorkTable(selected, files.trentas);
        trentas.emplace(Table::open(files.trentas, table::OpenMode::Exclusive));
    } catch (const TableError& e) {
        if (e.code() != ErrorCode::HeldExclusively)
            throw;
        run.outcome = ReturnRun::Outcome::Busy;
        run.error = e.what();
        return run;
    }

    const std::string cuit = in.cuit.state == SiteCuit::State::Valid ? in.cuit.value : "";
    trentas->scan([&](std::uint32_t, const Record& t) {
        renta1->append(renta1Row(*renta1, t, cuit, in.periodo));
        return true;
    });
    std::string text;
    // The lines are made from the rows as stored, at full field width. With no voucher selected
    // the text is empty and the file is still written, with 0 lines.
    renta1->scan([&](std::uint32_t, const Record& r) {
        text += returnLine(r);
        ++run.lines;
        return true;
    });

    // Rule 3: the whole file beside the old one, then renamed over it.
    std::filesystem::path scratch = files.output;
    scratch += ".new";
    // Flushed to disk before the rename, so that a power cut never leaves an
    // empty return under the real name.
    if (std::string err; !os::writeFileSynced(scratch, text, &err)) {
        // The error_code form does not throw, so a failed clean-up cannot hide the first error.
        std::error_code ignored;
        std::filesystem::remove(scratch, ignored);
        run.outcome = ReturnRun::Outcome::FileFailed;
        run.error = err;
        // The rows were already counted, but no file holds them.
        run.lines = 0;
        return run;
    }
    std::error_code ec;
    // The scratch file is in the same folder, so the rename does not have to cross volumes.
    std::filesystem::rename(scratch, files.output, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(scratch, ignored);
        run.outcome = ReturnRun::Outcome::FileFailed;
        run.error = files.output.string() + ": " + ec.message();
        run.lines = 0;
        return run;
    }
    // The rename is a change to the folder, so the folder is flushed as well.
    os::syncFolder(files.output.parent_path());
    return run;
}

}  // namespace korvex::purchasing
