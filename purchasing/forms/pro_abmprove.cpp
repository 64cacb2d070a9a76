/*
 * Edits the suppliers of PROVE with one text box per field, while RecordButtons drives the moves,
 * saves and deletes through the callbacks bound in the constructor. show() fills the boxes and
 * remembers each text in shownTexts_; collect() later compares the boxes with those texts to find
 * what the operator changed. refuseSave() and refuseDelete() answer with a message that stops the
 * action or an empty string that lets it go on, and open CTAPRO only when they must know whether a
 * code has vouchers.
 */
#include "purchasing/forms/pro_abmprove.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/forms/boxes.h"
#include "platform/forms/degrades.h"
#include "platform/forms/public_variables.h"
#include "platform/forms/record_buttons.h"
#include "platform/table/errors.h"
#include "purchasing/core/suppliers.h"
#include "purchasing/core/tables.h"
#include "purchasing/forms/purchasing_services.h"

namespace korvex::purchasing::forms {

using korvex::forms::RecordButtons;
using korvex::forms::TextBox;

namespace {

// The boxes, in the screen's order, with their captions; the name has none.
struct BoxSpec {
    const char* field;
    const char* caption;
};
// Each field name is also the object name of its box and its key in boxes_. A line added here is
// shown, locked and saved with no other change, provided PROVE has the field.
constexpr BoxSpec kBoxes[] = {
    {"PROCOD", "Codigo "},
    {"PRORAZ", ""},
    {"PRODOM", "Domicilio"},
    {"PROLOC", "Localidad"},
    {"PROPRO", "Letra de Provincia"},
    {"PROCOP", "Codigo Postal"},
    {"PROCUIT", "Nro C.u.i.t."},
    {"PROEST", "Estado"},
    {"PROSAL", "Saldo"},
    {"PROSEMA", "Nro Semana"},
    {"PROFOR", "Forma Visualizar"},
    {"PROIVA", "Tipo de Iva"},
    {"PROALICUO", "Alicuota de Iva"},
};

// The field must exist in the table: its index is used without a test. The names passed here come
// from kBoxes.
const table::FieldDef& defOf(const table::Table& t, const std::string& field) {
    return t.fields()[static_cast<std::size_t>(t.fieldIndex(field))].def;
}

}  // namespace

pro_abmprove::pro_abmprove(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("pro_abmprove"));
    setWindowTitle(QStringLiteral("A.B.M. de Proveedores"));
    korvex::forms::degrades(this);
    // Sets the shared variable only; the tables of this form are found through legacyTable(), not
    // through it.
    korvex::forms::publicVariables().setText("camino", "\\oldsys\\prg\\dbf\\");
    prove_.emplace(table::Table::open(legacyTable("PROVE"), tables::prove()));
    table::Table& t = *prove_;

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    for (const BoxSpec& b : kBoxes) {
        auto* box = new TextBox(this);
        box->setObjectName(QString::fromLatin1(b.field));
        const table::FieldDef& def = defOf(t, b.field);
        // A number box takes its digits, a sign and the decimal point.
        box->setMaxLength(def.length);
        grid->addWidget(new QLabel(QString::fromUtf8(b.caption), this), row, 0);
        grid->addWidget(box, row, 1);
        boxes_[b.field] = box;
        ++row;
    }
    layout->addLayout(grid);

    RecordButtons::Binding binding;
    binding.show = [this](const table::Record& r) { show(r); };
    // Read-only rather than disabled, so the text can still be selected and copied while browsing.
    binding.setEditing = [this](bool editing) {
        for (auto& [field, box] : boxes_)
            box->setReadOnly(!editing);
    };
    binding.collect = [this](table::Record& r) { collect(r); };
    binding.refuseSave = [this](const table::Record& r, std::uint32_t recno) {
        return refuseSave(r, recno);
    };
    binding.refuseDelete = [this](std::uint32_t recno) { return refuseDelete(recno); };
    binding.lockWait = [] { return lockPrompt(); };
    // The operator gets a fixed message; the reason in `what` goes to the log.
    binding.gaveUp = [](const std::string& what) {
        tellSkipped("pro_abmprove.Grabar", QStringLiteral("NO SE GRABO EL PROVEEDOR"),
                    "PROVE.DBF: " + what);
    };
    // Built once boxes_ is complete, because the show and setEditing callbacks walk that map.
    buttons_ = new RecordButtons(t, std::move(binding), "pro_abmprove", this);
    layout->addWidget(buttons_);
    // The table is placed on its first record before refresh() puts the current one on the screen.
    t.first();
    buttons_->refresh();
}

pro_abmprove::~pro_abmprove() = default;

// A field without a box gives nullptr, so test the result for names not in kBoxes.
TextBox* pro_abmprove::box(const std::string& field) const {
    auto it = boxes_.find(field);
    return it == boxes_.end() ? nullptr : it->second;
}

// A blank number shows as an empty box, not as 0; others are brought to the field's decimals, so
// 12.5 in a field of two shows as 12.50. The text is remembered exactly as set, since collect()
// compares strings, not values.
void pro_abmprove::show(const table::Record& row) {
    for (auto& [field, box] : boxes_) {
        const table::FieldDef& def = defOf(*prove_, field);
        QString text;
        if (def.type == table::FieldType::Character)
            text = shown(row.raw(field));
        else if (!row.isBlank(field))
            text = QString::fromStdString(row.getDecimal(field).rescaled(def.decimals).toString());
        box->setText(text);
        shownTexts_[field] = text;
    }
}

void pro_abmprove::collect(table::Record& row) const {
    // Only the boxes the operator changed are laid over the row read again
    // under its lock: a balance a voucher moved meanwhile is not put back.
    const bool isNew = row.isBlank("PROCOD") && row.isBlank("PRORAZ");
    for (const auto& [field, box] : boxes_) {
        const QString text = box->text();
        auto before = shownTexts_.find(field);
        // With a balance shown as 100.00 and since moved to 150.00 by a voucher, the untouched box
        // still equals its remembered text, so 150.00 stays in the row.
        if (!isNew && before != shownTexts_.end() && before->second == text)
            continue;
        const table::FieldDef& def = defOf(*prove_, field);
        if (def.type == table::FieldType::Character) {
            row.setString(field, stored(text));
            continue;
        }
        // Boxes are walked in field name order, so those before a bad number are already laid over
        // `row` when this throws. The caller must drop that row, not save it.
        std::optional<table::Decimal> n = table::Decimal::parse(text.toStdString());
        if (!n)
            throw table::TableError(
                table::ErrorCode::ValueDoesNotFit,
                "PROVE." + field + ": \"" + text.toStdString() + "\" no es un número");
        // Excess decimals are refused, not rounded: in a field of two, 1.505 changes when rescaled
        // and so differs from what was typed.
        if (!(n->rescaled(def.decimals) == *n))
            throw table::TableError(table::ErrorCode::ValueDoesNotFit,
                                    "PROVE." + field + ": más decimales de los que admite");
        row.setDecimal(field, *n);
    }
}

// The checks run from cheap to costly: a missing code, a code in use, then vouchers under the old
// code. `recno` lets the row's own code not count as a duplicate, and is 0 for a new row, which
// has no old code to protect.
QString pro_abmprove::refuseSave(const table::Record& row, std::uint32_t recno) {
    const std::string code(row.raw("PROCOD"));
    if (table::trim(code).empty())
        return QStringLiteral("DEBE INGRESAR EL CODIGO DEL PROVEEDOR");
    if (supplierCodeHeld(*prove_, code, recno))
        return QStringLiteral("YA EXISTE UN PROVEEDOR CON ESE CODIGO");
    if (recno != 0) {
        // `row` already holds the new code, so the old one is read from the table. This leaves
        // prove_ standing on `recno`.
        prove_->goTo(recno);
        const std::string before(prove_->record().raw("PROCOD"));
        if (before != code) {
            table::Table ctapro = table::Table::open(legacyTable("CTAPRO"), tables::ctapro());
            if (supplierHasVouchers(ctapro, before))
                return QStringLiteral(
                    "EL PROVEEDOR TIENE COMPROBANTES: NO SE PUEDE CAMBIAR SU CODIGO");
        }
    }
    return {};
}

QString pro_abmprove::refuseDelete(std::uint32_t recno) {
    prove_->goTo(recno);
    const std::string code(prove_->record().raw("PROCOD"));
    table::Table ctapro = table::Table::open(legacyTable("CTAPRO"), tables::ctapro());
    // Vouchers are looked up by code, so a row with a blank code has none to find and may be
    // deleted.
    if (!table::trim(code).empty() && supplierHasVouchers(ctapro, code))
        return QStringLiteral("EL PROVEEDOR TIENE COMPROBANTES: NO SE PUEDE BORRAR");
    return {};
}

}  // namespace korvex::purchasing::forms
