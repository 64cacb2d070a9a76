#pragma once
// A serial port that did not open, as the operator is told: the port the
// configuration names, the device it maps to and the reason, in Spanish.
// Nothing was sent then, so the document was not printed (its state is known).
//
//   NO SE PUDO ABRIR EL PUERTO COM1 (/dev/ttyS0: permiso denegado): COMPROBANTE NO IMPRESO
//
// The driver's FP_OPEN says only -1; FiscalPrinter::openFailure() gives the
// PortFailure read right after that open failed (diagnosePort below).
#include <string>
#include <string_view>

namespace korvex::extlib {

struct PortFailure {
    std::string port;    // as the caller named it: "COM1"
    std::string device;  // the mapped device: "/dev/ttyS0"; "" for a name that maps to none
    int error = 0;       // errno of the open; 0 when the reason is unknown (it opens now)
};

// Maps `port` (KORVEX_COMn, else /dev/ttyS(n-1)) and opens its device as the
// drivers do, to find why it does not open; a device that opens is closed
// again at once.
PortFailure diagnosePort(std::string_view port);

// The reason in the operator's words: ENOENT "no existe", EACCES and EPERM
// "permiso denegado", EBUSY "en uso", ... "error del sistema N" for one
// without a text of its own; 0 "motivo desconocido".
std::string portReasonText(int error);

// "NO SE PUDO ABRIR EL PUERTO COM1 (/dev/ttyS0: permiso denegado)"; for a
// name that maps to no device, "(nombre de puerto no valido)". For actions
// that print no document (closings, reports).
std::string portNotOpenText(const PortFailure& failure);

// portNotOpenText + ": COMPROBANTE NO IMPRESO", for a document.
std::string portNotOpenMessage(const PortFailure& failure);

}  // namespace korvex::extlib
