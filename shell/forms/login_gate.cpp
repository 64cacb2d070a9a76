/*
 * Joins a login dialog to the test of a right, and writes audit rows for the forms. The two halves
 * of a gate meet in the public variables: runLogin clears the grant there and runs the dialog, and
 * allowedBy then reads whatever the login left. A form that calls allowedBy alone is judged on the
 * login already there.
 */
#include "shell/forms/login_gate.h"

#include "platform/forms/interaction.h"
#include "platform/forms/lock_prompt.h"
#include "platform/forms/public_variables.h"
#include "platform/os/paths.h"
#include "platform/table/errors.h"
#include "shell/core/audit.h"
#include "shell/core/folders.h"
#include "shell/forms/acceso_usuarios.h"
#include "shell/forms/error_log_handler.h"
#include "shell/forms/shell_site.h"

namespace korvex::shell::forms {

using korvex::forms::Icon;
using korvex::forms::interaction;
using korvex::forms::publicVariables;

namespace {

// One runner for the whole process, created empty on first use; empty means the real dialogs run.
LoginRunner& installedRunner() {
    static LoginRunner runner;
    return runner;
}

QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

const QString kAudiRetry =
    QStringLiteral("INTENTANDO GRABAR.....AUDI.DBF..<ENTER>=ReIntenta <ESC>=Sale ");
const QString kAudiNotWritten =
    QStringLiteral("AUDI.DBF está en uso en otro puesto: no se grabó la auditoría.");

}  // namespace

std::vector<std::string> loginFolders() {
    return {startupSite().defaultFolder(), std::string(kLegacyDataFolder)};
}

LoginRunner setLoginRunner(LoginRunner runner) {
    // The old runner is moved out, which leaves its slot unspecified, so the new one must be
    // assigned straight after.
    LoginRunner before = std::move(installedRunner());
    installedRunner() = std::move(runner);
    return before;
}

void runLogin(LoginDialog dialog, QWidget* parent) {
    // wvende is handed back unchanged while the grant is dropped and the rights are emptied.
    publicVariables().setLogin(false, publicVariables().wvende(), {});
    if (installedRunner()) {
        installedRunner()(dialog, parent);
        return;
    }
    if (dialog == LoginDialog::AccesoUsuarios) {
        acceso_usuarios d(parent);
        d.exec();
    } else {
        iacceso_usuarios d(parent);
        d.exec();
    }
}

bool allowedBy(const RightGate& gate) {
    const korvex::forms::PublicVariables& v = publicVariables();
    switch (decide(gate, v.loginGranted(), v.right(gate.right))) {
        case GateDecision::Open:
            return true;
        case GateDecision::Refuse:
            interaction().tell(q(gate.refusal), q(gate.title));
            return false;
        case GateDecision::RefuseQuiet:
            return false;
    }
    // Reached only by a value outside the enumerators; the form then stays shut.
    return false;
}

bool passGate(std::string_view guarded, QWidget* parent) {
    const RightGate& gate = rightGate(guarded);
    runLogin(gate.dialog, parent);
    return allowedBy(gate);
}

void audito(std::string_view cod, std::string_view pro, std::string_view es,
            std::optional<std::int64_t> number) {
    const std::filesystem::path file = requireTable("AUDI", loginFolders(), os::paths());
    // shell:: is needed: the bare name would find this function itself instead of the core one.
    if (shell::audito(file, cod, pro, es,
                      korvex::forms::lockPrompt(kAudiRetry, korvex::forms::kMensajesDelSistema),
                      number) == AuditResult::Written)
        return;
    // Logged first, because the text this returns, when not empty, is added under the operator's
    // message.
    QString problem = logSkippedWrite("audito", static_cast<long>(table::ErrorCode::Locked),
                                      "AUDI.DBF locked elsewhere: the row " + std::string(cod) +
                                          " " + std::string(pro) + " was not written");
    interaction().tell(
        problem.isEmpty() ? kAudiNotWritten : kAudiNotWritten + QStringLiteral("\n\n") + problem,
        korvex::forms::kMensajesDelSistema, Icon::Warning);
}

}  // namespace korvex::shell::forms
