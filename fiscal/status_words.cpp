/*
 * Takes the two status words from the driver and turns them into a log text or into messages for
 * the operator. Both words go through the same steps: each bit from 0 to 15 is tested, and a set
 * one picks the text at the same index of its word's table. The order of the entries in the tables
 * is therefore the meaning of the bits, and an entry moved or removed would mislabel the others.
 */
#include "fiscal/status_words.h"

#include <array>
#include <cstdio>

namespace korvex::fiscal {

namespace {

// Kept as the operator reads them: accented letters in UTF-8 here, the
// trailing blanks of the original texts included.
const std::array<std::string, 16> kPrinterTexts = {
    "Impresora Ocupada",
    "Impresora Seleccionada",
    "Error en la Impresora",
    "Impresora Fuera de Línea",
    "Poco papel auditoría",
    "Poco papel",
    "Buffer impresora lleno",
    "Buffer impresora vacio",
    "Sin uso",
    "Sin uso",
    "Sin uso",
    "Sin uso",
    "Cajón de Dinero Abierto",
    "Sin uso",
    "Impresora sin Papel",
    "Bits 0-6 Activados",
};

const std::array<std::string, 16> kFiscalTexts = {
    "Checkeo de Memoria Fiscal !MAL!",
    "Checkeo RAM de Trabajo !MAL!",
    "Batería BAJA ",
    "Comando NO Reconocido ",
    "Campo de Datos INVALIDO ",
    "Comando Inválido para el Estado Lógico del Equipo",
    "Se va a producir el OVERFLOW en los Acumuladores del equipo",
    "La memoria Fiscal esta LLENA ",
    "La memoria fiscal se esta por LLENAR",
    "El Impresor tiene Número de Serie(Certificado)",
    "El controlador Fiscal esta Fiscalizado",
    "Se llego al Máximo de Items o se requiere un cierre del día",
    "Documento Fiscal Abierto",
    "Documento Abierto ",
    "Factura abierta, Hoja Suelta",
    "OR de bits 0-8 da 1 ",
};

void addMessages(std::vector<StatusMessage>& out, int word,
                 const std::array<std::string, 16>& texts, const char* title) {
    // n is the number shown, one above the bit tested: printer word 0x0008 has bit 3 set and gives
    // "Bit  4 Impresora Fuera de Línea".
    for (int n = 1; n <= 16; ++n) {
        if (!ft_isbiton(word, n - 1))
            continue;
        // "Bit %2d " takes 7 characters for 1 to 16, and the terminator fills the eighth.
        char head[8];
        std::snprintf(head, sizeof head, "Bit %2d ", n);
        out.push_back(StatusMessage{title, head + texts[n - 1]});
    }
}

}  // namespace

std::string StatusWords::text() const {
    char b[32];
    // The mask keeps a negative word at four digits: -32768 prints as 8000, not FFFF8000.
    std::snprintf(b, sizeof b, "%04X/%04X", printer & 0xFFFF, fiscal & 0xFFFF);
    return b;
}

StatusWords readStatusWords(extlib::FiscalPrinter& printer) {
    StatusWords w;
    w.printer = printer.printerStatus();
    w.fiscal = printer.fiscalStatus();
    return w;
}

bool ft_isbiton(int word, int bit) {
    if (bit < 0 || bit > 15)
        return false;
    // -32768 becomes 32768, so bit 15 tests as set.
    if (word < 0)
        word += 65536;
    return (static_cast<unsigned>(word) >> bit) & 1u;
}

const std::string& printerWordText(int n) {
    // at() throws std::out_of_range for n outside 1 to 16; 0 becomes a huge index.
    return kPrinterTexts.at(n - 1);
}
const std::string& fiscalWordText(int n) {
    return kFiscalTexts.at(n - 1);
}

std::vector<StatusMessage> statusMessages(int printerWord, int fiscalWord) {
    std::vector<StatusMessage> out;
    addMessages(out, printerWord, kPrinterTexts, kPrinterWordTitle);
    addMessages(out, fiscalWord, kFiscalTexts, kFiscalWordTitle);
    return out;
}

}  // namespace korvex::fiscal
