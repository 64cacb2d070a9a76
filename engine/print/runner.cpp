/*
 * Prints one fiscal document by turning a sale and a printer profile into a fixed sequence of
 * driver commands. The opening is worked out before the library is loaded; then the port is
 * opened, the caller's hook runs, and the body goes out as a chain of tested sends that stops at
 * the first refusal. The profile decides which commands, fields and optional steps take part, so
 * the sequence itself holds no printer model. Up to the close, a refusal means not printed; from
 * the close on, the result is either printed with a number or unknown, and later refusals are only
 * reported. Once the port is open, each return path closes it again.
 */
#include "engine/print/runner.h"

#include <cstdio>

#include "engine/print/buyer.h"
#include "engine/print/insurer_document.h"
#include "engine/print/status_report.h"
#include "fiscal/command_text.h"

namespace korvex::engine::print {

using namespace fiscal;

namespace {

using table::Decimal;

const Decimal kHundred = Decimal::fromInt(100);

// What the log says of the pre-sale the document came from; a document
// typed by hand (the manual invoice) has none.
std::string leftPending(const LoadedPresale& p, bool pending = true) {
    // A wdianro of 0 gives no text at all; 1234 gives ", pre-sale 1234 left pending", or just ",
    // pre-sale 1234" when the document did get printed.
    if (p.wdianro == 0)
        return "";
    return ", pre-sale " + std::to_string(p.wdianro) + (pending ? " left pending" : "");
}
// Divides a taxed price down to its net: 121.00 / 1.21 = 100.00.
const Decimal kVatFactor(121, 2);  // 1.21

// The values of one row as its item and bonus lines show them.
struct Row {
    // A reference into the sale's lines, so a Row must not outlive them; rows() builds one per
    // line and drops it at the end of the turn.
    const SaleLine& line;
    bool taxed;
    // Equals movpun, except for a taxed row under a net-price profile, where rowOf() divides the
    // VAT out to two decimals.
    Decimal price;  // unrounded unit price sent
    std::string legend;
};

// Serves a single run: it keeps references to all it is given, which must outlive it, and
// remembers the handle and the last command sent between steps.
class Document {
  public:
    Document(const Profile& profile, const Sale& sale, extlib::FiscalPrinter& printer, EngineUi& ui,
             shell::ErrorLog& log, const RunHooks& hooks)
        : pr_(profile),
          s_(sale),
          p_(sale.presale),
          fp_(printer),
          ui_(ui),
          log_(log),
          hooks_(hooks) {}

    PrintOutcome run(const std::string& opening) {
        int handle = fp_.open(s_.comn, 9600);
        fp_.trace(1);
        fp_.setLog(pr_.logPath);
        if (handle == kPortNotOpened) {
            extlib::PortFailure f = fp_.openFailure();
            // The driver may not name the port; the configured name then stands in, so the message
            // still tells the operator where to look.
            if (f.port.empty())
                f.port = s_.comn;
            std::string text = extlib::portNotOpenMessage(f);
            // Either the caller gets the text to tell and log, or it is told and logged here, so
            // one failure is not announced twice. The outcome carries it in both cases. finish()
            // is not called, since there is no handle to close.
            if (hooks_.portNotOpen) {
                *hooks_.portNotOpen = text;
            } else {
                ui_.tell(text);
                log_.log(pr_.name, kErrPrinter, text + leftPending(p_));
            }
            PrintOutcome o = PrintOutcome::of(PrintOutcome::State::NotPrinted);
            o.detail = text;
            return o;
        }
        handle_ = handle;
        // Nothing has been written yet, so a false from the hook needs only the port closed,
        // without a cancel.
        if (hooks_.beforeSending && !hooks_.beforeSending()) {
            finish();
            return PrintOutcome::of(PrintOutcome::State::NotPrinted);
        }
        // The sync and the header lines are written without testing the answer: a refusal here
        // does not stop the document. The tested part begins with the buyer data or, without it,
        // the opening.
        fp_.write(pr_.sync);
        if (pr_.blankHeaderLine5)
            fp_.write(Command("@PONEENCABEZADO")
                          .field("5")
                          .field(std::string(pr_.headerLine5Blanks, ' '))
                          .closed()
                          .text());
        for (int n : pr_.clearedHeaderLines)
            fp_.write(headerTrailer(n, kDelField));

        std::optional<std::string> buyer = pr_.customerData ? pr_.customerData(s_) : std::nullopt;
        // The order is the order on the wire, and || stops at the first false, so no later step
        // writes anything after a refusal. fail() then names the command held in lastCommand_.
        if ((buyer && !send(*buyer)) || !send(opening) || !clearTrailer() || !rows() || !totals() ||
            !insurerPayments() || !trailer()) {
            fail();
            return PrintOutcome::of(PrintOutcome::State::NotPrinted);
        }
        lastCommand_ = pr_.close;
        // A prefix "B00" with puntov "1" gives "B001". A profile whose prefix depends on the
        // pre-sale supplies pointPrefixFor, which wins over the fixed one.
        const std::string point =
            std::string(pr_.pointPrefixFor ? pr_.pointPrefixFor(p_) : pr_.pointPrefix) + s_.puntov;
        if (refused(fp_.write(pr_.close))) {
            // The status is read before the cancel is written, so that the words recorded are the
            // ones the close left behind, not the answer to the cancel.
            const StatusWords w = reportPrinterState(fp_, ui_);
            fp_.write(pr_.cancel);
            unknown("close refused (" + w.text() + ")");
            finish();
            return unknownOutcome(point, w);
        }
        // Read straight after the accepted close, before the drawers and copies send further
        // commands. The insurer document below needs this number too.
        std::string field = fp_.read(kDocumentNumberField);
        std::int64_t number = documentNumber(field);
        // No cancel goes out here, because the printer accepted the close and the document may
        // exist on paper. The text as read goes into the log, quoted, so that an empty answer can
        // be seen.
        if (number <= 0) {
            const StatusWords w = readStatusWords(fp_);
            unknown("close accepted without a number (\"" + field + "\", " + w.text() + ")");
            finish();
            return unknownOutcome(point, w);
        }
        // The document is printed whatever these steps give; a refusal is
        // said, since the insurer document is the paper the pharmacy is
        // paid with.
        for (int d : pr_.drawers)
            afterClose("@ABRECAJON" + std::to_string(d),
                       "LA APERTURA DEL CAJON " + std::to_string(d), point, number);
        if (pr_.insurerDocument && insurerDocumentDue(p_))
            afterClose(insurerDocumentCommand(p_, number), "EL DOCUMENTO DE LA OBRA SOCIAL", point,
                       number);
        // The number of copies is worked out from the pre-sale; a profile without a copies command
        // leaves the step out.
        if (!pr_.copiesCommand.empty())
            afterClose(Command(pr_.copiesCommand)
                           .field(std::to_string(pharmacyCopies(p_)))
                           .closed()
                           .text(),
                       "LAS COPIAS PARA LA FARMACIA", point, number);
        finish();
        PrintOutcome o = PrintOutcome::of(PrintOutcome::State::Printed);
        o.point = point;
        o.number = number;
        return o;
    }

  private:
    // The close was sent and not answered as printed: the point says the
    // letter sent, the words what the printer last answered, for the record
    // of documents of unknown state.
    static PrintOutcome unknownOutcome(const std::string& point, const StatusWords& w) {
        PrintOutcome o = PrintOutcome::of(PrintOutcome::State::Unknown);
        o.point = point;
        o.words = w;
        return o;
    }

    // Sends one command after the document is printed. A refusal is shown as a note and logged
    // with a voucher such as "B001-123", and nothing is returned, so it can't change the outcome.
    // The log names the pre-sale without calling it pending.
    void afterClose(const std::string& command, const std::string& what, const std::string& point,
                    std::int64_t number) {
        if (!refused(fp_.write(command)))
            return;
        std::string voucher = point + "-" + std::to_string(number);
        std::string text = "EL IMPRESOR RECHAZO " + what + " (" + commandName(command) +
                           ") DEL COMPROBANTE " + voucher + ": EL COMPROBANTE QUEDA IMPRESO";
        ui_.note(text);
        log_.log(pr_.name, kErrAfterClose,
                 text + " (" + statusWords() + leftPending(p_, false) + ")");
    }

    // The masks keep the low 16 bits, so a word that arrives sign-extended still prints as four
    // hex digits: 0xFFFF8001 shows as 8001. That bounds the text to 16 characters, well inside the
    // buffer.
    std::string statusWords() {
        char w[32];
        std::snprintf(w, sizeof w, "status %04X %04X", fp_.printerStatus() & 0xFFFF,
                      fp_.fiscalStatus() & 0xFFFF);
        return w;
    }

    // The command is remembered before it is written, so that after a false fail() can name the
    // one refused. A command that must stop the document has to go through here rather than
    // through write().
    bool send(const std::string& text) {
        lastCommand_ = text;
        return !refused(fp_.write(text));
    }

    static std::string headerTrailer(int number, std::string_view text) {
        return Command("@SetHeaderTrailer").field(std::to_string(number)).field(text).closed();
    }

    // Runs after the opening and before the rows. Unlike the header lines cleared in run(), a
    // refusal here fails the document.
    bool clearTrailer() {
        for (int n : pr_.clearedTrailerLines)
            if (!send(headerTrailer(n, kDelField)))
                return false;
        return true;
    }

    // Writes the profile's own closing lines after the payments and before the close. A profile
    // without a trailer function counts as success.
    bool trailer() {
        if (!pr_.trailer)
            return true;
        for (const NumberedLine& l : pr_.trailer(s_))
            if (!send(headerTrailer(l.number, l.text)))
                return false;
        return true;
    }

    // Needs both an insurer and one of the three forms; legendOf() tests the same letters, so a
    // change to the set belongs in both places.
    bool coveredForm() const {
        return hasInsurer(p_) && (p_.forma1 == "M" || p_.forma1 == "D" || p_.forma1 == "P");
    }

    // Each sale line goes out whole before the next: name text, row lines, item, at most one
    // bonus, subtotal. The first refusal leaves the remaining rows unsent.
    bool rows() {
        for (const SaleLine& l : s_.lines) {
            Row r = rowOf(l);
            if (!pr_.rowText.empty() &&
                !send(Command(pr_.rowText).field(cut(trimmed(l.nombre), 20))))
                return false;
            for (const RowLine& t : pr_.rowLines) {
                if (t.coveredFormOnly && !coveredForm())
                    continue;
                // Row lines and items pass an empty amount, so Tok::Amount only carries a value in
                // a bonus line.
                if (!send(line(pr_.rowLineCommand, t.fields, r, {})))
                    return false;
            }
            if (!send(line(pr_.itemCommand, pr_.itemFields, r, {})))
                return false;
            // A profile with this flag sends row bonuses only when the pre-sale's discount is of
            // kind "I"; without it the rules are tried for every pre-sale.
            if (!pr_.bonusesOnlyForItemDiscountKind || p_.idiatipdto == "I") {
                for (const BonusRule& b : pr_.bonuses) {
                    if (!applies(b.when, l))
                        continue;
                    // Without a bonus command of its own, the profile sends the bonus through the
                    // item command, with the bonus fields.
                    std::string_view command =
                        pr_.bonusCommand.empty() ? pr_.itemCommand : pr_.bonusCommand;
                    if (!send(line(command, pr_.bonusFields, r, bonusAmount(b.amount, r))))
                        return false;
                    break;  // the two conditions exclude each other
                }
            }
            if (!pr_.rowSubtotal.empty() && !send(std::string(pr_.rowSubtotal)))
                return false;
        }
        return true;
    }

    // Sends the subtotal, then the discount and the surcharge over the whole document. A profile
    // without a pay command ends after the subtotal, so neither adjustment is sent.
    bool totals() {
        if (!pr_.subtotal.empty() && !send(std::string(pr_.subtotal)))
            return false;
        if (pr_.payCommand.empty())
            return true;
        bool discount = false;
        switch (pr_.discountWhen) {
            case DiscountWhen::NonZero:
                discount = !p_.descuento.isZero();
                break;
            case DiscountWhen::KindG:
                discount = p_.idiatipdto == "G";
                break;
            // The document discount is left out once the rows carry pharmacy percents of their
            // own: with rows at 0 and 0 the sum is zero and it goes out, with 0 and 10 it does
            // not.
            case DiscountWhen::NonZeroNoLinePercents: {
                Decimal percents;
                for (const SaleLine& l : s_.lines)
                    percents += l.movdrfcia;
                discount = !p_.descuento.isZero() && percents.isZero();
                break;
            }
        }
        if (discount && !send(Command(pr_.payCommand)
                                  .field(pr_.discountText)
                                  .field(growingFormat(p_.descuento, pr_.discountWidth, 2))
                                  .field("D")))
            return false;
        // Tested on its own, so a surcharge goes out whether or not a discount did. The last field
        // tells the two apart: "D" for the discount, "R" for the surcharge.
        if (!p_.recargo.isZero() &&
            !send(Command(pr_.payCommand)
                      .field("Rgo Farmacia")
                      .field(growingFormat(p_.recargo, pr_.surchargeWidth, 2))
                      .field("R")))
            return false;
        return true;
    }

    // Payments use the same command as discounts and surcharges and differ by the final "T".
    bool pay(const std::string& text, const Decimal& amount) {
        return send(
            Command(pr_.payCommand).field(text).field(growingFormat(amount, 8, 2)).field("T"));
    }

    // Sends the shares paid by others as payment lines, after the totals and before the trailer. A
    // pre-sale with kWco counts as having no insurer here, as it does in legendOf().
    bool insurerPayments() {
        bool insurer = hasInsurer(p_) && p_.cdmu != kWco;
        Decimal co = coinsurerShare(p_);
        switch (pr_.insurerPayments) {
            case InsurerPayments::None:
                return true;
            // The coinsurer's share appears only in the text, while the amount sent is zero, so it
            // does not count as a payment. Its test stands outside the insurer's, so the line goes
            // out without an insurer too.
            case InsurerPayments::ShareAffiliateCoinsurerAtZero:
                if (insurer) {
                    if (!pay("T.O Social:" + fittingFormat(p_.wvmtos, 6, 2), p_.wvmtos))
                        return false;
                    if (!p_.wvmafi.isZero() &&
                        !pay("T.Afiliado:" + fittingFormat(p_.wvmafi, 8, 2), p_.wvmafi))
                        return false;
                }
                if (hasCoinsurer(p_) && !pay("Coseguro  :" + fittingFormat(co, 6, 2), Decimal()))
                    return false;
                return true;
            // Here the coinsurer's share is a real payment, so it is taken off the affiliate's to
            // avoid counting it twice: wvmafi 50 with a coinsurer share of 20 pays 20 and 30.
            // Without an insurer nothing is sent, and the affiliate's line goes out even at zero.
            case InsurerPayments::ShareCoinsurerNetAffiliate: {
                if (!insurer)
                    return true;
                if (!pay("T.O Social:" + fittingFormat(p_.wvmtos, 6, 2), p_.wvmtos))
                    return false;
                if (hasCoinsurer(p_) && !pay("T.Coseguro:" + fittingFormat(co, 6, 2), co))
                    return false;
                Decimal affiliate = p_.wvmafi - co;
                return pay("T.Afiliado:" + fittingFormat(affiliate, 8, 2), affiliate);
            }
        }
        return true;
    }

    // A row is taxed when its moviva is not zero. Only then does a net-price profile divide the
    // price: 121.00 becomes 100.00, while an untaxed 121.00 stays.
    Row rowOf(const SaleLine& l) {
        Row r{l, !l.moviva.isZero(), l.movpun, {}};
        if (pr_.netPrice && r.taxed)
            r.price = Decimal::divide(l.movpun, kVatFactor, 2);
        r.legend = legendOf(l);
        return r;
    }

    // Gives the delete field when no coverage is to be shown, twenty blanks when there is an
    // insurer but another form, and otherwise the percent with its amount. With movpun 200 and
    // movequ 40 the amount is 200 * 40 / 100 = 80, unless the profile shows the line's own
    // discount. The result never passes 20 characters.
    std::string legendOf(const SaleLine& l) const {
        if (pr_.legend == Legend::Del || !hasInsurer(p_) || p_.cdmu == kWco)
            return kDelField;
        if (p_.forma1 != "M" && p_.forma1 != "D" && p_.forma1 != "P")
            return std::string(20, ' ');
        Decimal amount = pr_.legend == Legend::LineDiscount
                             ? l.movdto
                             : Decimal::divide(l.movpun * l.movequ, kHundred, 2);
        return cut(
            trimmed(" O.S. " + fittingFormat(l.movequ, 6, 2) + "%" + fittingFormat(amount, 7, 2)),
            20);
    }

    // Decides whether a bonus rule holds for this row. kWco looks at the pre-sale alone, so it
    // holds for every row; the other two also need a value on the line or look only at the line.
    bool applies(BonusWhen when, const SaleLine& l) const {
        switch (when) {
            case BonusWhen::NoInsurerWithDiscount:
                return !hasInsurer(p_) && !l.movdto.isZero();
            case BonusWhen::Wco:
                return p_.cdmu == kWco;
            case BonusWhen::PharmacyDiscount:
                return !l.movdrfcia.isZero();
        }
        return false;
    }

    std::string bonusAmount(BonusAmount a, const Row& r) const {
        switch (a) {
            // Dividing movpun * movequ once avoids rounding twice. For movpun 100 and movequ 50,
            // taxed, 5000 / 121 gives 41.322, while half of the rounded net price 82.64 would give
            // 41.320.
            case BonusAmount::NetPriceTimesCoverage:
                // Exact from the unrounded price: movpun * movequ / 121 when taxed.
                return trimmed(growingFormat(
                    r.taxed && pr_.netPrice
                        ? Decimal::divide(r.line.movpun * r.line.movequ, Decimal::fromInt(121), 3)
                        : Decimal::divide(r.line.movpun * r.line.movequ, kHundred, 3),
                    9, 3));
            case BonusAmount::PriceTimesCoverage:
                return trimmed(growingFormat(
                    Decimal::divide(r.line.movpun * r.line.movequ, kHundred, 2), 9, 2));
            case BonusAmount::LineDiscount:
                return trimmed(growingFormat(r.line.movdto, 9, 2));
        }
        return {};
    }

    // Builds a command from the profile's field list. Each token adds one field, in list order, so
    // the list fixes the positions the printer sees; a new token needs a case here or its field
    // would be missing and the later ones would shift.
    std::string line(std::string_view command, const std::vector<Field>& fields, const Row& r,
                     const std::string& amount) const {
        Command c(command);
        const SaleLine& l = r.line;
        for (const Field& f : fields) {
            switch (f.tok) {
                case Tok::Lit:
                    c.field(f.lit);
                    break;
                case Tok::PresentaTrim20:
                    c.field(cut(trimmed(l.presenta), 20));
                    break;
                case Tok::Presenta20:
                    // Cut without trimming, so leading blanks take up part of the 20 characters,
                    // unlike in the trimmed tokens.
                    c.field(cut(l.presenta, 20));
                    break;
                case Tok::NombreTrim20:
                    c.field(cut(trimmed(l.nombre), 20));
                    break;
                case Tok::Quantity:
                    c.field(
                        trimmed(growingFormat(l.movcant, pr_.quantityWidth, pr_.quantityDecimals)));
                    break;
                case Tok::Price:
                    c.field(trimmed(growingFormat(r.price, 9, 2)));
                    break;
                case Tok::Rate:
                    c.field(r.taxed ? pr_.rateTaxed : pr_.rateUntaxed);
                    break;
                case Tok::Legend:
                    c.field(r.legend);
                    break;
                case Tok::Amount:
                    c.field(amount);
                    break;
                case Tok::PercentMark:
                    c.field(growingFormat(l.movdrfcia, 9, 2) + "%");
                    break;
                case Tok::PresentaTrim15:
                    c.field(cut(trimmed(l.presenta), 15));
                    break;
                case Tok::PresentaTrim25:
                    c.field(cut(trimmed(l.presenta), 25));
                    break;
                case Tok::Nombre25:
                    // Padded as well as cut, so a short name still fills 25 characters.
                    c.field(padCut(l.nombre, 25));
                    break;
                case Tok::Coverage:
                    c.field(cut(trimmed(fittingFormat(l.movpun, 9, 2) + "  O.S." +
                                        fittingFormat(l.movequ, 6, 2) + "% " +
                                        fittingFormat(lineInsurerShare(l), 9, 2)),
                                30));
                    break;
            }
        }
        // The same switch covers row lines, items and bonuses, since all three are built here.
        if (pr_.closedFields)
            c.closed();
        return c.text();
    }

    // The failure path: status report, the cancel and nothing else.
    void fail() {
        // The status is read, and shown to the operator, before the cancel can replace it. Only
        // the name of the refused command is logged, not its fields, which may hold the buyer's
        // data.
        std::string what = "refused " + commandName(lastCommand_) + " (" +
                           reportPrinterState(fp_, ui_).text() + ")";
        fp_.write(pr_.cancel);
        ui_.tell(pr_.notPrinted);
        log_.log(pr_.name, kErrPrinter,
                 std::string(pr_.notPrinted) + ": " + what + leftPending(p_));
        finish();
    }

    // Only tells and logs; the cancel, where one is due, and finish() are left to run(), because
    // the two unknown cases differ in that.
    void unknown(const std::string& why) {
        ui_.tell(kStateUnknown);
        log_.log(pr_.name, kErrPrinter, std::string(kStateUnknown) + ": " + why + leftPending(p_));
    }

    // Called once on each return after the port has opened. The two kinds of profile also differ
    // in order: closing without a handle comes before the trace is turned off, closing by handle
    // comes after.
    void finish() {
        if (pr_.closeWithoutHandle) {
            fp_.close(std::nullopt);
            fp_.trace(0);
            return;
        }
        fp_.trace(0);
        fp_.close(handle_);
    }

    static std::string commandName(const std::string& text) {
        // Keeps what stands before the first '|'. A command without fields has none, and find()
        // then gives npos, so the whole text is returned.
        return text.substr(0, text.find('|'));
    }

    const Profile& pr_;
    const Sale& s_;
    const LoadedPresale& p_;
    extlib::FiscalPrinter& fp_;
    EngineUi& ui_;
    shell::ErrorLog& log_;
    const RunHooks& hooks_;
    // Stays -1 until the port has opened; run() sets it before any path that reaches finish().
    int handle_ = -1;
    std::string lastCommand_;
};

// Releases the library on every way out.
struct Released {
    extlib::FiscalPrinter& p;
    ~Released() { p.release(); }
};

}  // namespace

PrintOutcome runDocument(const Profile& profile, const Sale& sale,
                         const extlib::PrinterLoader& loader, EngineUi& ui, shell::ErrorLog& log,
                         const RunHooks& hooks) {
    // Worked out before the library is loaded, so a buyer this printer has no opening for is
    // refused without touching the port.
    std::optional<std::string> opening = profile.opening(sale);
    if (!opening) {
        // Refused for good: the trigger goes, or every tick would refuse it again.
        if (hooks.beforeSending && !hooks.beforeSending())
            return PrintOutcome::of(PrintOutcome::State::NotPrinted);
        // The message names the buyer's class as the profile words it, or else the plain category
        // number.
        std::string category = profile.buyerClass ? profile.buyerClass(sale.presale)
                                                  : std::to_string(buyerCategory(sale.presale));
        std::string text = std::string(profile.notPrinted) + ": la categoria de IVA " + category +
                           " del cliente no tiene apertura en este impresor";
        ui.tell(text);
        log.log(profile.name, kErrPrinter, text + leftPending(sale.presale));
        return PrintOutcome::of(PrintOutcome::State::NotPrinted);
    }
    // A load failure throws from here before the hook has run, so the caller's trigger is still in
    // place.
    std::unique_ptr<extlib::FiscalPrinter> printer = loader(profile.library);
    // Declared after the printer, so it is destroyed first and release() runs while the printer
    // object still exists, also when run() throws.
    Released released{*printer};
    return Document(profile, sale, *printer, ui, log, hooks).run(*opening);
}

}  // namespace korvex::engine::print
