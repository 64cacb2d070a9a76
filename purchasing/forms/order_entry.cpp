/*
 * Turns a product name or a wholesaler code typed on a screen into a stored value, with a list to
 * choose from when needed. The name picker passes its arguments and result through the public
 * variables; entrySteps packs a picker and a message box for the product entry rule. Text is kept
 * in Windows-1252 and converted to UTF-8 only on its way to the screen.
 */
#include "purchasing/forms/order_entry.h"

#include <QStringList>

#include "platform/forms/interaction.h"
#include "platform/forms/public_variables.h"
#include "platform/os/codepage.h"
#include "purchasing/forms/purchasing_services.h"
#include "stock/forms/frm_seleprod.h"

namespace korvex::purchasing::forms {

using korvex::forms::Icon;
using korvex::forms::interaction;
using korvex::forms::kMensajesDelSistema;
using korvex::forms::publicVariables;

NamePicker defaultNamePicker() {
    return [](std::string_view prip) -> std::optional<std::string> {
        korvex::forms::PublicVariables& v = publicVariables();
        v.declare("prip", report::Value::text(os::cp1252ToUtf8(prip)));
        // Held blank before the call and tested after it: Esc sets none.
        v.declare("wcod", report::Value::text(""));
        // Only wcod is read back; these are declared because the picker is given the whole
        // variable set.
        for (const char* name : {"wnom", "wpres", "wlab", "wcodbar", "wsecc"})
            v.declare(name, report::Value::text(""));
        v.declare("wprec", report::Value::number(report::Decimal::of(0, 2)));
        stock::forms::frm_seleprod picker(v, stock::forms::frm_seleprod::defaultFolders());
        picker.run();
        const std::string wcod = os::utf8ToCp1252(v.text("wcod"), ' ');
        if (table::trim(wcod).empty())
            return std::nullopt;
        return wcod;
    };
}

EntrySteps entrySteps(NamePicker picker) {
    EntrySteps steps;
    steps.tell = [](std::string_view message) {
        interaction().tell(QString::fromStdString(os::cp1252ToUtf8(message)),
                           QString::fromUtf8("Atención"), Icon::Information);
    };
    steps.pickByName = std::move(picker);
    return steps;
}

std::optional<Wholesaler> chooseWholesaler(table::Table& drogueri, const QString& typed) {
    // Only the first three characters count: "ABCD" is looked up as "ABC".
    const std::string code = stored(typed.left(3));
    if (table::trim(code).empty()) {
        std::vector<Wholesaler> all = allWholesalers(drogueri);
        QStringList lines;
        for (const Wholesaler& w : all)
            lines << shown(w.code) + QLatin1Char(' ') + shown(w.name);
        // The lines stand in the same order as `all`, so the picked index serves for both.
        std::optional<int> picked = interaction().pickList(
            QStringLiteral("Seleccione con la Barra y Presione <ENTER>"), lines);
        // A cancelled list and an index outside `all` both end as no choice, without a message.
        if (!picked || *picked < 0 || *picked >= static_cast<int>(all.size()))
            return std::nullopt;
        return all[static_cast<std::size_t>(*picked)];
    }
    std::optional<Wholesaler> w = findWholesaler(drogueri, code);
    if (!w)
        interaction().tell(QStringLiteral("NO EXISTE ESTA DROGUERIA"), kMensajesDelSistema);
    return w;
}

}  // namespace korvex::purchasing::forms
