/*
 * Turns seven bucket amounts into a printer session and then into one DIARIO row. checkRegister
 * tests the figures, registerCommands lays out the whole command list, and printRegister sends
 * that list and reports in a PrintOutcome whether a numbered document came out. recordRegister
 * books the same entry with that outcome's number. The caller keeps this order, since neither
 * printRegister nor recordRegister runs the check itself. kBuckets ties the steps together: one
 * index selects the amount, the printed item, its rate and its DIARIO column.
 */
#include "invoicing/core/printing/registradora.h"

#include "fiscal/command_text.h"
#include "invoicing/core/printing/service_command.h"
#include "invoicing/core/printing/status_report.h"
#include "platform/table/errors.h"

namespace korvex::invoicing::printing {

// The row order is a contract: the index is also the position in RegisterEntry::amounts and the
// box number in a RegisterRefusal. The taxed flag has to agree with the rate, because the rate
// goes to the printer while the flag decides the VAT split that is booked.
const std::array<Bucket, kBucketCount> kBuckets = {{
    {"CONTADO MEDICAMENTO", "CONTADO MEDICAMENTO", ".0000", "DIACAJ01", false},
    {"CONTADO PERFUMERIA", "CONTADO PERFUMERIA", ".2100", "DIACAJ02", true},
    {"CTA.CTE. MEDICAMENTOS", "CTA.CTE.MEDICAMENTO", ".0000", "DIACAJ03", false},
    {"CTA.CTE. PERFUMERIA", "CTA.CTE. PERFUMERIA", ".2100", "DIACAJ04", true},
    {"O.SOCIALES", "OBRA SOCIAL", ".0000", "DIACAJ05", false},
    {"TARJETA MEDICAMENTOS", "TARJETA MEDICAMENTO", ".0000", "DIACAJ06", false},
    {"TARJETA PERFUMERIA", "TARJETA PERFUMERIA", ".2100", "DIACAJ07", true},
}};

namespace {

using Role = PlannedCommand::Role;

const Decimal kZero(0, 2);
// DIARIO's amounts are N 8,2.
const Decimal kMaxBooked(9999999, 2);
// The minus sign takes one of the eight characters, so the lower limit has one digit less:
// "-9999.99" against "99999.99".
const Decimal kMinBooked(-999999, 2);
const char* const kTraceLog = "debug.log";

// Fields are appended in the order given, so a value's place in the braces is its place in the
// printer command.
std::string command(std::string_view name, const std::vector<std::string>& fields) {
    fiscal::Command c(name);
    for (const std::string& f : fields)
        c.field(f);
    return c.text();
}

// Tests the figure as it will be booked, negated for a credit note. 10000.00 fits on a ticket, but
// on a credit note it becomes -10000.00, below -9999.99, and does not fit.
bool fits(const Decimal& v, bool credit) {
    const Decimal booked = credit ? -v : v;
    return !(booked > kMaxBooked) && !(booked < kMinBooked);
}

}  // namespace

Decimal bucketSum(const RegisterEntry& e) {
    Decimal sum = kZero;
    for (const Decimal& a : e.amounts)
        sum = sum + a;
    return sum.rescaled(2);
}

// Splits the VAT-included amounts by the taxed flag of kBuckets; the untaxed ones go whole into
// exempt.
VatSplit calculoiva(const std::array<Decimal, kBucketCount>& amounts) {
    Decimal gross = kZero, exempt = kZero;
    for (std::size_t i = 0; i < kBucketCount; ++i) {
        if (kBuckets[i].taxed)
            gross = gross + amounts[i];
        else
            exempt = exempt + amounts[i];
    }
    VatSplit s;
    s.exempt = exempt.rescaled(2);
    // Decimal(121, 2) is 1.21. Only the net is divided and rounded; the VAT is what remains, so
    // net plus VAT gives back the gross to the cent. A gross of 100.00 gives net 82.64 and VAT
    // 17.36.
    s.net = Decimal::divide(gross, Decimal(121, 2), 2);
    s.vat = (gross - s.net).rescaled(2);
    return s;
}

// Returns at the first failure, so the order decides which message the operator sees and which box
// is named.
std::optional<RegisterRefusal> checkRegister(const RegisterEntry& e) {
    // Comes before the total test, so that a negative bucket is named even when it also pulls the
    // total to zero or below, which would otherwise end in the empty message.
    for (std::size_t i = 0; i < kBucketCount; ++i)
        if (e.amounts[i].isNegative())
            return RegisterRefusal{
                static_cast<int>(i),
                std::string("El importe de ") + kBuckets[i].label + " no puede ser negativo"};
    if (!(e.total > kZero))
        return RegisterRefusal{0, ""};
    // The total is a box of its own and may be above zero while the buckets are all zero. Such an
    // entry would open a document without items.
    bool any = false;
    for (const Decimal& a : e.amounts)
        any = any || a > kZero;
    if (!any)
        return RegisterRefusal{0, "Tiene que ingresar por lo menos un importe"};
    const bool credit = e.mode == RegisterMode::CreditNote;
    const char* limit = credit ? "no puede pasar de 9,999.99 en una nota de credito"
                               : "no puede pasar de 99,999.99";
    for (std::size_t i = 0; i < kBucketCount; ++i) {
        if (!fits(e.amounts[i], credit))
            return RegisterRefusal{static_cast<int>(i),
                                   std::string("El importe de ") + kBuckets[i].label + " " + limit};
        // The item's nine characters: 999999.99 at most.
        try {
            // registerCommands formats the amounts with this same call, so an amount that cannot
            // be formatted is refused here, before a printer is loaded, and not by an exception
            // while the commands are being built.
            fiscal::amountFormat(e.amounts[i]);
        } catch (const table::TableError&) {
            return RegisterRefusal{
                static_cast<int>(i),
                std::string("El importe de ") + kBuckets[i].label + " no entra en el comprobante"};
        }
    }
    const VatSplit s = calculoiva(e.amounts);
    const Decimal sum = bucketSum(e);
    // Buckets that fit one by one can still add up to too much: 50000.00 and 60000.00 each pass on
    // a ticket, but their sum of 110000.00 is refused against the total box.
    for (const Decimal* v : {&sum, &s.exempt, &s.net, &s.vat})
        if (!fits(*v, credit))
            return RegisterRefusal{kTotalBox, std::string("El TOTAL ") + limit};
    return std::nullopt;
}

// With the point digit "3" a ticket gets "B003" and a credit note "0003". The printed reference,
// the outcome and the DIARIO row take the point from here, so they agree.
std::string registerPoint(RegisterMode mode, const std::string& puntov) {
    return (mode == RegisterMode::Ticket ? "B00" : "000") + puntov;
}

// Builds the full list without touching the printer. The role given to each command decides how
// printRegister treats its result, and the Close command must stay last because the document
// number is read right after it.
std::vector<PlannedCommand> registerCommands(const RegisterEntry& e, const RegisterSetup& setup) {
    using fiscal::kDel;
    const std::string del(kDel);
    std::vector<PlannedCommand> out;
    if (e.mode == RegisterMode::Ticket) {
        out.push_back({Role::Sync, "@SINCRO"});
        out.push_back({Role::Checked, "@TIQUEABRE|C"});
        // Buckets at zero print no item; checkRegister has made sure that at least one is above
        // zero.
        for (std::size_t i = 0; i < kBucketCount; ++i)
            if (e.amounts[i] > kZero)
                out.push_back(
                    {Role::Checked,
                     command("@TIQUEITEM", {fiscal::cut(kBuckets[i].item, 20), "1.000",
                                            fiscal::amountFormat(e.amounts[i]), kBuckets[i].rate,
                                            "M", "1", "00000000", "0"})});
        out.push_back({Role::Close, "@TIQUECIERRA|T"});
        return out;
    }
    const std::string point = registerPoint(e.mode, setup.puntov);
    // The ticket number is typed text, so it goes through fiscal::fieldText before it is embedded
    // in the command.
    const std::string ticket = fiscal::fieldText(e.ticketNumber);
    out.push_back({Role::Sync, "@PONEENCABEZADO|5|" + std::string(20, ' ') + "|"});
    out.push_back({Role::Checked, command("@FACTABRE", {"M", "C", "B", "1", "P", "12", "I", "F",
                                                        "CONSUMIDOR FINAL", del, "DNI", "00000000",
                                                        "N", "CONSUMIDOR FINAL", del,
                                                        "Corresp.Fact." + point + "-" + ticket,
                                                        point + "- " + ticket, del, "C"})});
    for (std::size_t i = 0; i < kBucketCount; ++i)
        if (e.amounts[i] > kZero)
            out.push_back(
                {Role::Checked,
                 command("@FACTITEM", {kBuckets[i].item, "1.000",
                                       fiscal::amountFormat(e.amounts[i]), kBuckets[i].rate, "M",
                                       "0001", "00000000", del, del, del, "0000", ".00"})});
    out.push_back({Role::Close, "@FACTCIERRA|M|B|FINAL"});
    return out;
}

// Sends the planned commands in order and stops at the first one that fails. The state becomes
// NotPrinted when the port stays shut or a command before the close is refused, Printed when the
// close yields a number, and otherwise stays Unknown.
PrintOutcome printRegister(const RegisterEntry& e, const RegisterSetup& setup,
                           const extlib::PrinterLoader& loader, Operator& op) {
    using State = PrintOutcome::State;
    const bool ticket = e.mode == RegisterMode::Ticket;
    const std::vector<PlannedCommand> plan = registerCommands(e, setup);
    PrintOutcome r;
    std::unique_ptr<extlib::FiscalPrinter> printer = loader(kEpsonLibrary);
    const std::string port = fiscal::trimmed(setup.port);
    const int handle = printer->open(port, kPrinterSpeed);
    printer->trace(1);
    printer->setLog(kTraceLog);
    // There is no open port here, so the driver is released without a close.
    if (handle == fiscal::kPortNotOpened) {
        // Nothing was sent: not printed.
        r.state = State::NotPrinted;
        r.detail = "port \"" + port + "\" did not open; nothing was sent";
        extlib::PortFailure f = printer->openFailure();
        if (f.port.empty())
            f.port = port;
        printer->release();
        op.tell(Notice{kMensajeDelSistema, extlib::portNotOpenMessage(f), Tone::Warning});
        return r;
    }
    for (const PlannedCommand& c : plan) {
        const int result = printer->write(c.text);
        if (c.role == Role::Sync || c.role == Role::Drawer)
            continue;
        if (c.role == Role::Checked) {
            if (!fiscal::refused(result))
                continue;
            // The status report comes before the cancel, so it shows the printer's state as the
            // refusal left it and not as the cancel leaves it.
            reportarerror(*printer, op);
            printer->write(ticket ? "@TIQUECANCELA" : "@FACTCANCELA");
            op.tell(Notice{kMensajeDelSistema, ticket ? kTicketNoGenerado : kNotaCreditoNoGenerada,
                           Tone::Plain});
            r.state = State::NotPrinted;
            r.detail = "refused (" + std::to_string(result) + "): " + c.text;
            break;
        }
        // A failed close is not cancelled: the items have already passed and the document may
        // exist on paper. The state is left Unknown, with the status words kept for the caller.
        if (result != fiscal::kAccepted) {
            r.words = reportarerror(*printer, op);
            r.detail = "close refused (" + std::to_string(result) +
                       ") after the document's commands passed: " + c.text;
            break;
        }
        // The number has to be read while the port is still open, directly after the accepted
        // close.
        const std::string field = printer->read(fiscal::kDocumentNumberField);
        r.number = fiscal::documentNumber(field);
        if (r.number > 0) {
            r.state = State::Printed;
            r.point = registerPoint(e.mode, setup.puntov);
        } else {
            r.words = fiscal::readStatusWords(*printer);
            r.detail = "close accepted without a number above 0 (field 3 \"" + field + "\")";
        }
    }
    printer->trace(0);
    printer->close(handle);
    printer->release();
    // Told only after the port is closed and the driver released, so neither is held while the
    // operator reads the message.
    if (r.state == State::Unknown)
        op.tell(Notice{kMensajeDelSistema, kStateUnknown, Tone::Warning});
    return r;
}

// Takes o.number as it stands without looking at o.state, so it must be called only for a Printed
// outcome. The VAT split is worked out again from the entry and matches the one checkRegister
// tested.
bool recordRegister(const RegisterEntry& e, const RegisterSetup& setup, const PrintOutcome& o,
                    const accounts::Shift& shift, const RegisterClock& clock, table::Table& diario,
                    const table::LockWait& wait) {
    const bool credit = e.mode == RegisterMode::CreditNote;
    // Applied to the split and the bucket columns alike, so they keep adding up to the same total.
    // A credit note of 121.00 in CONTADO PERFUMERIA books DIACAJ02 -121.00, DIATGRA -100.00 and
    // DIATIVA1 -21.00.
    auto sign = [&](const Decimal& v) { return (credit ? -v : v).rescaled(2); };
    const VatSplit s = calculoiva(e.amounts);
    table::Record h = diario.blankRecord();
    h.setDate("DIAFEC", clock.date);
    h.setString("DIAHORA", clock.time);
    h.setString("DIATIP", "04");
    h.setString("DIAPTEM", registerPoint(e.mode, setup.puntov));
    h.setInt("DIANRO", o.number);
    accounts::stampHeader(h, shift);
    h.setDecimal("DIATEXE", sign(s.exempt));
    h.setDecimal("DIATGRA", sign(s.net));
    h.setDecimal("DIATIVA1", sign(s.vat));
    for (const char* f : {"DIATIVA2", "DIATDTO", "DIAREC"})
        h.setDecimal(f, kZero);
    for (std::size_t i = 0; i < kBucketCount; ++i)
        h.setDecimal(kBuckets[i].column, sign(e.amounts[i]));
    h.setString("DIANOM", "CONSUMIDOR FINAL");
    h.setString("DIACUI", "00000000000");
    h.setString("DIAFAC", "T");
    h.setString("DIATIVA", "4");
    h.setString("DIATIPDTO", "I");
    diario.setLockWait(wait);
    try {
        diario.append(h);
    } catch (const table::TableError& error) {
        // Only a lock that could not be had becomes false, which lets the caller try again without
        // printing again; other table errors go on unchanged.
        if (error.code() == table::ErrorCode::Locked)
            return false;
        throw;
    }
    return true;
}

}  // namespace korvex::invoicing::printing
