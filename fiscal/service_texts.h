#pragma once
// What the operator reads after a printer action that belongs to no
// document (the X report, the Z closing, the cancel of a document left
// open, the cash drawer), so that korvex's closings form and the engine's
// buttons say it in the same words.

namespace korvex::fiscal {

enum class ServiceAction {
    XReport,         // "@CIERREX|P", "@DailyClose|X"
    ZClosing,        // "@CIERREZ|P", "@DailyClose|Z"
    CancelDocument,  // the cancel of a document left open
    OpenDrawer,      // "@ABRECAJON1" (korvex only)
};

struct ServiceTexts {
    const char* name;     // "Cierre X": the engine's failure messages open with it
    const char* done;     // "Cierre X, Terminado ", its trailing blank included
    const char* notDone;  // "Cierre X NO Terminado, revise la impresora"
};

inline constexpr ServiceTexts kServiceTexts[] = {
    {"Cierre X", "Cierre X, Terminado ", "Cierre X NO Terminado, revise la impresora"},
    {"Cierre Z", "Cierre Z, Terminado ", "Cierre Z NO Terminado, revise la impresora"},
    {"Cancela Comprobante", "Cancela Comprobante Terminado ",
     "Cancela Comprobante NO Terminado, revise la impresora"},
    {"Apertura", "Apertura Terminada ", "Apertura NO Terminada, revise la impresora"},
};

inline const ServiceTexts& serviceTexts(ServiceAction action) {
    return kServiceTexts[static_cast<int>(action)];
}

}  // namespace korvex::fiscal
