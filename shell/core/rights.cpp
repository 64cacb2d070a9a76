/*
 * Keeps a fixed table of guarded names and turns two yes/no answers, login granted and right held,
 * into a gate decision. A caller looks up its gate by name, then passes it to `decide`; neither
 * step runs a login or reads a right.
 */
#include "shell/core/rights.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

#include "platform/os/case_fold.h"

namespace korvex::shell {

const std::vector<RightGate>& rightGates() {
    using enum LoginDialog;
    // Built on the first call and kept until exit, so references handed out by `rightGate` stay
    // valid.
    static const std::vector<RightGate> gates{
        {"frm_turnos", 1, AccesoUsuarios, kUsuarioSinAutorizacion,
         korvex::forms::kMensajesDelSistema, true},
        {"frm_recianmat", 3, AccesoUsuarios, kSinAutorizacionDeAcceso, "", true},
        {"frm_trmanual", 3, AccesoUsuarios, kSinAutorizacionDeAcceso, "", true},
        {"frm_trprmalote", 3, AccesoUsuarios, kSinAutorizacionDeAcceso, "", true},
        {"frm_anulapreventa", 12, AccesoUsuarios, kSinAutorizacionDeAcceso, "", true},
        {"caj_carcajas", 22, AccesoUsuarios, kSinAutorizacionDeAcceso, "", true},
        {"frm_preventa.Estado", 22, IAccesoUsuarios, kUsuarioSinAutorizacion,
         korvex::forms::kMensajesDelSistema, false},
    };
    return gates;
}

// ASCII case is ignored; an unlisted name throws, so it can't pass as unguarded.
const RightGate& rightGate(std::string_view guarded) {
    auto same = [&](const RightGate& g) { return os::equalNoCaseAscii(g.guarded, guarded); };
    const auto& gates = rightGates();
    auto it = std::find_if(gates.begin(), gates.end(), same);
    if (it == gates.end())
        throw std::logic_error("no right guards " + std::string(guarded));
    return *it;
}

GateDecision decide(const RightGate& gate, bool loginGranted, bool holdsRight) {
    if (loginGranted && holdsRight)
        return GateDecision::Open;
    // With a refused login, `frm_preventa.Estado` (false) gives RefuseQuiet and `frm_turnos`
    // (true) gives Refuse; a granted login without the right gives Refuse for both.
    if (!loginGranted && !gate.tellAfterRefusedLogin)
        return GateDecision::RefuseQuiet;
    return GateDecision::Refuse;
}

}  // namespace korvex::shell
