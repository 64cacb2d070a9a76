#include "shell/core/login.h"

#include "platform/table/seek_key.h"
#include "platform/table/value.h"

namespace korvex::shell {

const std::vector<int>& rightsHandedOver(LoginDialog dialog) {
    static const std::vector<int> all = [] {
        std::vector<int> v;
        for (int i = 1; i <= kRightCount; ++i)
            v.push_back(i);
        return v;
    }();
    static const std::vector<int> limited = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 22};
    return dialog == LoginDialog::AccesoUsuarios ? all : limited;
}

std::string_view trimBlanks(std::string_view s) {
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return {};
    const std::size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

void LoginCheck::forgetSeller() noexcept {
    found_ = false;
    stored_.clear();
    rights_.fill(false);
}

CodeStep LoginCheck::leaveCode(table::Table& vende, std::string_view typed) {
    wvende_ = std::string(table::trimRight(typed));
    forgetSeller();
    CodeStep step;
    if (wvende_.empty()) {
        step.message = dialog_ == LoginDialog::AccesoUsuarios ? kNoSellerCode : kSellerNotFoundI;
        return step;
    }
    // The whole key: a one-character code is that character and a blank, so
    // "1" never finds "12".
    if (wvende_.size() > 2 ||
        !vende.seek(table::SeekKey().text(wvende_, 2), table::SeekRule::Exact)) {
        step.message = dialog_ == LoginDialog::AccesoUsuarios ? kSellerNotFound : kSellerNotFoundI;
        return step;
    }
    step.found = found_ = true;
    step.vennom = std::string(table::trimRight(vende.getString("VENNOM")));
    std::string passw = vende.getString("PASSW");
    stored_ = Secret(trimBlanks(passw));
    wipe(passw);
    for (int i = 1; i <= kRightCount; ++i)
        rights_[i - 1] = vende.getBool("PROG" + std::to_string(i));
    // Off the row, so that the handle's current record no longer holds the
    // password.
    if (vende.last())
        vende.next();
    return step;
}

LoginOutcome LoginCheck::leavePassword(Secret& typed, bool storable) {
    LoginOutcome out;
    // Compared even when no seller was found, so that the time taken does
    // not tell an unknown code from a wrong password.
    const bool equal = constantTimeEquals(trimBlanks(typed.view()), stored_.view());
    typed.clear();
    if (wvende_.empty() && dialog_ == LoginDialog::AccesoUsuarios) {
        out.message = kNoSellerCode;
    } else if (!found_ || !equal || !storable) {
        out.message = kWrongPassword;
    } else {
        out.granted = true;
        for (int r : rightsHandedOver(dialog_))
            if (rights_[r - 1])
                out.rights.push_back(r);
    }
    forgetSeller();
    return out;
}

}  // namespace korvex::shell
