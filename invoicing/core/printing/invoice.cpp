/*
 * Prints a pending pre-sale as a fiscal invoice and books what the printer did with it. facturar
 * makes its checks before anything is sent, chooses the letter, and has printInvoice build the
 * whole command list and send it. The outcome decides the rest: a printed document gives the
 * pre-sale its new identity, one in an unknown state is recorded, and one not printed leaves the
 * tables as they are. A recorded document blocks further printing until settlePrinted books it
 * with the operator's number or clearForReprint removes the record.
 */
#include "invoicing/core/printing/invoice.h"

#include "fiscal/buyer.h"
#include "invoicing/core/printing/service_command.h"
#include "invoicing/core/printing/status_report.h"
#include "invoicing/core/tables.h"
#include "platform/extlib/port_failure.h"
#include "platform/os/clock.h"
#include "platform/table/errors.h"
#include "platform/table/operator_text.h"
#include "platform/table/seek_key.h"
#include "platform/table/table.h"
#include "stock/core/tables.h"

namespace korvex::invoicing::printing {

using namespace fiscal;

namespace {

using Role = PlannedCommand::Role;

// The bar goes before a field, so an empty field still holds its place and none follows the last:
// {"T", "A", "FINAL"} gives "@FACTCIERRA|T|A|FINAL".
std::string command(std::string_view name, const std::vector<std::string>& fields) {
    std::string out(name);
    for (const std::string& f : fields)
        out += "|" + f;
    return out;
}

bool nonZero(const Decimal& d) {
    return !d.isZero();
}

// An insurer that pays a share of the sale ("WCO" pays by bonus lines).
bool insurerPays(const ShownPresale& s) {
    return s.insurer != kNoInsurer && s.insurer != kInsurerWco;
}

// The pieces are sized for the 30 bytes: 7 of label, 15 of name, a dash, a percentage of 6 and the
// "%" make exactly 30. A longer name loses its end rather than pushing the percentage out.
std::string insurerLine(const ShownPresale& s) {
    return cut("1-O.S.:" + cut(fieldText(s.insurerName), 15) + "-" +
                   fittingFormat(s.coveragePercent, 6) + "%",
               30);
}

// Buyer lines 1 to 4 of a customer.
std::vector<std::string> customerLines(const ShownPresale& s) {
    // The padding puts the customer code at a fixed place, after 25 bytes of name and the dash.
    // The tax number has to stay third, as both openings take b[2] for it.
    return {padCut(fieldText(s.customerName), 25) + "-" + fieldText(s.presale.customer),
            cut(fieldText(s.address), 25), taxDigits(fieldText(s.taxNumber)),
            fieldText(s.locality)};
}

// Gives exactly eight lines, which openingA reads by index: the four of the customer, then
// workplace, account or cash customer, insurer or seller, and means of payment. Each choice below
// therefore adds one line in every case.
std::vector<std::string> buyerLinesA(const ShownPresale& s) {
    std::vector<std::string> l = customerLines(s);
    l.push_back(fieldText(s.workplace));
    l.push_back(s.clieme == "S" ? "VTA.CTA.CTE." : "VTA.CONTADO");
    l.push_back(s.insurer != kNoInsurer
                    ? insurerLine(s)
                    : "Ven.:" + fieldText(s.sellerCode) + "-" + cut(fieldText(s.sellerName), 10));
    // A sale paid in several ways shows one of them: card goes before cash, and cash before
    // account. With none of the three an empty line is added, so that index 7 exists.
    if (nonZero(s.card))
        l.push_back("VTA.TARJETAS");
    else if (nonZero(s.cash))
        l.push_back(
            "\xF4"
            "CONTADO");
    else if (nonZero(s.account))
        l.push_back(
            "\xF4"
            "CTA.CTE");
    else
        l.push_back("");
    return l;
}

// Eight lines as for invoice A, but in another order: seller, payment, insurer and co-insurance
// follow the first four. A sale without a customer gets four fixed lines in place of the
// customer's, with the locality of the site.
std::vector<std::string> buyerLinesB(const ShownPresale& s, const InvoiceSetup& setup) {
    std::vector<std::string> l;
    if (s.hasCustomer())
        l = customerLines(s);
    else
        l = {"CONSUMIDOR FINAL", std::string(kDel), "00000000", fieldText(setup.siteLocality)};
    l.push_back("Ven.:" + fieldText(s.sellerCode) + "-" + cut(fieldText(s.sellerName), 20));
    if (nonZero(s.card))
        l.push_back("Tipo de Venta: TARJETAS :" + cut(fieldText(s.cardName), 15));
    else if (nonZero(s.cash))
        l.push_back("Tipo de Venta: CONTADO");
    else if (nonZero(s.account))
        l.push_back("Tipo de Venta: CTA.CTE");
    else
        l.push_back("");
    l.push_back(s.insurer != kNoInsurer ? insurerLine(s) : "Sin Obra Social");
    l.push_back("Sin Co-Seguro");
    return l;
}

// Cut first and trimmed after, so leading blanks of the value count towards the 40 bytes.
std::string line40(const std::string& s) {
    return trimmed(cut(s, 40));
}

std::string openingA(const ShownPresale& s) {
    std::vector<std::string> b = buyerLinesA(s);
    std::vector<std::string> f = {"T",          "C",          "A",    "1",
                                  "P",          "17",         "I",    "I",
                                  line40(b[0]), line40(b[1]), "CUIT", trimmed(cut(b[2], 11)),
                                  "N"};
    for (int i = 3; i < 8; ++i)
        f.push_back(line40(b[i]));
    f.push_back(std::string(1, s.insurerDocumentFlag()));
    return command("@FACTABRE", f) + "|";
}

// Without a customer the class is 4, whatever vatClass holds, to go with the "CONSUMIDOR FINAL"
// lines of buyerLinesB.
int buyerClass(const ShownPresale& s) {
    return s.hasCustomer() ? s.vatClass : 4;
}

std::string openingB(const ShownPresale& s, const InvoiceSetup& setup) {
    // Read without a test: invoiceLetter gives a customer the letter B only when this same lookup
    // finds an opening, and class 4 must have one for sales without a customer. A new way to reach
    // letter B has to keep that.
    CategoryOpening c = *openingForCategory(buyerClass(s));
    std::vector<std::string> b = buyerLinesB(s, setup);
    std::vector<std::string> f = {"F", "C",      "B",  "1",  "P",       c.field6,
                                  "I", c.field8, b[0], b[1], c.docKind, trimmed(cut(b[2], 11)),
                                  "N"};
    for (int i = 3; i < 8; ++i)
        f.push_back(line40(b[i]));
    f.push_back("G");
    return command("@FACTABRE", f) + "|";
}

// A sale line and its bonus lines carry the same note. Where the insurer pays no share, or its
// form is not M, D or P, the field gets the driver's empty mark instead. With numbers of 6 and 7
// characters the text takes 5 + 6 + 1 + 7 = 19 of its 20 bytes.
std::string insurerNote(const ShownPresale& s, const ShownLine& line) {
    bool noted =
        insurerPays(s) && (s.insurerForm == "M" || s.insurerForm == "D" || s.insurerForm == "P");
    if (!noted)
        return std::string(kDel);
    return cut(trimmed(" O.S. " + fittingFormat(line.coverage, 6) + "%" +
                       fittingFormat(line.insurerDiscount, 7)),
               20);
}

// A bonus is an item of quantity 1 with "R" where a sale line has "M". It takes the rate of the
// line it belongs to, so that the reduction falls on the same VAT rate as the goods.
std::string bonusLine(const Decimal& amount, const std::string& rate, const std::string& note) {
    std::string del(kDel);
    return command("@FACTITEM", {del, "1", amountFormat(amount), rate, "R", "0001", "0.000000", del,
                                 note, del, del, "00000000"});
}

}  // namespace

// A code that starts with a blank counts as no customer, the same as an empty one.
bool ShownPresale::hasCustomer() const {
    return !presale.customer.empty() && presale.customer[0] != ' ';
}

// Class 1 is tested before the lookup, so it gets A even if the lookup would also find an opening
// for it. Empty means a customer whose class has no opening, and facturar then refuses to print.
std::optional<char> invoiceLetter(const ShownPresale& shown) {
    if (!shown.hasCustomer())
        return 'B';
    if (shown.vatClass == 1)
        return 'A';
    if (openingForCategory(shown.vatClass))
        return 'B';
    return std::nullopt;
}

// Only builds texts and touches no device. An amount that does not fit throws from here, which
// refuses the whole document while nothing has been sent. The order of the list is the order of
// sending: opening, items, subtotal, payments, close, drawers.
std::vector<PlannedCommand> invoiceCommands(char letter, const ShownPresale& s,
                                            const InvoiceSetup& setup) {
    const bool a = letter == 'A';
    std::vector<PlannedCommand> out;
    out.push_back({Role::Sync, "@SINCRO"});
    out.push_back({Role::Checked, a ? openingA(s) : openingB(s, setup)});

    // Sum of the bonuses sent as item lines. While it is not zero the general discount is not sent
    // as a payment, since the same reduction would count twice.
    Decimal bonusTotal(0, 2);
    // The second argument is the number of decimals: 121 with two is 1.21.
    const Decimal vatFactor(121, 2);
    for (const ShownLine& line : s.lines) {
        const std::string rate = line.taxed ? ".2100" : ".0000";
        const bool net = a && line.taxed;  // invoice A prices without VAT
        // On invoice A a taxed price of 121.00 is sent as 100.00; an exempt line, or any line of
        // invoice B, keeps its price.
        const Decimal unit = net ? Decimal::divide(line.price, vatFactor, 2) : line.price;
        const std::string note = insurerNote(s, line);
        out.push_back(
            {Role::Checked,
             command("@FACTITEM",
                     {trimmed(cut(fieldText(line.presentation), 20)), quantityFormat(line.quantity),
                      amountFormat(unit), rate, "M", "0001", "0.000000", note,
                      trimmed(cut(fieldText(line.name), 20)), std::string(kDel), "00000000"})});
        // Invoice B with an insurer sends no pharmacy bonus for the line, so bonusTotal can stay
        // zero and the discount then goes as a payment further down.
        if (nonZero(line.pharmacyPercent) && (a || s.insurer == kNoInsurer)) {
            // Price x quantity x percent / 100 from the unrounded unit price:
            // one division at the end keeps it exact to the cent.
            Decimal gross = line.price * line.quantity * line.pharmacyPercent;
            // Dividing by 121 takes the percent and the VAT off together. Price 121.00, quantity 2
            // and 10 percent give 2420: a bonus of 20.00 without VAT, or 24.20 when divided by
            // 100.
            Decimal bonus = Decimal::divide(gross, net ? Decimal(121, 0) : Decimal(100, 0), 2);
            out.push_back({Role::Checked, bonusLine(bonus, rate, note)});
            bonusTotal += bonus;
        }
        // insurerPays leaves this insurer out of the payments below, so its discount reaches the
        // document here, line by line.
        if (s.insurer == kInsurerWco) {
            out.push_back({Role::Checked, bonusLine(line.insurerDiscount, rate, note)});
            bonusTotal += line.insurerDiscount;
        }
    }
    out.push_back({Role::Checked, "@FACTSUBTOTAL|N|SUB TOTAL"});
    // A payment's amount field is read by the driver as a number and keeps
    // every cent; the same amount inside the payment's text may lose its
    // last decimals to fit.
    if (nonZero(s.discount) && bonusTotal.isZero())
        out.push_back({Role::Checked,
                       command("@FACTPAGO", {"Dto Farmacia", growingFormat(s.discount, 7), "D"})});
    // Unlike the discount, the surcharge does not depend on the bonus lines, which hold reductions
    // only.
    if (nonZero(s.surcharge))
        out.push_back({Role::Checked,
                       command("@FACTPAGO", {"Rgo Farmacia", growingFormat(s.surcharge, 7), "R"})});
    if (insurerPays(s)) {
        // The label has room for 6 characters of amount on invoice A and 8 on B, while the amount
        // field that follows keeps the full figure. The insurer's payment is sent even at zero;
        // the affiliate's is left out then.
        out.push_back(
            {Role::Checked,
             command("@FACTPAGO", {(a ? "T.O Social:" + fittingFormat(s.insurerAmount, 6)
                                      : "T.O Social :" + fittingFormat(s.insurerAmount, 8)),
                                   growingFormat(s.insurerAmount, 8), "T"})});
        if (nonZero(s.affiliateAmount))
            out.push_back(
                {Role::Checked, command("@FACTPAGO", {(a ? "T.Afiliado:" : "T.Afiliado :") +
                                                          fittingFormat(s.affiliateAmount, 8),
                                                      growingFormat(s.affiliateAmount, 8), "T"})});
    }
    out.push_back({Role::Close, command("@FACTCIERRA", {"T", std::string(1, letter), "FINAL"})});
    // The drawers come after the close, so a document that stops before or at the close opens
    // none.
    out.push_back({Role::Drawer, "@ABRECAJON1"});
    out.push_back({Role::Drawer, "@ABRECAJON2"});
    return out;
}

// Sends the plan and reports one of three states. A port that does not open or a refused command
// before the close gives NotPrinted; a close accepted with a number gives Printed. The two
// failures at the close set no state and leave the one `r` started with, which the test at the end
// looks for.
PrintOutcome printInvoice(char letter, const ShownPresale& shown, const InvoiceSetup& setup,
                          const extlib::PrinterLoader& loader, Operator& op) {
    // Has to come before the loader: facturar treats an amount that does not fit as nothing sent,
    // which holds only while the list is built first.
    const std::vector<PlannedCommand> plan = invoiceCommands(letter, shown, setup);
    PrintOutcome r;
    std::unique_ptr<extlib::FiscalPrinter> printer = loader(kEpsonLibrary);
    const std::string port = trimmed(setup.port);
    const int handle = printer->open(port, kPrinterSpeed);
    printer->trace(1);
    printer->setLog(letter == 'A' ? kTraceLogA : kTraceLogB);
    if (handle == kPortNotOpened) {
        // Nothing was sent: not printed, and nothing to settle.
        r.state = PrintOutcome::State::NotPrinted;
        r.detail = "port \"" + port + "\" did not open; nothing was sent";
        // Read before the driver is released. When it names no port, the configured one fills the
        // message.
        extlib::PortFailure f = printer->openFailure();
        if (f.port.empty())
            f.port = port;
        printer->release();
        op.tell(Notice{kMensajeDelSistema, extlib::portNotOpenMessage(f), Tone::Warning});
        return r;
    }
    for (const PlannedCommand& c : plan) {
        const int result = printer->write(c.text);
        // The result of these commands is ignored: a drawer that fails to open must not change the
        // outcome of a document already printed.
        if (c.role == Role::Sync || c.role == Role::Drawer)
            continue;
        if (c.role == Role::Checked) {
            // Before the close only a result that refused() recognises stops the document; the
            // close itself asks for exactly kAccepted.
            if (!refused(result))
                continue;
            // The error is reported before the cancel is written, so that the status read is that
            // of the refused command.
            reportarerror(*printer, op);
            printer->write("@FACTCANCELA");
            op.tell(Notice{kMensajeDelSistema, kFacturaNoGenerada, Tone::Plain});
            r.state = PrintOutcome::State::NotPrinted;
            r.detail = "refused (" + std::to_string(result) + "): " + c.text;
            break;
        }
        // The close.
        if (result != kAccepted) {
            // No cancel is sent here: the printer may already hold the finished document, so the
            // status words are kept for the record instead.
            r.words = reportarerror(*printer, op);
            r.detail = "close refused (" + std::to_string(result) +
                       ") after the document's "
                       "commands passed: " +
                       c.text;
            break;
        }
        // Read straight after the close, before the drawer commands are written. A field without a
        // usable number counts as unknown, although the close was accepted.
        const std::string field = printer->read(kDocumentNumberField);
        r.number = documentNumber(field);
        if (r.number > 0) {
            r.state = PrintOutcome::State::Printed;
        } else {
            // A document without its number is in an unknown state: no drawer.
            r.words = readStatusWords(*printer);
            r.detail = "close accepted without a number above 0 (field 3 \"" + field + "\")";
            break;
        }
    }
    // Every way out of the loop passes here, so the port is closed and the driver released after a
    // refusal too.
    printer->trace(0);
    printer->close(handle);
    printer->release();
    if (r.state == PrintOutcome::State::Unknown)
        op.tell(Notice{kMensajeDelSistema, kStateUnknown, Tone::Warning});
    return r;
}

std::string missingProductsText(const std::vector<std::string>& codes) {
    std::string joined;
    for (const std::string& c : codes)
        joined += (joined.empty() ? "" : ", ") + c;
    return "PRODUCTO " + joined + " NO ENCONTRADO EN STOCK";
}

namespace {

// The codes of the pre-sale's lines whose product is not in STOCK now, read
// from the stored lines rather than the form's state, in line order.
std::vector<std::string> productsNotInStock(const VoucherFolder& folder, const VoucherId& id) {
    // A product on two lines is listed twice, as the lines are taken one by one.
    table::Table movim = table::Table::open(folder.file("MOVIM"), tables::movim());
    table::Table stock = table::Table::open(folder.file("STOCK"), stock::tables::stock());
    std::vector<std::string> out;
    for (const LineRow& l : findLines(movim, id)) {
        movim.goTo(l.recno);
        const std::string product = movim.getString("MOVART");
        if (!stock.seek(table::SeekKey().text(product, 7), table::SeekRule::Exact))
            out.push_back(trimmed(product));
    }
    return out;
}

// Needs ctx.close.reporter to be set. The pre-sale's identity goes first, so the entries of one
// pre-sale can be found together.
void logFor(const FacturarContext& ctx, const ShownPresale& shown, const std::string& text) {
    ctx.close.reporter->log(ctx.close.where, kPrinterFailureNumber,
                            describe(shown.presale.id) + ": " + text);
}

// Read again: a pre-sale printed, closed or cancelled elsewhere is left alone.
bool stillPending(const FacturarContext& ctx, const ShownPresale& shown, FacturarResult& out) {
    // On false, the status is already in `out` and the operator already told, so the callers just
    // return it.
    table::Table diario = table::Table::open(ctx.close.folder.file("DIARIO"), tables::diario());
    if (isStillPending(diario, shown.presale))
        return true;
    out.status = FacturarStatus::NotPending;
    ctx.op->tell(Notice{kMensajeDelSistema, std::string(kHeaderNotFound), Tone::Plain});
    logFor(ctx, shown, "no longer a pending pre-sale; nothing printed");
    return false;
}

// Leaves the printed point and number unset, as they are not known for an unknown document;
// recordPrinted fills them in when they are.
UnknownDocument attemptRecord(const ShownPresale& shown, const InvoiceSetup& setup, char letter,
                              const StatusWords& words) {
    UnknownDocument d;
    d.presale = shown.presale;
    d.printer = trimmed(setup.sigla);
    d.letter = letter;
    d.kind = letter == 'A' ? kKindInvoiceA : kKindInvoiceB;
    // One reading serves both date and time, so a record made at midnight cannot join one day's
    // date to the next day's time.
    const os::DateTime now = os::clock().now();
    d.sentDate = now.yyyymmdd();
    d.sentTime = now.hhmmss();
    d.program = std::string(kProgramKorvex);
    d.words = words;
    return d;
}

// A printed document whose header did not take its identity (another
// voucher holds it, or DIARIO could not be read or written): the pre-sale
// still looks pending while the printer holds its document, so it is
// recorded with the point and number printed, and not printed again.
void recordPrinted(const FacturarContext& ctx, const ShownPresale& shown, UnknownDocument d,
                   const std::string& point, std::int64_t number) {
    // `d` is a copy, so the caller's record stays as it was. settlePrinted takes the point from
    // here later instead of making it again.
    d.printedPoint = point;
    d.printedNumber = number;
    try {
        recordUnknown(ctx.close.folder, d, ctx.close.wait);
    } catch (const table::TableError& e) {
        // The document is already on paper, so a failed record is told and logged rather than
        // thrown: the caller still returns its result. `point` must not be empty, as its first
        // character is shown as the letter.
        const std::string text = "EL COMPROBANTE IMPRESO (" + std::string(1, point[0]) + " " +
                                 std::to_string(number) + ") DE LA PREVENTA " +
                                 std::to_string(shown.presale.id.number) +
                                 " NO SE PUDO REGISTRAR: NO LO VUELVA A IMPRIMIR";
        ctx.op->tell(Notice{kMensajeDelSistema, text, Tone::Warning});
        logFor(ctx, shown, text + " (" + e.what() + ")");
    }
}

}  // namespace

// Books a recorded document that the operator found printed, under the number typed. The number is
// checked first and the pre-sale read again after, so neither a bad number nor a pre-sale settled
// elsewhere changes a table.
FacturarResult settlePrinted(const FacturarContext& ctx, const ShownPresale& shown,
                             const UnknownDocument& held, std::string_view typed, int puntov) {
    FacturarResult out;
    out.letter = held.letter;
    const std::int64_t number = documentNumber(typed);
    if (number <= 0) {
        out.status = FacturarStatus::BadNumber;
        ctx.op->tell(Notice{kMensajeDelSistema, kBadFiscalNumber, Tone::Warning});
        return out;
    }
    if (!stillPending(ctx, shown, out))
        return out;
    out.fiscalNumber = number;
    out.status = FacturarStatus::Printed;
    // Logged before the tables are written, so the operator's answer is kept even if the write
    // throws.
    logFor(ctx, shown, "settled by the operator as printed with number " + std::to_string(number));
    // A point recorded with the document wins, because it is the one printed; `puntov` serves when
    // the record has none.
    const std::string point =
        held.printedPoint.empty() ? makePoint(held.letter, puntov) : held.printedPoint;
    out.rekey = rekeyPrinted(ctx.close, shown.presale, point, PrintOutcome::printed(number),
                             ListCleanup::Remove);
    if (!out.rekey->message.empty())
        ctx.op->tell(Notice{kMensajeDelSistema, out.rekey->message, Tone::Warning});
    // The document is printed, but its number belongs to another voucher; this replaces the
    // Printed set above.
    if (out.rekey->status == CloseStatus::IdentityHeld)
        out.status = FacturarStatus::IdentityHeld;
    // While the header is still "0X" the record keeps it from printing again.
    if (out.rekey->headerChanged())
        clearUnknown(ctx.close.folder, shown.presale.date, shown.presale.id, ctx.close.wait);
    else if (!out.rekey->headerMissing)
        recordPrinted(ctx, shown, held, point, number);
    return out;
}

// Once the record is gone, facturar no longer stops at findUnknown and can print the pre-sale.
// When there was nothing to clear, nothing is logged and the result is false.
bool clearForReprint(const FacturarContext& ctx, const ShownPresale& shown) {
    const bool cleared =
        clearUnknown(ctx.close.folder, shown.presale.date, shown.presale.id, ctx.close.wait);
    if (cleared)
        logFor(ctx, shown, "settled by the operator as not printed; the record was cleared");
    return cleared;
}

// The order of the checks matters: each one returns before the printer is touched, and the search
// for a recorded document has to come before printing, or a document the printer may hold would be
// printed twice.
FacturarResult facturar(const FacturarContext& ctx, const ShownPresale& shown,
                        const InvoiceSetup& setup) {
    FacturarResult out;
    auto log = [&](const std::string& text) { logFor(ctx, shown, text); };
    if (!stillPending(ctx, shown, out))
        return out;
    if (findUnknown(ctx.close.folder, shown.presale.date, shown.presale.id)) {
        // Recorded meanwhile (the engine, another station): the printer may
        // hold it, so only the operator's answer lets it print.
        out.status = FacturarStatus::Unsettled;
        ctx.op->tell(Notice{kMensajeDelSistema, kStateUnknown, Tone::Warning});
        log("recorded as of unknown state; nothing printed");
        return out;
    }
    // Either list refuses the sale: the lines checked against STOCK now, or the products already
    // missing when the pre-sale was shown. The first is named if it has entries, otherwise the
    // second.
    if (std::vector<std::string> gone = productsNotInStock(ctx.close.folder, shown.presale.id);
        !gone.empty() || !shown.missingProducts.empty()) {
        if (gone.empty())
            gone = shown.missingProducts;
        const std::string text = missingProductsText(gone) + ": " + kFacturaNoGenerada;
        ctx.op->tell(Notice{kMensajeDelSistema, text, Tone::Warning});
        log(text);
        return out;
    }
    std::optional<char> letter = invoiceLetter(shown);
    if (!letter) {
        ctx.op->tell(Notice{kMensajeDelSistema, kNoOpeningForClass, Tone::Warning});
        return out;
    }
    // Set before printing, so the result names the letter even when the attempt fails.
    out.letter = *letter;
    PrintOutcome attempt;
    try {
        attempt = printInvoice(*letter, shown, setup, ctx.loader, *ctx.op);
    } catch (const table::TableError& e) {
        // Other table errors go on to the caller; this one alone is known to mean that nothing was
        // sent.
        if (e.code() != table::ErrorCode::ValueDoesNotFit)
            throw;
        // Raised while the commands were built, before the driver was loaded.
        ctx.op->tell(Notice{kMensajeDelSistema,
                            std::string(kFacturaNoGenerada) + ": " + table::operatorText(e),
                            Tone::Warning});
        log(std::string("not printed: ") + e.what());
        return out;
    }
    out.fiscalNumber = attempt.number;
    // No record is made, so the pre-sale stays pending and can be sent again.
    if (attempt.state == PrintOutcome::State::NotPrinted) {
        out.status = FacturarStatus::NotGenerated;
        log(attempt.detail);
        return out;
    }
    if (attempt.state == PrintOutcome::State::Unknown) {
        out.status = FacturarStatus::StateUnknown;
        log(std::string(kStateUnknown) + ": " + attempt.detail);
        // Keeps the status words of the failed close with the record. From here on facturar
        // answers Unsettled for this pre-sale until the operator settles it.
        UnknownDocument d = attemptRecord(shown, setup, *letter, attempt.words);
        try {
            recordUnknown(ctx.close.folder, d, ctx.close.wait);
        } catch (const table::TableError& e) {
            // Without the record a second "Facturar" would print it again.
            const std::string text = "EL COMPROBANTE " + std::to_string(shown.presale.id.number) +
                                     " QUEDO EN ESTADO DESCONOCIDO Y NO SE PUDO REGISTRAR: "
                                     "VERIFIQUE EN LA IMPRESORA ANTES DE VOLVER A IMPRIMIRLO";
            ctx.op->tell(Notice{kMensajeDelSistema, text, Tone::Warning});
            log(text + " (" + e.what() + ")");
        }
        return out;
    }
    out.status = FacturarStatus::Printed;
    const std::string point = makePoint(*letter, setup.puntov);
    // The number the printer gave becomes part of the pre-sale's new identity, together with the
    // point made from the letter and `puntov`.
    out.rekey = rekeyPrinted(ctx.close, shown.presale, point, attempt, ListCleanup::Remove);
    if (!out.rekey->message.empty())
        ctx.op->tell(Notice{kMensajeDelSistema, out.rekey->message, Tone::Warning});
    if (out.rekey->status == CloseStatus::IdentityHeld)
        out.status = FacturarStatus::IdentityHeld;
    // The header is there but still holds its old identity, so the pre-sale would look printable;
    // the record stops that. With the header missing there is no pending pre-sale left to protect.
    if (!out.rekey->headerChanged() && !out.rekey->headerMissing)
        recordPrinted(ctx, shown, attemptRecord(shown, setup, *letter, {}), point, attempt.number);
    return out;
}

}  // namespace korvex::invoicing::printing
