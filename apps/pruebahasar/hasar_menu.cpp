/*
 * Runs a terminal menu whose entries each send a fixed list of sample commands to a fiscal
 * printer. runMenu tries the port once, then loops over drawing the screen and reading a key;
 * Enter hands the entry's Procedure to runProcedure, which opens the port anew, takes the list
 * from commandsOf and writes it in order. Commands also carries how to judge a refusal: `opening`
 * is the first text whose refusal counts, and `numbered` says that a document number must be read
 * at the end. Failures come back as text in Outcome::screen, which the menu shows until a key is
 * pressed.
 */
#include "apps/pruebahasar/hasar_menu.h"

#include <cstdio>

#include "fiscal/attempt.h"
#include "fiscal/status_words.h"
#include "platform/extlib/port_failure.h"

namespace korvex::pruebahasar {

// The last entry has no procedure, so Enter on it only redraws the menu; Escape leaves from
// whichever line is selected.
const MenuEntry kMenu[9] = {
    {"1. Imprimir CierreZ", Procedure::CierreZ},
    {"2. Imprimir Factura A", Procedure::ImprimirFactura_A},
    {"3. Imprimir Factura B", Procedure::ImprimirFactura_B},
    {"4. Imprimir Factura C", Procedure::ImprimirFactura_C},
    {"5. Imprimir Nota de credito A", Procedure::ImprimirNC_A},
    {"6. Imprimir Nota de credito B", Procedure::ImprimirNC_B},
    {"7. Imprimir Nota de credito C", Procedure::ImprimirNC_C},
    {"8. Imprimir Documento No Fiscal", Procedure::ImprimirNoFiscal},
    {"ESC = Salir", std::nullopt},
};

namespace {

// The sample buyer and lines: texts of our own.
const std::string kBuyer = "|EMPRESA DE PRUEBA SA|30123456789|I|C|AVENIDA DE PRUEBA 1234|";
const char* const kBattery1 = "PILA AA ALCALINA PRUEBA";
const char* const kBattery2 = "PILA AAA ALCALINA PRUEBA";
const char* const kGum = "CHICLE DE MENTA";
const char* const kPaper = "RESMA DE PAPEL A4";

// kBuyer starts with its own separator, so none is added. It must stay defined above this line, as
// constants in one file are initialized from top to bottom.
const std::string kCustomerData = "@SetCustomerData" + kBuyer;
const std::string kEmbark = "@SetEmbarkNumber|1|12345";
const std::string kSubtotal = "@Subtotal|P|Subtotal|0|";
const std::string kTender = "@TotalTender|Efectivo|20.00|T|0";
const std::string kCancel = "@Cancel";
const char* const kNotPrinted = "DOCUMENTO NO IMPRESO";
const char* const kZNotDone = "CIERRE Z NO REALIZADO";

// `last` becomes the final field of both lines: "B" for the A documents, "T" for the other
// invoices.
std::vector<std::string> batteries(const char* last) {
    return {std::string("@PrintLineItem|") + kBattery1 + "|2.0|1.50|21.0|M|0.0|1|" + last,
            std::string("@PrintLineItem|") + kBattery2 + "|1.0|2.50|21.0|M|0.0|1|" + last};
}

Commands invoice(const char* letter, const char* last, bool buyer) {
    Commands c;
    if (buyer)
        c.texts.push_back(kCustomerData);
    // Taken before the opening command is added, so it is that command's index: 1 when the
    // customer data goes first, 0 without a buyer.
    c.opening = c.texts.size();
    c.texts.push_back(std::string("@OpenFiscalReceipt|") + letter + "|T");
    for (std::string& l : batteries(last))
        c.texts.push_back(std::move(l));
    c.texts.insert(c.texts.end(), {kSubtotal, kTender, "@CloseFiscalReceipt"});
    c.numbered = true;
    return c;
}

Commands creditNoteBC() {
    Commands c;
    c.texts = {kEmbark,
               "@OpenDNFH|S|T|0",
               "@PrintFiscalText|Texto Fiscal|1",
               std::string("@PrintLineItem|") + kGum + "|2.00|1.25|21.00|M|0.0|1|T",
               std::string("@PrintLineItem|") + kPaper + "|1.00|5.50|21.00|M|0.0|1|T",
               "@SubTotal|P|Subtotal|1",
               "@CloseDNFH"};
    // The embark number is text 0, so the document opens at text 1.
    c.opening = 1;
    c.numbered = true;
    return c;
}

std::string bitLine(int n, const std::string& text) {
    char b[32];
    // The width of two lines up the texts: "Bit  3 " and "Bit 12 ".
    std::snprintf(b, sizeof b, "Bit %2d ", n);
    return b + text + "\r\n";
}

}  // namespace

Commands commandsOf(Procedure p) {
    switch (p) {
        case Procedure::CierreZ:
            return Commands{{"@DailyClose|Z"}, 0, false};
        case Procedure::ImprimirFactura_A:
            return invoice("A", "B", true);
        case Procedure::ImprimirFactura_B:
        case Procedure::ImprimirFactura_C:
            return invoice("B", "T", false);
        case Procedure::ImprimirNC_A: {
            Commands c;
            c.texts = {kCustomerData, kEmbark, "@OpenDNFH|R|T|0"};
            // Customer data and embark number, texts 0 and 1, come before the opening.
            c.opening = 2;
            for (std::string& l : batteries("B"))
                c.texts.push_back(std::move(l));
            c.texts.insert(c.texts.end(), {kSubtotal, "@CloseDNFH"});
            c.numbered = true;
            return c;
        }
        case Procedure::ImprimirNC_B:
        case Procedure::ImprimirNC_C:
            return creditNoteBC();
        case Procedure::ImprimirNoFiscal:
            return Commands{
                {"@OpenNonFiscalReceipt", "@PrintNonFiscalText|Linea de texto no fiscal 1",
                 "@PrintNonFiscalText|Linea de texto no fiscal 2",
                 "@PrintNonFiscalText|Linea de texto no fiscal 3", "@CloseNonFiscalReceipt"},
                0,
                false};
    }
    return {};
}

// Bits are numbered from 1 to 16 and just the set ones get a line; with none set, the two headings
// remain.
std::string statusReport(extlib::FiscalPrinter& printer) {
    std::string out = "Estado de la impresora:\r\n";
    for (int n = 1; n <= 16; ++n)
        if (printer.printerBit(n))
            out += bitLine(n, fiscal::printerWordText(n));
    out += "Estado del controlador fiscal:\r\n";
    for (int n = 1; n <= 16; ++n)
        if (printer.fiscalBit(n))
            out += bitLine(n, fiscal::fiscalWordText(n));
    return out;
}

// Sends one procedure's commands and stops at the first refusal that counts. `printed` is set only
// when the whole list went through and, for a numbered document, a positive number was read. A
// port that did not open is released without a close; after a successful open, each way out closes
// and then releases.
Outcome runProcedure(Procedure p, const extlib::PrinterLoader& loader) {
    Outcome o;
    std::unique_ptr<extlib::FiscalPrinter> fp = loader(kLibrary);
    if (fp->open(kPort, kSpeed) < 0) {
        extlib::PortFailure f = fp->openFailure();
        if (f.port.empty())
            f.port = kPort;
        o.screen = std::string(kPortError) + "\r\n" + extlib::portNotOpenText(f) + "\r\n";
        fp->release();
        return o;
    }
    const Commands c = commandsOf(p);
    // Index of the closing command, whose refusal is judged apart from the others.
    const std::size_t last = c.texts.size() - 1;
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
        const int result = fp->write(c.texts[i]);
        // A refusal before the opening is passed over, as no document is open yet: in invoice A,
        // that of the customer data (0 < 1).
        if (i < c.opening || !fiscal::refused(result))
            continue;
        // Read before the cancel below is sent, so that the report shows the state after the
        // refused command and not after the cancel.
        o.screen = statusReport(*fp);
        if (p == Procedure::CierreZ) {
            o.screen += std::string(kZNotDone) + "\r\n";
        } else if (i == last && c.numbered) {
            // The close itself: the printer may hold the document.
            o.screen += std::string(fiscal::kStateUnknown) + "\r\n";
        } else {
            // The close of the non-fiscal document also ends up here, since it is not numbered.
            fp->write(kCancel);
            o.screen += std::string(kNotPrinted) + "\r\n";
        }
        fp->close(std::nullopt);
        fp->release();
        return o;
    }
    if (c.numbered) {
        // Read right after the accepted close. Without a positive number the outcome is reported
        // as unknown, and no cancel is sent for a document already closed.
        const std::string field = fp->read(3);
        o.number = fiscal::documentNumber(field);
        if (o.number <= 0) {
            o.screen = statusReport(*fp) + fiscal::kStateUnknown + "\r\n";
            fp->close(std::nullopt);
            fp->release();
            return o;
        }
    }
    o.printed = true;
    fp->close(std::nullopt);
    fp->release();
    return o;
}

std::string menuScreen(std::size_t selected) {
    // Clears the screen and moves the cursor to the top left; below, 7m shows the selected line in
    // reverse video and 0m ends it.
    std::string s = "\x1b[2J\x1b[H";
    for (std::size_t i = 0; i < std::size(kMenu); ++i) {
        if (i == selected)
            s += std::string("\x1b[7m") + kMenu[i].text + "\x1b[0m\r\n";
        else
            s += std::string(kMenu[i].text) + "\r\n";
    }
    return s;
}

// Returns 1 when the port does not open at the start, 0 when the operator leaves or the input
// ends.
int runMenu(Terminal& terminal, const extlib::PrinterLoader& loader) {
    {
        // The inner block destroys this trial printer before the loop, where each procedure loads
        // and opens its own.
        std::unique_ptr<extlib::FiscalPrinter> fp = loader(kLibrary);
        if (fp->open(kPort, kSpeed) < 0) {
            extlib::PortFailure f = fp->openFailure();
            if (f.port.empty())
                f.port = kPort;
            terminal.write(std::string(kPortError) + "\r\n" + extlib::portNotOpenText(f) + "\r\n");
            fp->release();
            return 1;
        }
        fp->close(std::nullopt);
        fp->release();
    }
    std::size_t selected = 0;
    const std::size_t entries = std::size(kMenu);
    for (;;) {
        terminal.write(menuScreen(selected));
        std::optional<Key> k = terminal.key();
        if (!k || *k == Key::Escape)
            return 0;
        // Adding `entries` first keeps the unsigned value from going below zero: up from 0 gives
        // (0 + 9 - 1) % 9 = 8, and down from 8 gives 9 % 9 = 0.
        if (*k == Key::Up)
            selected = (selected + entries - 1) % entries;
        else if (*k == Key::Down)
            selected = (selected + 1) % entries;
        else if (*k == Key::Enter && kMenu[selected].procedure) {
            Outcome o = runProcedure(*kMenu[selected].procedure, loader);
            // A printed document leaves the screen text empty, so the menu is simply drawn again.
            if (!o.screen.empty()) {
                // The menu clears the screen: the report waits to be read.
                terminal.write("\r\n" + o.screen + kPressAKey + "\r\n");
                // Whatever key comes, Escape included, only dismisses the report; the end of input
                // leaves the menu.
                if (!terminal.key())
                    return 0;
            }
        }
    }
}

}  // namespace korvex::pruebahasar
