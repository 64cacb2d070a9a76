#pragma once
// The login rule of `acceso_usuarios` and `iacceso_usuarios`: a seller code
// looked up in VENDE by VEN1, then the typed password compared with the one
// stored for that seller. The dialogs are the Qt side; this is what they
// decide, without widgets.
//
// The stored password is held, in a Secret, only between leaving the code box
// and leaving the password box, and is wiped by the comparison whatever its
// outcome; the typed one is wiped by the same call. Neither is ever part of a
// message, a log row or an error text.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/table.h"
#include "shell/core/secret.h"

namespace korvex::shell {

enum class LoginDialog {
    AccesoUsuarios,   // every right, and the code as `wvende`
    IAccesoUsuarios,  // rights 1 to 13 and 22 only; `wvende` untouched
};

// The messages of the dialogs, all titled "MENSAJES DEL SISTEMA".
inline constexpr std::string_view kNoSellerCode = "NO INGRESO NUMERO DE VENDEDOR...";
inline constexpr std::string_view kSellerNotFound = "VENDEDOR NO ENCONTRADO";
inline constexpr std::string_view kSellerNotFoundI = "Vendedor No Encontrado";
inline constexpr std::string_view kWrongPassword = "Error en Pasword Ingresado";

inline constexpr int kRightCount = 25;

// The numbers of the rights a dialog hands over on a granted login.
const std::vector<int>& rightsHandedOver(LoginDialog dialog);

// What leaving a box gave: the message to show (UTF-8), if any.
struct CodeStep {
    std::optional<std::string_view> message;
    bool found = false;
    std::string vennom;  // the seller's name as stored (Windows-1252), trailing blanks removed
};

struct LoginOutcome {
    bool granted = false;
    std::optional<std::string_view> message;
    // The rights granted (numbers 1..25); empty after a refusal.
    std::vector<int> rights;
};

class LoginCheck {
  public:
    explicit LoginCheck(LoginDialog dialog) : dialog_(dialog) {}

    // Leaving the code box with `typed` (Windows-1252 bytes): the code as
    // `wvende` takes it (trailing blanks removed), and the lookup of the whole
    // two-character code in `vende`, opened with VEN1 as its order in use. A
    // code that finds no seller forgets any seller found before.
    CodeStep leaveCode(table::Table& vende, std::string_view typed);

    // Leaving the password box with `typed` (Windows-1252 bytes): both texts
    // without leading and trailing blanks, compared in constant time, letter
    // case counting. `typed` and the stored password are wiped on return.
    // `storable` false: the typed text holds a character the table's code
    // page has not, so it matches no stored password.
    LoginOutcome leavePassword(Secret& typed, bool storable = true);

    // The code as typed with trailing blanks removed; empty before a code was
    // left.
    const std::string& wvende() const { return wvende_; }
    bool codeTyped() const { return !wvende_.empty(); }
    bool sellerFound() const { return found_; }

  private:
    void forgetSeller() noexcept;

    LoginDialog dialog_;
    std::string wvende_;
    bool found_ = false;
    Secret stored_;
    std::array<bool, kRightCount> rights_{};
};

// The blanks a password loses at both ends.
std::string_view trimBlanks(std::string_view s);

}  // namespace korvex::shell
