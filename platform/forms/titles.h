#pragma once
// The system's message titles, one constant each. Plain text without Qt, so
// that a rule of a subsystem's core that hands a notice to its form names
// the same constant the forms do (a `const char*` converts to the QString of
// a box and to the std::string of a notice). Each screen keeps the title it
// always had; the three spellings are all the system's own:
namespace korvex::forms {

// "MENSAJE DEL SISTEMA": the error boundary and its SYS_ERR handler, the
// refusals of the editable grid, the table check (frm_tablas), the start-up,
// the fiscal invoicing of the pre-sale list (frm_preventa and its print
// sequences), the closings (frm_cierres_epson), the fiscal-memory report
// (frm_se409), the lock prompt of the cancel, the credit note's printing
// notices, the supplier voucher entry's checks (frm_pro08), and the
// unattended engine's boxes. The lock prompt's default.
inline constexpr const char* kMensajeDelSistema = "MENSAJE DEL SISTEMA";

// "MENSAJES DEL SISTEMA": the login and the rights refusals (acceso_usuarios,
// the gates of rights.h), the audit row's prompt, the shift editor
// (frm_turnos), the error-log viewer (frm_syserror), the confirmations and
// the lock prompt of the credit note, the cancel's confirmation, the
// supplier screens' lock prompt and skipped writes (purchasing_services),
// and a listing with nothing to show.
inline constexpr const char* kMensajesDelSistema = "MENSAJES DEL SISTEMA";

// "Mensajes del Sistema", in mixed case: the data-folder map editor
// (frm_asignobases), the purchase VAT book (frm_pro11), the withholding
// return (frm_prorenta), the stock listings with nothing to list, and the
// results of the cancel
// (frm_anulapreventa) and of the credit note (frm_ncreditofisepson): "Sin
// preventas Generadas", "Comprobante NO Encontrado", "Proceso Concluido".
inline constexpr const char* kMensajesDelSistemaMixedCase = "Mensajes del Sistema";

// "Informacion del Sistema": the information boxes of the closings, the
// fiscal-memory report and the engine.
inline constexpr const char* kInformacionDelSistema = "Informacion del Sistema";

}  // namespace korvex::forms
