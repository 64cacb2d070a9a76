#include "engine/print/status_report.h"

#include <array>
#include <cstdio>
#include <string>

namespace korvex::engine::print {

namespace {

// Trailing blanks belong to the texts.
constexpr std::array<const char*, 16> kPrinterBits{"Impresora Ocupada",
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
                                                   "Bits 0-6 Activados"};
constexpr std::array<const char*, 16> kFiscalBits{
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
    "OR de bits 0-8 da 1 "};

void report(int word, const std::array<const char*, 16>& texts, const char* title, EngineUi& ui) {
    if (word < 0)
        word += 65536;
    for (int bit = 0; bit < 16; ++bit) {
        if (!(word & (1 << bit)))
            continue;
        char number[8];
        std::snprintf(number, sizeof number, "%2d", bit + 1);
        ui.tellTitled(title, std::string("Bit ") + number + " " + texts[bit]);
    }
}

}  // namespace

StatusWords reportPrinterState(extlib::FiscalPrinter& printer, EngineUi& ui) {
    StatusWords w;
    w.printer = printer.printerStatus();
    report(w.printer, kPrinterBits, "ESTADO DEL IMPRESOR FISCAL (1)", ui);
    w.fiscal = printer.fiscalStatus();
    report(w.fiscal, kFiscalBits, "ESTADO DEL IMPRESOR FISCAL (2)", ui);
    return w;
}

}  // namespace korvex::engine::print
