#pragma once
// Which right of the login guards which function, by which dialog, and what
// the function says when the right is missing. Forms ask here rather than
// test `wprogN` themselves, so that every gate reads the same way.
#include <string_view>
#include <vector>

#include "platform/forms/titles.h"
#include "shell/core/login.h"

namespace korvex::shell {

inline constexpr std::string_view kUsuarioSinAutorizacion = "Usuario sin Autorización";
inline constexpr std::string_view kSinAutorizacionDeAcceso = "SIN AUTORIZACION DE ACCESO";

struct RightGate {
    std::string_view guarded;  // the form, or form.control, it guards
    int right;                 // wprogN
    LoginDialog dialog;
    std::string_view refusal;  // told when the right is missing
    std::string_view title;    // empty: the box has no title of its own
    // The forms behind acceso_usuarios test their right first: a refused
    // login holds no right, so it is refused with the same text. The
    // "Estado" close tests the login first and says nothing more after a
    // refused one, the dialog having said why.
    bool tellAfterRefusedLogin;
};

// Every gate of the system.
const std::vector<RightGate>& rightGates();
// The gate of `guarded` (compared without regard to case); std::logic_error
// for a name that no gate guards.
const RightGate& rightGate(std::string_view guarded);

enum class GateDecision {
    Open,         // go on
    Refuse,       // tell the gate's refusal and do not go on
    RefuseQuiet,  // do not go on; the dialog has told why
};

// What a gate decides from the login result the dialog left.
GateDecision decide(const RightGate& gate, bool loginGranted, bool holdsRight);

}  // namespace korvex::shell
