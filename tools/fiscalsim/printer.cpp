/*
 * Runs the host's frames against one printer's state and reports each as an Outcome: error bits,
 * answer fields and a line count. execute() hands a frame to epson() or hasar(), which check it
 * against the open document and call shared operations such as open(), item() and close(). A
 * document lives in doc_ from open() until close() or cancel() moves it to last_. close() also
 * adds it to day_, which a Z closing copies into memory_ and resets. Journal lines leave through
 * the opt_.journal callback; counters, header lines, day and memory go to the state file.
 */
#include "tools/fiscalsim/printer.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace korvex::fiscalsim {

namespace {

constexpr char kDel = 0x7F;

// A field as the printer reads it: a lone DEL is the host's way of saying "empty".
std::string field(const Frame& f, std::size_t i) {
    // i counts from 1. A field that was not sent reads as empty, so handlers cannot tell it from
    // one sent empty.
    if (i == 0 || i > f.fields.size())
        return "";
    const std::string& v = f.fields[i - 1];
    return v == std::string(1, kDel) ? "" : v;
}

// First byte of field i, counted from 1, or 0 when the field is absent or empty; 0 matches none of
// the letters the handlers look for. A lone DEL is not taken as empty here: it comes back as 0x7F.
char byteField(const Frame& f, std::size_t i) {
    if (i == 0 || i > f.fields.size() || f.fields[i - 1].empty())
        return 0;
    return f.fields[i - 1][0];
}

// Handlers return this before they change anything, so a refused command leaves the document, the
// counters and the day as they were.
Outcome refuse(std::uint16_t fiscal) {
    Outcome o;
    o.fiscalBits = fiscal;
    return o;
}

// The width comes from the argument: 42 at width 8 gives "00000042". A number longer than the
// width is not cut.
std::string padNumber(long n, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*ld", width, n);
    return buf;
}

// Callers rely on this check before they compare dates as text or pass the parts to std::stoi.
bool sixDigits(const std::string& s) {
    if (s.size() != 6)
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The Epson VAT field is a fraction with four implied decimals (2100 = 0.21);
// inside, rates are kept as percents like the Hasar field.
std::optional<Micro> epsonRate(const std::string& s) {
    // "2100" reads as 0.21, or 210000 millionths; times 100 that is 21000000, which is 21 percent
    // in the same unit. item() counts on this scale, where 100000000 is 100 percent.
    auto r = parseImplied(s, 4);
    if (!r)
        return r;
    return *r * 100;
}

}  // namespace

Printer::Printer(Family family, PrinterOptions options)
    : family_(family), opt_(std::move(options)) {
    // Needs opt_ in place, since the path of the state file comes from it.
    loadState();
}

std::time_t Printer::now() const {
    // A clock given in the options replaces the system clock; offset_, set by setDateTime(), is
    // added to either.
    std::time_t base = opt_.clock ? opt_.clock() : std::time(nullptr);
    return base + offset_;
}

std::string Printer::stamp(const char* fmt) const {
    std::time_t t = now();
    std::tm tm{};
    localtime_r(&t, &tm);
    // fmt must give at most 31 characters, because strftime() leaves the buffer undefined when the
    // result does not fit.
    char buf[32];
    std::strftime(buf, sizeof buf, fmt, &tm);
    return buf;
}

std::uint16_t Printer::printerWord(std::uint16_t extra) const {
    // extra carries the caller's condition bits. The summary bit has to come after they are merged
    // in, as it is worked out from the finished word.
    std::uint16_t w = bits::kBufferEmpty | extra;
    // The printer's summary bit: any of bits 0-6, or no paper at all.
    if (w & (0x007F | bits::kNoPaper))
        w |= bits::kPrinterOr;
    return w;
}

std::uint16_t Printer::fiscalWord(std::uint16_t extra) const {
    // The word shows doc_ as it is at this moment, so it must be asked for after execute() if the
    // answer is to show a document just opened or closed.
    std::uint16_t w = bits::kCertified | bits::kFiscalized | extra;
    if (doc_) {
        w |= bits::kDocOpen;
        if (doc_->fiscal)
            w |= bits::kFiscalDocOpen;
        if (doc_->slip)
            w |= bits::kSlipOpen;
    }
    // Any of bits 0 to 8 sets the summary bit, whether it came in through extra or was set above.
    if (w & 0x01FF)
        w |= bits::kFiscalOr;
    return w;
}

long Printer::lastNumber(const std::string& counter) const {
    // A counter that was never used has no entry and reads as 0; find() avoids creating one, which
    // operator[] would do.
    auto it = counters_.find(counter);
    return it == counters_.end() ? 0 : it->second;
}

// Sets the last number used, so a preset of 41 makes the next document number 42. The accepted
// names are the listed ones, in the kind_letter form that open() builds; another name changes
// nothing and returns false.
bool Printer::presetCounter(const std::string& counter, long last) {
    static const char* const kCounters[] = {"ticket",        "invoice_A",     "invoice_B",
                                            "invoice_C",     "credit_note_A", "credit_note_B",
                                            "credit_note_C", "non_fiscal",    "dnfh"};
    for (const char* c : kCounters) {
        if (counter == c) {
            counters_[counter] = last;
            saveState();
            return true;
        }
    }
    return false;
}

// The conditions come from the caller. A printer condition ends the command here with an empty
// Outcome, so no fiscal error bit is raised and doc_ is untouched; 0x2A is let through. The fiscal
// conditions are passed on, since they bar some documents and closings but not other commands.
Outcome Printer::execute(const Frame& f, std::uint16_t condPrinter, std::uint16_t condFiscal) {
    // Without paper, off line or in error the printer can still tell its state,
    // but it prints nothing.
    if ((condPrinter & (bits::kPrinterError | bits::kOffline | bits::kNoPaper)) &&
        f.command != 0x2A)
        return Outcome{};
    return family_ == Family::Epson ? epson(f, condFiscal) : hasar(f, condFiscal);
}

// False when nothing is open, so a handler that has passed this test may use doc_ without checking
// it again.
bool Printer::inKinds(std::initializer_list<const char*> kinds) const {
    if (!doc_)
        return false;
    for (const char* k : kinds)
        if (doc_->kind == k)
            return true;
    return false;
}

Outcome Printer::epson(const Frame& f, std::uint16_t condFiscal) {
    // Ticket commands and invoice commands come in pairs (0x42 and 0x62, 0x43 and 0x63, 0x44 and
    // 0x64) that share a body and differ in the document they need, so both answers are worked out
    // once before the switch.
    const bool ticket = inKinds({"ticket"});
    const bool invoice = inKinds({"invoice", "credit_note"});
    switch (f.command) {
        case 0x2A: {
            char sub = byteField(f, 1);
            if (sub == 'D')
                return statusD();
            // These succeed without answer fields of their own; 'D' alone reports the open
            // document. A missing letter is 0 and is refused below.
            if (sub == 'N' || sub == 'P' || sub == 'C' || sub == 'A')
                return Outcome{};
            return refuse(bits::kInvalidField);
        }
        case 0x39: {
            char k = byteField(f, 1);
            if (k != 'X' && k != 'Z')
                return refuse(bits::kInvalidField);
            return dailyClose(k, condFiscal);
        }
        case 0x3A:
            return auditByDate(field(f, 1), field(f, 2), byteField(f, 3));
        case 0x3B:
            return auditByNumber(parseInt(field(f, 1)), parseInt(field(f, 2)), byteField(f, 3));
        case 0x40:
            return open("ticket", "", false, false, condFiscal);
        case 0x41:
            if (!ticket)
                return refuse(bits::kInvalidState);
            return text(field(f, 1));
        case 0x42:
        case 0x62: {
            // This test also guards the use of doc_->net further down, since either flag implies
            // an open document.
            if (f.command == 0x42 ? !ticket : !invoice)
                return refuse(bits::kInvalidState);
            std::vector<std::string> extra;
            // Read for 0x62 only. Empty texts are dropped, because item() counts one line for each
            // text it is given.
            if (f.command == 0x62)
                for (std::size_t i : {8, 9, 10})
                    if (!field(f, i).empty())
                        extra.push_back(field(f, i));
            // Quantity has three implied decimals and price two: "1500" and "1000" mean 1.5 units
            // at 10.00. doc_->net was fixed at opening and says whether VAT is still to be added.
            return item(field(f, 1), extra, parseImplied(field(f, 2), 3),
                        parseImplied(field(f, 3), 2), epsonRate(field(f, 4)), byteField(f, 5),
                        doc_->net);
        }
        case 0x43:
        case 0x63:
            if (f.command == 0x43 ? !ticket : !invoice)
                return refuse(bits::kInvalidState);
            return subtotal(byteField(f, 1) == 'P');
        case 0x44:
        case 0x64: {
            if (f.command == 0x44 ? !ticket : !invoice)
                return refuse(bits::kInvalidState);
            char kind = byteField(f, 3);
            // May be unset. That is no error for 'C', which needs no amount; adjust() and pay()
            // refuse it for the other letters.
            auto amount = parseImplied(field(f, 2), 2);
            switch (kind) {
                case 'C':
                    return cancel();
                case 'D':
                case 'R':
                    return adjust(field(f, 1), amount, kind == 'D');
                case 'T':
                case 't':
                    return pay(field(f, 1), amount, kind);
                default:
                    return refuse(bits::kInvalidField);
            }
        }
        case 0x45:
            if (!ticket)
                return refuse(bits::kInvalidState);
            return close();
        case 0x48:
            return open("non_fiscal", "", false, false, condFiscal);
        case 0x49:
            if (!inKinds({"non_fiscal"}))
                return refuse(bits::kInvalidState);
            return text(field(f, 1));
        case 0x4A:
            if (!inKinds({"non_fiscal"}))
                return refuse(bits::kInvalidState);
            return close();
        case 0x4F: {
            // This command is a whole document in itself: it is numbered, counted and journalled
            // here without passing through doc_ or last_, so cancel() and reprint() do not see it.
            if (doc_)
                return refuse(bits::kInvalidState);
            std::string form = field(f, 1);
            if (form != "01" && form != "02")
                return refuse(bits::kInvalidField);
            std::vector<std::string> texts;
            std::string flags;
            for (std::size_t i = 2; i <= f.fields.size(); ++i) {
                // The pharmacy form ends with five one-letter flags; they are kept as sent.
                if (form == "02" && i >= 15) {
                    // Taken from f.fields and not through field(), so a DEL stays a DEL. An empty
                    // flag becomes a space, which keeps the flags after it in their places.
                    flags += f.fields[i - 1].empty() ? ' ' : f.fields[i - 1][0];
                } else {
                    texts.push_back(field(f, i));
                }
            }
            // A missing entry starts at 0, so the first document of this kind is number 1.
            long n = ++counters_["dnfh"];
            ++day_.documents["dnfh"];
            JsonObject o;
            o.text("type", "document").text("kind", "dnfh").text("form", form).number("number", n);
            o.text("status", "closed").number("copy", 0);
            o.text("date", stamp("%Y-%m-%d")).text("time", stamp("%H:%M:%S"));
            o.textArray("fields", texts);
            if (form == "02")
                o.text("flags", flags);
            record(o);
            saveState();
            Outcome out;
            out.fields = {padNumber(n, 8)};
            out.lines = 4 + static_cast<int>(texts.size());
            return out;
        }
        case 0x58:
            return setDateTime(field(f, 1), field(f, 2));
        case 0x59:
            return getDateTime();
        case 0x5D:
            return setHeader(parseInt(field(f, 1)), field(f, 2));
        case 0x5E:
            return getHeader(parseInt(field(f, 1)));
        case 0x60: {
            char k = byteField(f, 1);
            // 'F' is folded into 'T': either opens an invoice, 'M' a credit note. Other letters
            // leave kind empty and are refused.
            if (k == 'F')
                k = 'T';
            std::string kind = k == 'T' ? "invoice" : k == 'M' ? "credit_note" : "";
            std::string letter(1, byteField(f, 3));
            if (kind.empty() || (letter != "A" && letter != "B" && letter != "C"))
                return refuse(bits::kInvalidField);
            // Letter A makes the document net: its item prices come without VAT and item() adds
            // it.
            Outcome o = open(kind, letter, letter == "A", byteField(f, 2) == 'S', condFiscal);
            // If another document was open, open() refuses and doc_ is that older document;
            // testing the error bits keeps its buyer from being overwritten.
            if (doc_ && !o.fiscalBits) {
                Buyer& b = doc_->buyer;
                b.present = true;
                b.vatClass = field(f, 8);
                b.name = field(f, 9);
                b.address = field(f, 10);
                b.docKind = field(f, 11);
                b.docNumber = field(f, 12);
                // Adds five entries even when fields are missing, since field() then gives empty
                // texts.
                for (std::size_t i = 14; i <= 18; ++i)
                    b.lines.push_back(field(f, i));
            }
            return o;
        }
        case 0x65: {
            if (!invoice)
                return refuse(bits::kInvalidState);
            char k = byteField(f, 1);
            if (k == 'F')
                k = 'T';
            // The command must name the kind and letter of the open document; on a mismatch the
            // document stays open.
            char want = doc_->kind == "invoice" ? 'T' : 'M';
            if (k != want || std::string(1, byteField(f, 2)) != doc_->letter)
                return refuse(bits::kInvalidField);
            return close();
        }
        case 0x7B:
            return drawer(1);
        case 0x7C:
            return drawer(2);
        default:
            return refuse(bits::kUnknownCommand);
    }
}

// Differs from epson() in three ways: numbers go through parsePointed(), buyer and reference
// arrive in commands of their own before the opening, and tickets, invoices and credit notes share
// the same item, discount and payment commands.
Outcome Printer::hasar(const Frame& f, std::uint16_t condFiscal) {
    const bool fiscal = inKinds({"ticket", "invoice", "credit_note"});
    switch (f.command) {
        case 0x2A:
            return Outcome{};
        case 0x39: {
            char k = byteField(f, 1);
            if (k != 'X' && k != 'Z')
                return refuse(bits::kInvalidField);
            return dailyClose(k, condFiscal);
        }
        case 0x3A:
            return auditByDate(field(f, 1), field(f, 2), byteField(f, 3));
        case 0x3B:
            return auditByNumber(parseInt(field(f, 1)), parseInt(field(f, 2)), byteField(f, 3));
        case 0x40: {
            char k = byteField(f, 1);
            if (k == 'T')
                return open("ticket", "", false, false, condFiscal);
            if (k != 'A' && k != 'B')
                return refuse(bits::kInvalidField);
            // A class-A invoice names its buyer: the customer data must come first.
            if (k == 'A' && !pendingBuyer_.present)
                return refuse(bits::kInvalidState);
            return open("invoice", std::string(1, k), false, false, condFiscal);
        }
        case 0x41:
            if (!fiscal)
                return refuse(bits::kInvalidState);
            return text(field(f, 1));
        case 0x42:
            if (!fiscal)
                return refuse(bits::kInvalidState);
            // Whether the price is net is told by each item: 'B' in field 8 means VAT is added on
            // top. doc_->net is not used in this family.
            return item(field(f, 1), {}, parsePointed(field(f, 2)), parsePointed(field(f, 3)),
                        parsePointed(field(f, 4)), byteField(f, 5), byteField(f, 8) == 'B');
        case 0x54:
        case 0x55: {
            if (!fiscal)
                return refuse(bits::kInvalidState);
            // 0x55 needs an item before it, 0x54 does not. doc_ may be read because fiscal was
            // tested first.
            if (f.command == 0x55 && !doc_->hasItem)
                return refuse(bits::kInvalidState);
            char k = byteField(f, 3);
            if (k != 'm' && k != 'M')
                return refuse(bits::kInvalidField);
            // 'm' takes the amount off the total and 'M' adds it.
            return adjust(field(f, 1), parsePointed(field(f, 2)), k == 'm');
        }
        case 0x43:
            if (!fiscal)
                return refuse(bits::kInvalidState);
            return subtotal(byteField(f, 1) == 'P');
        case 0x44: {
            if (!fiscal)
                return refuse(bits::kInvalidState);
            char k = byteField(f, 3);
            if (k == 'C')
                return cancel();
            if (k != 'T')
                return refuse(bits::kInvalidField);
            return pay(field(f, 1), parsePointed(field(f, 2)), 'T');
        }
        case 0x45:
            // Credit notes are not closed here; they have a command of their own, 0x81.
            if (!inKinds({"ticket", "invoice"}))
                return refuse(bits::kInvalidState);
            return close();
        case 0x48:
            return open("non_fiscal", "", false, false, condFiscal);
        case 0x49:
            if (!inKinds({"non_fiscal"}))
                return refuse(bits::kInvalidState);
            return text(field(f, 1));
        case 0x4A:
            if (!inKinds({"non_fiscal"}))
                return refuse(bits::kInvalidState);
            return close();
        case 0x80: {
            // 'R' opens a credit note with letter A and, like an A invoice, needs the buyer first;
            // 'S' opens one with letter B and does not.
            char k = byteField(f, 1);
            if (k != 'R' && k != 'S')
                return refuse(bits::kInvalidField);
            if (k == 'R' && !pendingBuyer_.present)
                return refuse(bits::kInvalidState);
            return open("credit_note", k == 'R' ? "A" : "B", false, false, condFiscal);
        }
        case 0x81:
            if (!inKinds({"credit_note"}))
                return refuse(bits::kInvalidState);
            return close();
        case 0x98:
            return cancel();
        case 0x99:
            return reprint();
        case 0x58:
            return setDateTime(field(f, 1), field(f, 2));
        case 0x59:
            return getDateTime();
        case 0x5D:
            return setHeader(parseInt(field(f, 1)), field(f, 2));
        case 0x5E:
            return getHeader(parseInt(field(f, 1)));
        case 0x62: {
            // Refused while a document is open: open() has already taken its copy of the buyer,
            // and close() or cancel() would wipe the new one.
            if (doc_)
                return refuse(bits::kInvalidState);
            // Starts from an empty buyer, so a second 0x62 replaces the first completely and does
            // not mix with it.
            Buyer b;
            b.present = true;
            b.name = field(f, 1);
            b.docNumber = field(f, 2);
            b.vatClass = field(f, 3);
            b.docKind = field(f, 4);
            b.address = field(f, 5);
            pendingBuyer_ = b;
            return Outcome{};
        }
        case 0x93:
            if (doc_)
                return refuse(bits::kInvalidState);
            // Waits, like the buyer, for the next open() to copy it into the document.
            pendingReference_ = field(f, 2);
            return Outcome{};
        default:
            return refuse(bits::kUnknownCommand);
    }
}

Outcome Printer::open(const std::string& kind, const std::string& letter, bool net, bool slip,
                      std::uint16_t condFiscal) {
    if (doc_)
        return refuse(bits::kInvalidState);
    // A full memory or a day closing that is due bars all kinds but non_fiscal.
    if (kind != "non_fiscal" && (condFiscal & (bits::kMemoryFull | bits::kDayCloseNeeded)))
        return refuse(bits::kInvalidState);
    Doc d;
    d.kind = kind;
    d.letter = letter;
    // Each letter counts by itself: an invoice with letter A uses "invoice_A", a ticket plain
    // "ticket".
    d.counter = letter.empty() ? kind : kind + "_" + letter;
    // The number is used up at opening and saved below, so a cancelled document keeps it. The open
    // document itself is not in the state file: after a restart nothing is open, but the number is
    // not given out again.
    d.number = ++counters_[d.counter];
    d.net = net;
    d.slip = slip;
    // Hasar credit notes are homologated non-fiscal documents.
    d.fiscal = kind != "non_fiscal" && !(family_ == Family::Hasar && kind == "credit_note");
    d.date = stamp("%Y-%m-%d");
    d.time = stamp("%H:%M:%S");
    for (const auto& [n, t] : headerLines_)
        if (n <= 10)
            d.header.push_back(t);
    if (family_ == Family::Hasar) {
        // Copied, not moved: the pending data stays until close() or cancel() clears it.
        d.buyer = pendingBuyer_;
        d.reference = pendingReference_;
    }
    doc_ = std::move(d);
    saveState();
    Outcome o;
    o.lines = 2 + static_cast<int>(doc_->header.size());
    return o;
}

// Adds one item to the open document, which the caller must have checked. The numbers arrive as
// optionals, so a field that did not parse is refused here for both families alike.
Outcome Printer::item(const std::string& description, const std::vector<std::string>& extra,
                      std::optional<Micro> qty, std::optional<Micro> price,
                      std::optional<Micro> rate, char qualifier, bool net) {
    // After the first payment the document takes no more items; text() and adjust() hold to the
    // same rule.
    if (doc_->paying)
        return refuse(bits::kInvalidState);
    if (!qty || !price || !rate || std::string_view("MmRr").find(qualifier) == std::string::npos ||
        qualifier == 0)
        return refuse(bits::kInvalidField);
    Cents amount, vat;
    // With a net price VAT comes from the base already rounded to cents: 10.00 at 21 percent gives
    // 2.10 of VAT and an amount of 12.10.
    if (net) {
        Cents base = productCents(*qty, *price);
        vat = percentOf(base, *rate);
        amount = base + vat;
    } else {
        amount = productCents(*qty, *price);
        // Takes the VAT out of a price that includes it. Doubling before the division, then adding
        // 1 and halving, rounds to the nearest cent: 1000 cents at 21 percent give 1652, then 826.
        // The 128-bit type keeps the product from overflowing.
        Cents base = static_cast<Cents>(
            (static_cast<__int128>(amount) * 100000000 * 2 / (100000000 + *rate) + 1) / 2);
        // The remainder, not a second rounding, so base and VAT add up to the amount: 1000 - 826 =
        // 174.
        vat = amount - base;
    }
    // A correction (m) or a bonus (R) takes its amount off; r puts a bonus back.
    if (qualifier == 'm' || qualifier == 'R') {
        amount = -amount;
        vat = -vat;
    }
    doc_->total += amount;
    doc_->vat += vat;
    doc_->hasItem = true;
    JsonObject o;
    o.text("type", "item").text("description", description);
    if (!extra.empty())
        o.textArray("extra", extra);
    // Quantity and price are journalled as they were sent; the sign of a correction or bonus shows
    // in the amount.
    o.raw("quantity", formatMicro(*qty, 3)).raw("price", formatMicro(*price, 2));
    o.raw("vat", formatMicro(*rate, 2)).text("kind", std::string(1, qualifier));
    o.raw("amount", formatCents(amount));
    doc_->lines.push_back(o);
    Outcome out;
    out.lines = 1 + static_cast<int>(extra.size());
    return out;
}

// Adds a line of text to the open document, fiscal or not, and leaves its totals alone. The caller
// has checked that one is open.
Outcome Printer::text(const std::string& t) {
    if (doc_->paying)
        return refuse(bits::kInvalidState);
    JsonObject o;
    o.text("type", "text").text("text", t);
    doc_->lines.push_back(o);
    Outcome out;
    out.lines = 1;
    return out;
}

Outcome Printer::adjust(const std::string& t, std::optional<Micro> amount, bool discount) {
    if (doc_->paying)
        return refuse(bits::kInvalidState);
    if (!amount)
        return refuse(bits::kInvalidField);
    // A discount is stored with its sign turned, so the total stays a plain sum: 5.00 off goes in
    // as -500 cents.
    Cents c = microToCents(*amount);
    if (discount)
        c = -c;
    doc_->total += c;
    JsonObject o;
    o.text("type", discount ? "discount" : "surcharge")
        .text("text", t)
        .raw("amount", formatCents(c));
    doc_->lines.push_back(o);
    Outcome out;
    out.lines = 1;
    return out;
}

Outcome Printer::pay(const std::string& t, std::optional<Micro> amount, char kind) {
    if (!amount)
        return refuse(bits::kInvalidField);
    Cents c = microToCents(*amount);
    // 't' takes a payment back, so it enters the sum with its sign turned.
    if (kind == 't')
        c = -c;
    doc_->paid += c;
    // Set by the first payment and not cleared again for this document; from here on item(),
    // text() and adjust() refuse.
    doc_->paying = true;
    JsonObject o;
    o.text("text", t).raw("amount", formatCents(c)).text("kind", std::string(1, kind));
    doc_->payments.push_back(o);
    Outcome out;
    out.lines = 1;
    return out;
}

Outcome Printer::subtotal(bool print) {
    Outcome out;
    // Without printing the command still succeeds, but adds nothing to the document and counts no
    // line.
    if (print) {
        JsonObject o;
        o.text("type", "subtotal").raw("amount", formatCents(doc_->total));
        doc_->lines.push_back(o);
        out.lines = 1;
    }
    return out;
}

// Writes a document as one JSON line. Status and copy number come from the caller, because the
// same Doc may be rendered at its end and again for each reprint; copy 0 is the original. Buyer
// and reference are left out when unset, while the totals are written even when they are zero.
std::string Printer::renderDoc(const Doc& d, const char* status, int copy) const {
    JsonObject o;
    o.text("type", "document").text("kind", d.kind).text("letter", d.letter);
    o.number("number", d.number).text("status", status).number("copy", copy);
    o.text("date", d.date).text("time", d.time);
    o.textArray("header", d.header);
    if (d.buyer.present) {
        JsonObject b;
        b.text("name", d.buyer.name).text("address", d.buyer.address);
        b.text("vat", d.buyer.vatClass).text("doc_kind", d.buyer.docKind);
        b.text("doc_number", d.buyer.docNumber);
        if (!d.buyer.lines.empty())
            b.textArray("lines", d.buyer.lines);
        o.object("buyer", b);
    }
    if (!d.reference.empty())
        o.text("reference", d.reference);
    o.objectArray("lines", d.lines).objectArray("payments", d.payments);
    o.raw("total", formatCents(d.total)).raw("vat", formatCents(d.vat));
    o.raw("paid", formatCents(d.paid));
    o.textArray("trailer", d.trailer);
    return o.str();
}

Outcome Printer::close() {
    // Refers into doc_, which the callers have checked. All reading through d must happen before
    // the move into last_ below.
    Doc& d = *doc_;
    // The trailer is read at closing, so a change made while the document was open still shows. It
    // must be in place before the journal line is rendered.
    for (const auto& [n, t] : headerLines_)
        if (n > 10)
            d.trailer.push_back(t);
    ++day_.documents[d.kind];
    // Credit notes are summed apart and not taken off the sales. Non-fiscal documents are counted
    // but enter no total.
    if (d.kind == "credit_note") {
        day_.creditTotal += d.total;
        day_.creditVat += d.vat;
    } else if (d.kind != "non_fiscal") {
        day_.total += d.total;
        day_.vat += d.vat;
    }
    if (opt_.journal)
        opt_.journal(renderDoc(d, "closed", 0));
    Outcome out;
    out.fields = {padNumber(d.number, 8)};
    out.lines = 3 + static_cast<int>(d.trailer.size()) + static_cast<int>(d.payments.size());
    last_ = std::move(d);
    // Copies are counted for the document in last_, so a new one starts again at 0.
    copies_ = 0;
    doc_.reset();
    // Buyer and reference serve one document: the next one that needs a buyer must be sent its
    // own.
    pendingBuyer_ = Buyer{};
    pendingReference_.clear();
    saveState();
    return out;
}

Outcome Printer::cancel() {
    // Tested here because hasar() passes 0x98 on without looking at doc_.
    if (!doc_)
        return refuse(bits::kInvalidState);
    // Counted under "cancelled" and not under its own kind; the day's totals stay as they were.
    ++day_.documents["cancelled"];
    if (opt_.journal)
        opt_.journal(renderDoc(*doc_, "cancelled", 0));
    last_ = std::move(*doc_);
    copies_ = 0;
    doc_.reset();
    pendingBuyer_ = Buyer{};
    pendingReference_.clear();
    saveState();
    Outcome out;
    out.lines = 2;
    return out;
}

Outcome Printer::reprint() {
    // last_ is not in the state file, so after a restart there is nothing to reprint until another
    // document has ended.
    if (doc_ || !last_)
        return refuse(bits::kInvalidState);
    // Raised before rendering, so the first reprint is copy 1.
    ++copies_;
    if (opt_.journal)
        opt_.journal(renderDoc(*last_, "closed", copies_));
    Outcome out;
    out.lines = 5 + static_cast<int>(last_->lines.size());
    return out;
}

Outcome Printer::statusD() {
    // The first character names the kind of the open document: T ticket,
    // F invoice or credit note, O non-fiscal; N when nothing is open.
    std::string k = "N";
    if (doc_)
        k = doc_->kind == "ticket" ? "T" : doc_->kind == "non_fiscal" ? "O" : "F";
    Outcome out;
    out.fields = {k};
    return out;
}

// Reads day_ and changes nothing, so X and Z closings can share it. The clock is read here too, so
// the date and time are those of the closing.
JsonObject Printer::closingJson(char kind, long number) const {
    JsonObject docs;
    // A fixed list, so each of these kinds appears in the line, with 0 when the day had none.
    for (const char* k : {"ticket", "invoice", "credit_note", "non_fiscal", "dnfh", "cancelled"}) {
        auto it = day_.documents.find(k);
        docs.number(k, it == day_.documents.end() ? 0 : it->second);
    }
    JsonObject o;
    o.text("type", "closing").text("kind", std::string(1, kind)).number("number", number);
    o.text("date", stamp("%Y-%m-%d")).text("time", stamp("%H:%M:%S"));
    o.object("documents", docs);
    o.raw("total", formatCents(day_.total)).raw("vat", formatCents(day_.vat));
    o.raw("credit_total", formatCents(day_.creditTotal));
    o.raw("credit_vat", formatCents(day_.creditVat));
    return o;
}

Outcome Printer::dailyClose(char kind, std::uint16_t condFiscal) {
    if (doc_)
        return refuse(bits::kInvalidState);
    Outcome out;
    out.lines = 12;
    // X reports the day so far and lets it run on, while Z ends it. Each has its own running
    // number.
    if (kind == 'X') {
        ++xNumber_;
        record(closingJson('X', xNumber_));
        out.fields = {padNumber(xNumber_, 4)};
    } else {
        // A Z adds a record to the memory, so a full memory bars it; an X adds none and goes
        // ahead.
        if (condFiscal & bits::kMemoryFull)
            return refuse(bits::kInvalidState);
        ++zNumber_;
        // The journal line and the record both read day_, so they must come before the reset
        // below; after it they would hold zeros.
        record(closingJson('Z', zNumber_));
        ZRecord z;
        z.number = zNumber_;
        z.date = stamp("%y%m%d");
        z.total = day_.total;
        z.vat = day_.vat;
        z.creditTotal = day_.creditTotal;
        // Cancelled documents are left out: 5 tickets and 2 cancelled ones give 5.
        for (const auto& [k, n] : day_.documents)
            if (k != "cancelled")
                z.documents += n;
        memory_.push_back(z);
        day_ = Day{};
        out.fields = {padNumber(zNumber_, 4)};
        // Tells the caller that the day was closed; the conditions passed in as condFiscal are the
        // caller's to update.
        out.zClosed = true;
    }
    saveState();
    return out;
}

namespace {

JsonObject zJson(const ZRecord& z) {
    JsonObject o;
    // The stored form is yymmdd; the journal gets 20yy-mm-dd.
    std::string date =
        "20" + z.date.substr(0, 2) + "-" + z.date.substr(2, 2) + "-" + z.date.substr(4, 2);
    o.number("number", z.number).text("date", date).raw("total", formatCents(z.total));
    o.raw("vat", formatCents(z.vat)).raw("credit_total", formatCents(z.creditTotal));
    o.number("documents", z.documents);
    return o;
}

}  // namespace

Outcome Printer::auditByDate(const std::string& from, const std::string& to, char mode) {
    if (doc_)
        return refuse(bits::kInvalidState);
    if (!sixDigits(from) || !sixDigits(to))
        return refuse(bits::kInvalidField);
    std::vector<JsonObject> zs;
    // Dates are six digits, year first, so comparing them as text puts them in order of time. Both
    // ends are included, and a start later than the end gives an empty report, not a refusal.
    for (const auto& z : memory_)
        if (z.date >= from && z.date <= to)
            zs.push_back(zJson(z));
    JsonObject o;
    o.text("type", "report").text("kind", "by_date").text("from", from).text("to", to);
    o.text("mode", std::string(1, mode)).objectArray("closings", zs);
    record(o);
    Outcome out;
    // Two lines for each closing found: three closings give 10.
    out.lines = 4 + 2 * static_cast<int>(zs.size());
    return out;
}

Outcome Printer::auditByNumber(std::optional<long> from, std::optional<long> to, char mode) {
    if (doc_)
        return refuse(bits::kInvalidState);
    // Unset means the field did not parse as a number. The report needs both ends, and both are
    // included in the range.
    if (!from || !to)
        return refuse(bits::kInvalidField);
    std::vector<JsonObject> zs;
    for (const auto& z : memory_)
        if (z.number >= *from && z.number <= *to)
            zs.push_back(zJson(z));
    JsonObject o;
    o.text("type", "report").text("kind", "by_number").number("from", *from).number("to", *to);
    o.text("mode", std::string(1, mode)).objectArray("closings", zs);
    record(o);
    Outcome out;
    out.lines = 4 + 2 * static_cast<int>(zs.size());
    return out;
}

Outcome Printer::setHeader(std::optional<long> line, const std::string& t) {
    if (!line || *line < 1 || *line > 20)
        return refuse(bits::kInvalidField);
    // A lone DEL has become empty in field(), so it removes the line just as an empty field does.
    if (t.empty()) {
        headerLines_.erase(*line);
    } else {
        headerLines_[*line] = t;
    }
    saveState();
    return Outcome{};
}

Outcome Printer::getHeader(std::optional<long> line) {
    if (!line || *line < 1 || *line > 20)
        return refuse(bits::kInvalidField);
    // A line that was never set answers with one empty field and no error.
    auto it = headerLines_.find(*line);
    Outcome out;
    out.fields = {it == headerLines_.end() ? std::string() : it->second};
    return out;
}

Outcome Printer::setDateTime(const std::string& date, const std::string& time) {
    if (doc_)
        return refuse(bits::kInvalidState);
    if (!sixDigits(date) || !sixDigits(time))
        return refuse(bits::kInvalidField);
    std::tm tm{};
    // tm_year counts from 1900, so 100 plus two digits lands in 20yy; tm_mon counts from 0, hence
    // the 1 taken off below.
    tm.tm_year = 100 + std::stoi(date.substr(0, 2));
    tm.tm_mon = std::stoi(date.substr(2, 2)) - 1;
    tm.tm_mday = std::stoi(date.substr(4, 2));
    tm.tm_hour = std::stoi(time.substr(0, 2));
    tm.tm_min = std::stoi(time.substr(2, 2));
    tm.tm_sec = std::stoi(time.substr(4, 2));
    // Lets mktime() find out whether daylight saving applies on that day; a fixed 0 would shift
    // summer times by an hour.
    tm.tm_isdst = -1;
    if (tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 ||
        tm.tm_sec > 59)
        return refuse(bits::kInvalidField);
    std::time_t target = std::mktime(&tm);
    std::time_t base = opt_.clock ? opt_.clock() : std::time(nullptr);
    // Keeping the difference and not the time lets the clock run on from the value set.
    // saveState() does not write it.
    offset_ = target - base;
    return Outcome{};
}

Outcome Printer::getDateTime() {
    Outcome out;
    // The same two six-digit forms that setDateTime() takes.
    out.fields = {stamp("%y%m%d"), stamp("%H%M%S")};
    return out;
}

// Works with or without an open document and changes no counters, so nothing is saved.
Outcome Printer::drawer(int n) {
    JsonObject o;
    o.text("type", "drawer").number("drawer", n);
    record(o);
    return Outcome{};
}

void Printer::record(const JsonObject& o) {
    // The callback is optional; without one the line is dropped.
    if (opt_.journal)
        opt_.journal(o.str());
}

// The state file: one fact per line, "counter <name> <n>", "x <n>", "z <n>",
// "header <line> <text>", "day ...", "memory ...". Texts run to the end of the line.
void Printer::saveState() const {
    // Without a path nothing is kept between runs. The open document, last_ and the pending buyer
    // and reference are not written in either case.
    if (opt_.statePath.empty())
        return;
    // Written next to the real file and then renamed over it, so the old state stays in place
    // while the new one is being written.
    std::string tmp = opt_.statePath + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        // loadState() reads names with >>, so a counter name must not contain a space.
        for (const auto& [k, n] : counters_)
            out << "counter " << k << ' ' << n << '\n';
        out << "x " << xNumber_ << '\n' << "z " << zNumber_ << '\n';
        for (const auto& [n, t] : headerLines_)
            out << "header " << n << ' ' << t << '\n';
        // The order of these values, and of those on the memory lines, must match the reads in
        // loadState().
        out << "day " << day_.total << ' ' << day_.vat << ' ' << day_.creditTotal << ' '
            << day_.creditVat << '\n';
        for (const auto& [k, n] : day_.documents)
            out << "daydocs " << k << ' ' << n << '\n';
        for (const auto& z : memory_)
            out << "memory " << z.number << ' ' << z.date << ' ' << z.total << ' ' << z.vat << ' '
                << z.creditTotal << ' ' << z.documents << '\n';
    }
    // The block above has closed the stream, so its buffer is written out before the file takes
    // its final name.
    std::rename(tmp.c_str(), opt_.statePath.c_str());
}

void Printer::loadState() {
    if (opt_.statePath.empty())
        return;
    // If the file does not exist there are no lines to read and the initial values stand. Lines
    // with an unknown tag are passed over.
    std::ifstream in(opt_.statePath, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string tag;
        s >> tag;
        if (tag == "counter") {
            std::string k;
            long n = 0;
            // Stored only if both name and number can be read, so a damaged line does not set a
            // counter to 0.
            if (s >> k >> n)
                counters_[k] = n;
        } else if (tag == "x") {
            s >> xNumber_;
        } else if (tag == "z") {
            s >> zNumber_;
        } else if (tag == "header") {
            long n = 0;
            if (s >> n) {
                std::string rest;
                // Takes the rest of the line with its inner spaces. Just the one separator that
                // saveState() wrote is removed, so a text that begins with a space keeps it.
                std::getline(s, rest);
                if (!rest.empty() && rest[0] == ' ')
                    rest.erase(0, 1);
                headerLines_[n] = rest;
            }
        } else if (tag == "day") {
            s >> day_.total >> day_.vat >> day_.creditTotal >> day_.creditVat;
        } else if (tag == "daydocs") {
            std::string k;
            long n = 0;
            if (s >> k >> n)
                day_.documents[k] = n;
        } else if (tag == "memory") {
            ZRecord z;
            // All six values must be read before the record is added. Appending keeps the closings
            // in the order they were saved.
            if (s >> z.number >> z.date >> z.total >> z.vat >> z.creditTotal >> z.documents)
                memory_.push_back(z);
        }
    }
}

}  // namespace korvex::fiscalsim
