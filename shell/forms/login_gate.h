#pragma once
// The login as the forms use it. A form guarded by a right calls
//     if (!passGate("frm_anulapreventa", this)) return;   // or does not open
// which runs the gate's dialog modally, then tells the gate's refusal when
// the right is missing; the login's result stays in the public variables
// (`voy`, `wprogN`, `wvende`) for the form's later tests.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/login.h"
#include "shell/core/rights.h"

namespace korvex::shell::forms {

// Where the login dialogs and `audito` look for VENDE and AUDI: the
// default folder, then the legacy data folder.
std::vector<std::string> loginFolders();

// Runs the dialog modally and returns when it closed. The login is refused
// before it opens, so a dialog that cannot open (VENDE missing: TableError
// to the caller's error boundary) leaves no rights behind.
void runLogin(LoginDialog dialog, QWidget* parent = nullptr);

// Replaces the dialogs for tests (an empty runner puts them back); returns
// the runner before.
using LoginRunner = std::function<void(LoginDialog dialog, QWidget* parent)>;
LoginRunner setLoginRunner(LoginRunner runner);

// The gate's decision on the login now in the public variables, with the
// refusal told when it says so. True: the caller goes on.
bool allowedBy(const RightGate& gate);

// runLogin with the gate's dialog, then allowedBy.
bool passGate(std::string_view guarded, QWidget* parent = nullptr);

// `audito` for the forms: appends the AUDI row, with the standard retry
// prompt while another station holds the table; a row that is not written
// is told and logged in SYS_ERR. Errors of the table reach the caller's
// error boundary. `number` as shell::audito's.
void audito(std::string_view cod, std::string_view pro, std::string_view es,
            std::optional<std::int64_t> number = std::nullopt);

}  // namespace korvex::shell::forms
