#include "platform/extlib/port_failure.h"

#include <cerrno>

#include "platform/os/paths.h"
#include "platform/os/serial_open.h"

namespace korvex::extlib {

PortFailure diagnosePort(std::string_view port) {
    PortFailure f;
    f.port = std::string(port);
    auto device = os::serialDevice(port);
    if (!device)
        return f;
    f.device = *device;
    f.error = os::serialOpenError(*device);
    return f;
}

std::string portReasonText(int error) {
    // The cases a site meets: a missing adapter or a wrong KORVEX_COMn
    // (ENOENT, ENXIO, ENODEV), a user outside the serial group (EACCES), a
    // port another program holds (EBUSY), a setting that names a file.
    switch (error) {
        case 0:
            return "motivo desconocido";
        case ENOENT:
        case ENOTDIR:
            return "no existe";
        case EACCES:
        case EPERM:
        case EROFS:
            return "permiso denegado";
        case EBUSY:
        case EAGAIN:
        case ETXTBSY:
            return "en uso";
        case ENXIO:
        case ENODEV:
            return "dispositivo no conectado";
        case ENOTTY:
        case EISDIR:
            return "no es un puerto serie";
        case EIO:
            return "error de entrada/salida";
        case EMFILE:
        case ENFILE:
            return "demasiados archivos abiertos";
        case ENAMETOOLONG:
        case ELOOP:
            return "nombre de dispositivo no valido";
        case EINTR:
            return "interrumpido";
        default:
            return "error del sistema " + std::to_string(error);
    }
}

std::string portNotOpenText(const PortFailure& f) {
    std::string why = f.device.empty() ? std::string("nombre de puerto no valido")
                                       : f.device + ": " + portReasonText(f.error);
    return "NO SE PUDO ABRIR EL PUERTO " + f.port + " (" + why + ")";
}

std::string portNotOpenMessage(const PortFailure& f) {
    return portNotOpenText(f) + ": COMPROBANTE NO IMPRESO";
}

}  // namespace korvex::extlib
