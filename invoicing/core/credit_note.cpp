/*
 * Finds the fiscal ticket to credit, keeps its lines in a work table and turns the marked ones
 * into printer commands. The marks on the lines decide what is totalled, checked against STOCK and
 * printed. creditLetter and buyerOfTicket supply the class and buyer of the document;
 * printCreditNote takes them with the ticket, has creditNoteCommands lay out the plan, then walks
 * it against the driver and reacts to each command by its Role. The functions share no changing
 * state beyond the tables passed in, some of which are left on another record or order.
 */
#include "invoicing/core/credit_note.h"

#include <cctype>

#include "fiscal/attempt.h"
#include "fiscal/command_text.h"
#include "invoicing/core/printing/service_command.h"
#include "invoicing/core/printing/status_report.h"
#include "platform/extlib/port_failure.h"
#include "platform/table/errors.h"
#include "platform/table/seek_key.h"
#include "platform/table/value.h"
#include "stock/core/product_finder.h"

namespace korvex::invoicing {

using printing::PlannedCommand;
using table::Record;
using table::Table;
using Role = PlannedCommand::Role;

// Built once, on the first call, and shared from then on. writeCreditLines and readCreditLines
// reach the columns by name, so renaming one here means changing them too.
const table::TableDef& mimovcre() {
    using table::fields::date;
    using table::fields::number;
    using table::fields::text;
    static const table::TableDef def{
        "MIMOVCRE",
        {text("MARCA", 1), number("MOVREN", 4), number("MOVCANT", 4), text("NOMBRE", 30),
         text("PRESENTA", 24), number("MOVPUN", 13, 2), number("MOVDTO", 10, 2),
         number("MOVEQU", 8, 2), text("MOVVEND", 2), text("MOVEST", 1), text("MOVCLI", 4),
         number("MOVFRA", 4), number("MOVIVA", 13, 2), date("MOVFEC"), text("MOVART", 7),
         number("UNIDADES", 4), number("MOVDRFCIA", 10, 2), number("GRAVADO", 1)},
        {},
    };
    return def;
}

// The size test keeps substr(1, 3) from throwing on an empty box. "0012" with letter A gives
// "A012"; a box of one character gives the letter alone.
std::string creditSearchPoint(char letter, const std::string& pointBox) {
    std::string p(1, letter);
    p += pointBox.size() > 1 ? pointBox.substr(1, 3) : std::string();
    return fiscal::trimmed(p);
}

std::vector<SaleRow> ticketsByNumber(Table& diario, Table& movim, const std::string& point,
                                     std::int64_t number) {
    SaleQuery q;
    q.type = std::string(kTypeFiscal);
    q.point = point;
    q.number = number;
    q.notCredited = true;
    return searchSales(diario, movim, q);
}

std::vector<SaleRow> ticketsOfCashDate(Table& diario, Table& movim, const std::string& cashDate) {
    SaleQuery q;
    q.type = std::string(kTypeFiscal);
    q.cashDate = cashDate;
    q.notCredited = true;
    return searchSales(diario, movim, q);
}

// No MOVIM table is taken, so diario fills both table arguments; withLines has to stay false,
// because there are no line rows here to join.
std::vector<SaleRow> ticketHeaders(Table& diario, const std::string& point, std::int64_t number) {
    SaleQuery q;
    q.type = std::string(kTypeFiscal);
    q.point = point;
    q.number = number;
    q.notCredited = true;
    q.withLines = false;
    return searchSales(diario, diario, q);
}

void writeCreditLines(const std::filesystem::path& file, const std::vector<SaleLine>& lines) {
    std::filesystem::create_directories(file.parent_path());
    // Replace discards the rows of the previous ticket, so the lines of two tickets do not mix.
    // The exclusive open can only follow the create, and keeps others out while the rows go in.
    Table::create(file, mimovcre(), table::CreateMode::Replace);
    Table t = Table::open(file, mimovcre(), table::OpenMode::Exclusive);
    for (const SaleLine& l : lines) {
        Record r = t.blankRecord();
        r.setString("MARCA", l.marked ? "X" : " ");
        putWorkLine(r, l);
        r.setString("MOVART", l.product);
        r.setInt("UNIDADES", l.unitsPerPack);
        r.setDecimal("MOVDRFCIA", l.pharmacyPercent);
        r.setInt("GRAVADO", l.taxed);
        t.append(r);
    }
}

std::vector<SaleLine> readCreditLines(const std::filesystem::path& file) {
    std::vector<SaleLine> out;
    Table t = Table::open(file);
    // Returning true keeps the scan going to the last row; a false would cut the list short.
    t.scan([&](std::uint32_t, const Record& r) {
        SaleLine l;
        l.marked = r.getString("MARCA") == "X";  // exact: a blank or "x" is no mark
        l.line = static_cast<int>(r.getDecimal("MOVREN").toInt64());
        l.quantity = r.getDecimal("MOVCANT").toInt64();
        l.name = r.getString("NOMBRE");
        l.presentation = r.getString("PRESENTA");
        l.price = r.getDecimal("MOVPUN");
        l.insurerDiscount = r.getDecimal("MOVDTO");
        l.coverage = r.getDecimal("MOVEQU");
        l.seller = r.getString("MOVVEND");
        l.state = r.getString("MOVEST");
        l.customer = r.getString("MOVCLI");
        l.loose = r.getDecimal("MOVFRA").toInt64();
        l.vat = r.getDecimal("MOVIVA");
        l.date = r.getDate("MOVFEC");
        l.product = r.getString("MOVART");
        l.unitsPerPack = r.getDecimal("UNIDADES").toInt64();
        l.pharmacyPercent = r.getDecimal("MOVDRFCIA");
        l.taxed = static_cast<int>(r.getDecimal("GRAVADO").toInt64());
        out.push_back(l);
        return true;
    });
    return out;
}

// Price and VAT mark are the ones STOCK holds now, not those of the ticket. The mark is not set
// here; that is left to the caller. Line number 1 may equal a real line of the ticket, so the
// write-back does not match typed lines by number. The table stays on recno afterwards.
SaleLine typedLine(Table& stock, std::uint32_t recno, std::int64_t quantity) {
    stock.goTo(recno);
    SaleLine l;
    l.line = 1;
    l.quantity = quantity;
    l.name = stock.getString("NOMBRE");
    l.presentation = stock.getString("PRESENTA");
    l.price = stock.getDecimal("PRECIO");
    l.product = stock.getString("CODIGO");
    l.unitsPerPack = stock.getDecimal("UNIDADES").toInt64();
    l.taxed = static_cast<int>(stock.getDecimal("GRAVADO").toInt64());
    l.insurerDiscount = Decimal(0, 2);
    return l;
}

// Codes are looked up as stored but returned trimmed for the message. Two marked lines with the
// same missing product give its code twice.
std::vector<std::string> markedProductsNotInStock(Table& stock,
                                                  const std::vector<SaleLine>& lines) {
    std::vector<std::string> out;
    for (const SaleLine& l : lines) {
        if (!l.marked || table::trim(l.product).empty())
            continue;
        if (!stock::findByCode(stock, l.product))
            out.push_back(fiscal::trimmed(l.product));
    }
    return out;
}

std::string missingProductsRefusal(const std::vector<std::string>& codes) {
    return printing::missingProductsText(codes) + ": " + kNotaCreditoNoGenerada;
}

// No marked lines gives 0.00. In a finished credit note the write-back replaces this figure with
// one drawn from the header's buckets.
Decimal creditTotal(const std::vector<SaleLine>& lines) {
    Decimal t(0, 2);
    for (const SaleLine& l : lines)
        if (l.marked)
            t += l.creditAmount();
    return t;
}

// Case counts: "B001" gives 'B', "b001" gives no letter. The empty test comes first because
// point[0] would have no character to read.
std::optional<char> creditLetter(const std::string& point) {
    if (point.empty())
        return std::nullopt;
    const char c = point[0];
    if (c == 'A' || c == 'B' || c == 'C')
        return c;
    return std::nullopt;
}

// A blank or unknown customer gives an empty buyer instead of an error; creditNoteCommands then
// puts kDel in the address and locality fields.
CreditBuyer buyerOfTicket(Table& cliente, const std::string& customer) {
    CreditBuyer b;
    if (table::trim(customer).empty())
        return b;
    cliente.setOrder("CLI1");
    if (!cliente.seek(table::SeekKey().text(customer, 4).str(), table::SeekRule::Exact))
        return b;
    b.address = cliente.getString("CLIDOM");
    b.locality = cliente.getString("CLILOC");
    return b;
}

namespace {

// An empty field still gets its separator, so the fields after it hold their position: "@X" with
// A, empty and B gives "@X|A||B".
std::string command(std::string_view name, const std::vector<std::string>& fields) {
    std::string out(name);
    for (const std::string& f : fields)
        out += "|" + f;
    return out;
}

std::string rightTrimmed(std::string_view s) {
    return std::string(table::trimRight(s));
}

// movcant with three decimals, or as many as five characters hold; the
// driver reads it as a number, so a wider one grows.
std::string creditQuantity(std::int64_t q) {
    return fiscal::trimmed(fiscal::growingFormat(Decimal::fromInt(q), 5, 3));
}

}  // namespace

// Works on text alone, with no driver or table access, so a sum that does not fit is thrown while
// nothing has been sent.
std::vector<PlannedCommand> creditNoteCommands(char letter, const SaleRow& t,
                                               const CreditBuyer& buyer,
                                               const std::vector<SaleLine>& lines) {
    using fiscal::cut;
    using fiscal::fieldText;
    using fiscal::kDel;
    using fiscal::trimmed;
    const bool a = letter == 'A';
    const std::string del(kDel);
    const std::string number8 = table::keyStr(t.id.number, 8);
    std::vector<PlannedCommand> out;
    out.push_back({Role::Sync, "@PONEENCABEZADO|5|" + std::string(20, ' ') + "|"});

    const std::string name =
        a ? rightTrimmed(fieldText(t.name)) : cut(trimmed(fieldText(t.name)), 30);
    const std::string address =
        a ? (table::trim(buyer.address).empty() ? del : trimmed(fieldText(buyer.address)))
          : std::string("CONSUMIDOR FINAL");
    const std::string locality = a && !table::trim(buyer.locality).empty()
                                     ? trimmed(cut(fieldText(buyer.locality), 40))
                                     : del;
    const std::string point = fieldText(t.id.point);
    // Fields count by position, so one added or dropped here shifts the rest. The ticket's point
    // and number go in twice: in the Corresp.Fact. text and in the field after it.
    out.push_back(
        {Role::Checked,
         command("@FACTABRE", {"M", "C", std::string(1, letter), "1", "P", "12", "I", a ? "I" : "F",
                               name, del, a ? "CUIT" : "DNI", trimmed(fieldText(t.cuit)), "N",
                               address, locality, trimmed("Corresp.Fact." + point + "-" + number8),
                               point + "- " + number8, del, "C"})});

    // This is 1.21; dividing by it takes the 21 percent VAT out of a price.
    const Decimal vatFactor(121, 2);
    for (const SaleLine& l : lines) {
        if (!l.marked)
            continue;
        const bool taxed = l.taxed == 1;
        // Taxed items of class A carry the net price: 121.00 / 1.21 = 100.00. Exempt items, and
        // those of the other letters, carry the stored price at two decimals.
        const Decimal unit =
            a && taxed ? Decimal::divide(l.price, vatFactor, 2) : l.price.rescaled(2);
        const std::string rate = taxed ? ".2100" : ".0000";
        auto item = [&](const Decimal& price, const char* kind) {
            return command("@FACTITEM",
                           {cut(fieldText(l.presentation), 20), creditQuantity(l.quantity),
                            fiscal::amountFormat(price), rate, kind, "0001", "00000000", del,
                            cut(fieldText(l.name), 20), del, "0000", ".00"});
        };
        out.push_back({Role::Checked, item(unit, "M")});
        // The bonus goes out as a second item of kind R with the same quantity and rate, worked
        // from the unit price just sent: 100.00 at 10 percent gives 10.00. Taking l.price instead
        // would mix VAT into the net prices of class A.
        if (!l.pharmacyPercent.isZero())
            out.push_back(
                {Role::Checked,
                 item(Decimal::divide(unit * l.pharmacyPercent, Decimal(100, 0), 2), "R")});
    }
    out.push_back({Role::Checked, "@FACTSUBTOTAL|P|SUBTOTAL"});
    // Has to stay last: printCreditNote reads the document number only after an accepted Close.
    out.push_back({Role::Close, "@FACTCIERRA|M|" + std::string(1, letter) + "|FINAL"});
    return out;
}

fiscal::PrintOutcome printCreditNote(char letter, const SaleRow& ticket, const CreditBuyer& buyer,
                                     const std::vector<SaleLine>& lines, const std::string& port,
                                     const extlib::PrinterLoader& loader, printing::Operator& op) {
    using printing::Notice;
    using printing::Tone;
    // Built ahead of the loader call: issueCreditNote takes a ValueDoesNotFit from here to mean
    // that the printer was not touched, so this must not move below it.
    const std::vector<PlannedCommand> plan = creditNoteCommands(letter, ticket, buyer, lines);
    using State = fiscal::PrintOutcome::State;
    fiscal::PrintOutcome r;
    std::unique_ptr<extlib::FiscalPrinter> printer = loader(printing::kEpsonLibrary);
    const std::string device = fiscal::trimmed(port);
    const int handle = printer->open(device, printing::kPrinterSpeed);
    if (handle == fiscal::kPortNotOpened) {
        // Nothing was sent: the credit note was not printed.
        r.state = State::NotPrinted;
        r.detail = "port \"" + device + "\" did not open; nothing was sent";
        // The failure is read before release() gives the driver up. There is no handle to close on
        // this path.
        extlib::PortFailure f = printer->openFailure();
        if (f.port.empty())
            f.port = device;
        printer->release();
        op.tell(Notice{printing::kMensajeDelSistema, extlib::portNotOpenMessage(f), Tone::Warning});
        return r;
    }
    printer->trace(1);
    printer->setLog(kCreditTraceLog);
    for (const PlannedCommand& c : plan) {
        const int result = printer->write(c.text);
        if (c.role == Role::Sync)
            continue;
        if (c.role == Role::Checked) {
            if (!fiscal::refused(result))
                continue;
            // The status is reported before the cancel goes out, so it concerns the refused
            // command. Leaving by break, not return, lets the trace, close and release below still
            // run.
            printing::reportarerror(*printer, op);
            printer->write("@FACTCANCELA");
            op.tell(Notice{printing::kMensajeDelSistema, kNotaCreditoNoGenerada, Tone::Plain});
            r.state = State::NotPrinted;
            r.detail = "refused (" + std::to_string(result) + "): " + c.text;
            break;
        }
        // Stricter than the refused() test above: a result other than kAccepted counts as failure.
        // The document may already be on paper, so NotPrinted is not claimed and the state stays
        // open.
        if (result != fiscal::kAccepted) {
            printing::reportarerror(*printer, op);
            printer->write("@FACTCANCELA");
            r.detail = "close refused (" + std::to_string(result) +
                       ") after the document's commands passed: " + c.text;
            break;
        }
        // Read while the driver is still open. The write-back stores the note under this number,
        // so a close without one does not count as Printed.
        const std::string field = printer->read(fiscal::kDocumentNumberField);
        r.number = fiscal::documentNumber(field);
        if (r.number > 0)
            r.state = State::Printed;
        else
            r.detail = "close accepted without a number above 0 (field 3 \"" + field + "\")";
    }
    printer->trace(0);
    printer->close(handle);
    printer->release();
    if (r.state == State::Unknown)
        op.tell(Notice{printing::kMensajeDelSistema, printing::kStateUnknown, Tone::Warning});
    return r;
}

}  // namespace korvex::invoicing
