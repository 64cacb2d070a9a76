/*
 * Lets the operator enter one supplier voucher and have it written with the supplier's balance.
 * The supplier and the voucher type come from picker dialogs through the shared public variables,
 * the amounts are typed, and the sum box follows them. accept_ gathers the boxes into a draft, has
 * it checked, asks for confirmation, looks for a duplicate and then writes. CTAPRO is kept open
 * between entries and reopened when the form is cleared; multiplier_ carries the chosen type's
 * factor from chooseType to accept_.
 */
#include "purchasing/forms/frm_pro08.h"

#include <QCloseEvent>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "platform/forms/boxes.h"
#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/public_variables.h"
#include "purchasing/core/supplier_vouchers.h"
#include "purchasing/core/tables.h"
#include "purchasing/forms/purchasing_services.h"
#include "purchasing/forms/sel_comprov.h"
#include "purchasing/forms/sel_proveedor.h"

namespace korvex::purchasing::forms {

using korvex::forms::Answer;
using korvex::forms::DateBox;
using korvex::forms::guarded;
using korvex::forms::Icon;
using korvex::forms::interaction;
using korvex::forms::kMensajeDelSistema;
using korvex::forms::publicVariables;
using korvex::forms::TextBox;
using report::Value;
using table::Decimal;

namespace {

// The titles the screen's messages carry.
const QString kMensajesDelZep = QStringLiteral("Mensajes del ZEP");
// Used for the yes/no question alone.
const QString kMensajeDelZep = QStringLiteral("Mensaje del ZEP");

// The order is that of VoucherParts as refreshSum and accept_ fill it. Moving a caption without
// moving its value there would put amounts in the wrong field.
const char* const kPartCaptions[] = {"Total Gravado", "Total Iva 21.00", "Total IVA 10.5",
                                     "Excento",       "Reten.IVA",       "Reten.Ing.BRUTO",
                                     "D.G.R."};

// The format has to match the period box's mask: March 2024 gives "2024/03".
QString currentPeriod() {
    return QDate::currentDate().toString(QStringLiteral("yyyy/MM"));
}

// An amount box: digits, a sign and at most two decimals, so that nothing
// typed is rounded on its way in.
TextBox* amountBox(QWidget* parent) {
    auto* box = new TextBox(parent);
    // The validator matches the whole text, so "-1234.5" can be typed and "1.234" cannot.
    // Half-typed texts such as "-" are let through and left to amountOf.
    box->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]{0,12}(\\.[0-9]{0,2})?")), box));
    box->setAlignment(Qt::AlignRight);
    return box;
}

// A text that does not parse counts as zero, so the sum can be worked out in the middle of typing.
Decimal amountOf(const TextBox* box) {
    std::optional<Decimal> v = Decimal::parse(box->text().toStdString());
    return v ? *v : Decimal();
}

// Two decimals with a point, a form amountOf can read back: 5 shows as "5.00".
QString money(const Decimal& d) {
    return QString::fromStdString(d.rescaled(2).toString());
}

}  // namespace

// The window hints ask for a title bar without a close button, in keeping with reject() doing
// nothing.
frm_pro08::frm_pro08(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frm_pro08"));
    setWindowTitle(QStringLiteral("Ingreso de Comprobantes - Ingreso IVA COMPRAS"));
    setModal(true);
    korvex::forms::degrades(this);

    korvex::forms::PublicVariables& v = publicVariables();
    // Declared before either picker can run, because chooseSupplier and chooseType read these
    // names afterwards.
    for (const char* name :
         {"procod", "proraz", "vuelta", "tipo", "descrip", "vuelta1", "letra", "vuelta2"})
        v.declare(name, Value::text(""));
    // Declared as a number, unlike the others, because chooseType reads it with asNumber().
    v.declare("multip", Value::number(report::Decimal::of(0, 0)));

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    // Each call fills one grid row, caption in column 0 and boxes from column 1, so the order of
    // the calls is the order on screen.
    auto line = [&](const QString& caption, std::initializer_list<QWidget*> widgets) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        int col = 1;
        for (QWidget* w : widgets)
            grid->addWidget(w, row, col++);
        ++row;
    };
    // A width of 0 sets no length limit; the period box uses it because its mask fixes the length.
    auto box = [&](const char* name, int width, bool readOnly) {
        auto* b = new TextBox(this);
        b->setObjectName(QString::fromLatin1(name));
        if (width > 0)
            b->setMaxLength(width);
        b->setReadOnly(readOnly);
        return b;
    };
    // Read-only, as are the type boxes: their contents come from a picker and cannot be typed.
    procod_ = box("procod", 4, true);
    proraz_ = box("proraz", 40, true);
    proveedor_ = new QPushButton(QStringLiteral("Proveedor"), this);
    line(QStringLiteral("Proveedor"), {procod_, proraz_, proveedor_});
    tipo_ = box("tipo", 2, true);
    descrip_ = box("descrip", 30, true);
    tipoCpbt_ = new QPushButton(QStringLiteral("Tipo Cpbt"), this);
    line(QStringLiteral("Tipo Cpbt"), {tipo_, descrip_, tipoCpbt_});
    fecha_ = new DateBox(this);
    fecha_->setObjectName(QStringLiteral("fecha"));
    line(QStringLiteral("Fecha"), {fecha_});
    point_ = box("point", 4, false);
    number_ = box("number", 8, false);
    // Eight digits at most, so the conversion in accept_ cannot overflow; an empty box gives 0
    // there.
    number_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}")), number_));
    line(QStringLiteral("Número Cpbt"), {point_, number_});
    period_ = box("period", 0, false);
    // The slash is fixed by the mask, so the operator types just the digits.
    period_->setInputMask(QStringLiteral("9999/99"));
    line(QStringLiteral("Periodo"), {period_});
    total_ = amountBox(this);
    total_->setObjectName(QStringLiteral("total"));
    line(QStringLiteral("Total Comprobante"), {total_});
    for (int i = 0; i < 7; ++i) {
        parts_[i] = amountBox(this);
        parts_[i]->setObjectName(QStringLiteral("part%1").arg(i));
        line(QString::fromUtf8(kPartCaptions[i]), {parts_[i]});
        // Recomputed on every change, so that "Aceptar" always compares the
        // total with the parts as they stand.
        connect(parts_[i], &QLineEdit::textChanged, this, [this] { refreshSum(); });
    }
    // A change in a part box writes to this one through refreshSum, so no part may be given a text
    // before this box exists. puesta_cero, which fills them first, runs at the end of the
    // constructor.
    sum_ = amountBox(this);
    sum_->setObjectName(QStringLiteral("sum"));
    sum_->setReadOnly(true);
    sum_->setFocusPolicy(Qt::NoFocus);
    line(QString(), {sum_});
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    aceptar_ = new QPushButton(QStringLiteral("Aceptar"), this);
    cerrar_ = new QPushButton(QStringLiteral("Cerrar"), this);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a box would then
    // press one of them.
    for (QPushButton* b : {proveedor_, tipoCpbt_, aceptar_, cerrar_})
        b->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(aceptar_);
    buttons->addWidget(cerrar_);
    layout->addLayout(buttons);

    // The handlers open tables and can throw, and an exception must not leave a slot and pass
    // through Qt's event loop. The name tells which button was at work.
    connect(proveedor_, &QPushButton::clicked, this,
            [this] { guarded("frm_pro08.Proveedor", [this] { chooseSupplier(); }); });
    connect(tipoCpbt_, &QPushButton::clicked, this,
            [this] { guarded("frm_pro08.TipoCpbt", [this] { chooseType(); }); });
    connect(aceptar_, &QPushButton::clicked, this,
            [this] { guarded("frm_pro08.Aceptar", [this] { accept_(); }); });
    // Calls the base class by name, because this class's own reject() does nothing and would leave
    // the screen open.
    connect(cerrar_, &QPushButton::clicked, this, [this] { QDialog::reject(); });

    puesta_cero();
    leo_tablas();
}

frm_pro08::~frm_pro08() = default;

void frm_pro08::reject() {
    // Esc does not close the screen: "Cerrar" is the way out.
}

void frm_pro08::leo_tablas() {
    // The old table is closed before the new one is opened, so the screen does not hold two at
    // once.
    ctapro_.reset();
    ctapro_.emplace(table::Table::open(legacyTable("CTAPRO"), tables::ctapro()));
}

// multiplier_ is left alone: the type boxes are cleared, and choosing a type again sets it anew.
void frm_pro08::puesta_cero() {
    for (TextBox* b : {procod_, proraz_, tipo_, descrip_})
        b->clear();
    fecha_->setToday();
    point_->setText(QStringLiteral("0000"));
    number_->setText(QStringLiteral("0"));
    period_->setText(currentPeriod());
    total_->setText(money(Decimal()));
    for (TextBox* p : parts_)
        p->setText(money(Decimal()));
    // textChanged is not sent when a box already holds the same text, so the sum is refreshed here
    // in any case.
    refreshSum();
}

// Follows the parts and leaves the total box alone; parts of 100.00 and 21.00 show "121.00", to be
// compared with what the operator typed as total.
void frm_pro08::refreshSum() {
    VoucherParts p{amountOf(parts_[0]), amountOf(parts_[1]), amountOf(parts_[2]),
                   amountOf(parts_[3]), amountOf(parts_[4]), amountOf(parts_[5]),
                   amountOf(parts_[6])};
    sum_->setText(money(sumOfParts(p)));
}

void frm_pro08::chooseSupplier() {
    // Declared before the picker that uses it, so it is closed after the picker is gone.
    table::Table prove = table::Table::open(legacyTable("PROVE"), tables::prove());
    sel_proveedor picker(publicVariables(), prove, this);
    // Both the dialog's result and the "1" in the variable are needed. Otherwise the boxes keep
    // the supplier they had.
    if (!picker.run() || publicVariables().text("vuelta") != "1")
        return;
    procod_->setText(QString::fromStdString(publicVariables().text("procod")));
    proraz_->setText(QString::fromStdString(publicVariables().text("proraz")));
}

void frm_pro08::chooseType() {
    table::Table comProv = table::Table::open(legacyTable("COM_PROV"), tables::comProv());
    sel_comprov picker(publicVariables(), comProv, this);
    // The type picker answers in vuelta1, not in the supplier picker's vuelta, so one choice
    // cannot be taken for the other.
    if (!picker.run() || publicVariables().text("vuelta1") != "1")
        return;
    tipo_->setText(QString::fromStdString(publicVariables().text("tipo")));
    descrip_->setText(QString::fromStdString(publicVariables().text("descrip")));
    // The row just chosen in the snapshot: the same value as multip.
    const report::Decimal m = publicVariables().get("multip").asNumber();
    // Carried over as units and decimals, with no rounding on the way: 105 units with 1 decimal is
    // 10.5.
    multiplier_ = Decimal(m.units, m.decimals);
}

void frm_pro08::accept_() {
    // Takes in a date still being typed before it is read below.
    fecha_->commit();
    VoucherDraft d;
    d.procod = stored(procod_->text());
    d.tipo = stored(tipo_->text());
    d.multip = multiplier_;
    d.fecha = fecha_->date().yyyymmdd;
    d.point = stored(point_->text());
    d.number = number_->text().toLongLong();
    d.period = period_->text().toStdString();
    d.total = amountOf(total_);
    d.parts = {amountOf(parts_[0]), amountOf(parts_[1]), amountOf(parts_[2]), amountOf(parts_[3]),
               amountOf(parts_[4]), amountOf(parts_[5]), amountOf(parts_[6])};

    // Ends an entry: CTAPRO is closed, the boxes go back to their starting values and the table is
    // opened again. Paths that return without calling it leave the boxes as typed, for correction.
    auto reset = [this] {
        ctapro_.reset();
        puesta_cero();
        leo_tablas();
    };
    const VoucherCheckResult check = checkVoucher(d, *ctapro_);
    // Ready alone goes on past this switch. Where one control can put the matter right the focus
    // moves to it; an entry with nothing in it is cleared instead.
    switch (check.check) {
        case VoucherCheck::NoSupplier:
            interaction().tell(QStringLiteral("DEBE SELECCIONAR EL PROVEEDOR"), kMensajesDelZep);
            proveedor_->setFocus();
            return;
        case VoucherCheck::NoType:
            interaction().tell(QStringLiteral("DEBE SELECCIONAR EL TIPO DE COMPROBANTE"),
                               kMensajesDelZep);
            tipoCpbt_->setFocus();
            return;
        case VoucherCheck::TotalsDiffer:
            interaction().tell(
                QStringLiteral("ESTA MAL INGRESADO ALGUN VALOR NO COINCIDEN LOS TOTALES"),
                kMensajesDelZep);
            total_->setFocus();
            return;
        case VoucherCheck::NothingToEnter:
            interaction().tell(QStringLiteral("DEBE INGRESAR VALORES DEL COMPOBANTE"),
                               kMensajesDelZep);
            reset();
            return;
        case VoucherCheck::DoesNotFit:
            interaction().tell(QStringLiteral("VALOR DEMASIADO GRANDE PARA EL CAMPO ") +
                                   QString::fromStdString(check.field) +
                                   QStringLiteral(": NO SE GRABO EL COMPROBANTE"),
                               kMensajesDelZep, Icon::Warning);
            return;
        case VoucherCheck::Ready:
            break;
    }
    // The answer is kept and not acted on until the duplicate check below has run.
    const bool yes = interaction().askYesNo(QStringLiteral("Ingresa el Comprobante Si/No"),
                                            kMensajeDelZep, Answer::Yes);
    // The duplicate is told whatever the answer.
    const QString duplicate = QStringLiteral("YA EXISTE COMPROBANTE INGRESADO");
    // This look comes before the write, and another station may enter the same voucher in between,
    // so enterVoucher's Duplicate is handled again below.
    if (controlnro(*ctapro_, d)) {
        interaction().tell(duplicate, kMensajeDelSistema);
        reset();
        return;
    }
    if (!yes) {
        reset();
        return;
    }
    // Opened after the question, so PROVE is not held open while the operator decides.
    table::Table prove = table::Table::open(legacyTable("PROVE"), tables::prove());
    const EntryResult r = enterVoucher(*ctapro_, prove, d, lockPrompt());
    // Names the voucher in the log text of the two skipped cases, in the form "voucher FA 0001
    // 1234 of supplier 0012".
    const std::string what = "voucher " + d.tipo + " " + d.point + " " + std::to_string(d.number) +
                             " of supplier " + d.procod;
    // A case that breaks goes on to clear the form; one that returns keeps what was typed.
    switch (r.outcome) {
        case EntryOutcome::Written:
            break;
        case EntryOutcome::Duplicate:
            interaction().tell(duplicate, kMensajeDelSistema);
            break;
        case EntryOutcome::SupplierNotFound:
            interaction().tell(QStringLiteral("PROVEEDOR NO ENCOTRADO.."), kMensajesDelZep);
            break;
        case EntryOutcome::SupplierLocked:
            tellSkipped("frm_pro08.Aceptar",
                        QStringLiteral("EL PROVEEDOR ESTA EN USO EN OTRA TERMINAL: NO SE GRABO "
                                       "EL COMPROBANTE"),
                        "PROVE.DBF: lock given up, " + what + " not written");
            return;  // the boxes stay for another try
        // The boxes stay here too, so the amounts can be changed without typing the voucher again.
        case EntryOutcome::BalanceDoesNotFit:
            tellSkipped("frm_pro08.Aceptar",
                        QStringLiteral("EL SALDO DEL PROVEEDOR NO CABE EN SU CAMPO: NO SE GRABO "
                                       "EL COMPROBANTE"),
                        "PROVE.DBF: PROSAL would not fit, " + what + " not written");
            return;
    }
    // Reached after a written voucher, a duplicate or a supplier that was not found: in these
    // cases the entry is over.
    reset();
}

}  // namespace korvex::purchasing::forms
