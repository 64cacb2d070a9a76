/*
 * Shows the totals of one day's cash and previews them as a listing. The constructor presets the
 * date and cash number from the shift row and leaves the type and point unchosen; choosing a type
 * is what enables the query. The query reads its tables, fills the amount boxes and keeps its
 * headers and inputs in last_. Listing works from last_ alone, so controls changed after a query
 * have no effect until the next one. The fiscal number takes its own path: choosing a point stores
 * it in numerof_, and the next query copies it into last_.
 */
#include "accounts/forms/caj_caj01.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "accounts/core/shift.h"
#include "accounts/core/tables.h"
#include "accounts/forms/listing_tables.h"
#include "invoicing/core/tables.h"
#include "platform/forms/boxes.h"
#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/os/codepage.h"
#include "shell/core/folders.h"
#include "shell/forms/login_gate.h"

namespace korvex::accounts::forms {

using korvex::forms::DateBox;
using korvex::forms::guarded;
using korvex::forms::kMensajesDelSistema;
using korvex::forms::TextBox;

namespace {

// Only the point-of-sale table is opened from this folder; the other listing tables here come from
// shell::kLegacyDataFolder. Like them, it goes through the path mapper.
constexpr const char* kWorkFolder = "c:\\korvex\\data";

// Each amount box: where it stands in the grid and the name tests and the
// operator's help know it by.
struct AmountCell {
    Caj01Amount which;
    int row;
    int column;
    const char* name;
};
// Rows 0 and 4 stay free for the column headings and column 0 for the row labels, which the
// constructor places itself. An enumerator without an entry here gets no box, and amount() then
// throws from at().
constexpr AmountCell kCells[] = {
    {Caj01Amount::CashMedicines, 1, 1, "efmed"},
    {Caj01Amount::AccountMedicines, 1, 2, "ccmed"},
    {Caj01Amount::CardMedicines, 1, 3, "tjmed"},
    {Caj01Amount::Medicines, 1, 4, "totmed"},
    {Caj01Amount::CashPerfumery, 2, 1, "efperf"},
    {Caj01Amount::AccountPerfumery, 2, 2, "ccperf"},
    {Caj01Amount::CardPerfumery, 2, 3, "tjperf"},
    {Caj01Amount::Perfumery, 2, 4, "totperf"},
    {Caj01Amount::CashTotal, 3, 1, "totef"},
    {Caj01Amount::AccountTotal, 3, 2, "totcc"},
    {Caj01Amount::CardTotal, 3, 3, "tottj"},
    {Caj01Amount::Insurers, 5, 1, "mutuales"},
    {Caj01Amount::Surcharges, 5, 2, "recargos"},
    {Caj01Amount::Discounts, 5, 3, "descuentos"},
    {Caj01Amount::Total, 5, 4, "total"},
    {Caj01Amount::AccountCollections, 6, 1, "cobrcc"},
    {Caj01Amount::CardCollections, 6, 3, "cobrtj"},
};

// The stored amounts come in medicine and perfumery pairs: 0 and 1 cash, 2 and 3 account, 5 and 6
// card. Index 4 is the insurers' amount and breaks the run, so a card index can't be worked out by
// continuing the pairs. The totals are computed by DailyCash on each call. There is no default
// case, which lets a compiler warn about an enumerator left out.
table::Decimal valueOf(const DailyCash& d, Caj01Amount which) {
    switch (which) {
        case Caj01Amount::CashMedicines:
            return d.caj[0];
        case Caj01Amount::CashPerfumery:
            return d.caj[1];
        case Caj01Amount::AccountMedicines:
            return d.caj[2];
        case Caj01Amount::AccountPerfumery:
            return d.caj[3];
        case Caj01Amount::CardMedicines:
            return d.caj[5];
        case Caj01Amount::CardPerfumery:
            return d.caj[6];
        case Caj01Amount::Medicines:
            return d.medicines();
        case Caj01Amount::Perfumery:
            return d.perfumery();
        case Caj01Amount::Insurers:
            return d.caj[4];
        case Caj01Amount::Surcharges:
            return d.rec;
        case Caj01Amount::Discounts:
            return d.tdto;
        case Caj01Amount::Total:
            return d.total();
        case Caj01Amount::CashTotal:
            return d.cashTotal();
        case Caj01Amount::AccountTotal:
            return d.accountTotal();
        case Caj01Amount::CardTotal:
            return d.cardTotal();
        case Caj01Amount::AccountCollections:
            return d.P;
        case Caj01Amount::CardCollections:
            return d.C;
    }
    // Reached only by a value that is no enumerator; it shows as zero with two decimals.
    return table::Decimal::fromUnits(0, 2);
}

// Brings each amount to two decimals, so that the filled boxes line up with the "0.00" they start
// with.
QString money(const table::Decimal& d) {
    return QString::fromStdString(d.rescaled(2).toString());
}

}  // namespace

// The controls are built and connected first and the shift row is read last. If TURNOS is in none
// of the login folders, the error leaves the constructor and no form exists.
caj_caj01::caj_caj01(korvex::forms::ListingServices services, const os::PathMapper* paths,
                     QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      services_(std::move(services)),
      paths_(paths) {
    setObjectName(QStringLiteral("caj_caj01"));
    setWindowTitle(QStringLiteral("Consulta Diaria por Departamentos"));
    korvex::forms::degrades(this);

    auto* layout = new QVBoxLayout(this);
    auto* selection = new QGridLayout;
    fecha_ = new DateBox(this);
    fecha_->setObjectName(QStringLiteral("Text1"));
    nro_ = new TextBox(this);
    nro_->setObjectName(QStringLiteral("Text2"));
    nro_->setMaxLength(2);
    tipo_ = new QComboBox(this);
    tipo_->setObjectName(QStringLiteral("Combo1"));
    // The label is only for display; chosenType() reads the one-character code kept as the item's
    // data. A label can change freely, a code can't.
    for (auto [shown, code] :
         {std::pair{"FISCAL", "F"}, {"TODO", "T"}, {"ESTADO X0", "0"}, {"ESTADO XI", "I"}})
        tipo_->addItem(QString::fromLatin1(shown), QString::fromLatin1(code));
    // Qt selects the first item added to an empty combo box, so the choice has to be cleared
    // again. Without this the form would open on FISCAL with "Consulta" still disabled, and
    // choosing FISCAL would signal no change.
    tipo_->setCurrentIndex(-1);
    punto_ = new QComboBox(this);
    punto_->setObjectName(QStringLiteral("Combo2"));
    // Indexes 0 to 8 stand for points 1 to 9, which chosenPoint() relies on. The fixed "000"
    // prefix gives four characters for one digit only: 9 makes "0009", but 10 would make "00010".
    for (int p = 1; p <= 9; ++p)
        punto_->addItem(QStringLiteral("000%1").arg(p));
    punto_->setCurrentIndex(-1);
    selection->addWidget(new QLabel(QStringLiteral("Fecha Caja"), this), 0, 0);
    selection->addWidget(fecha_, 0, 1);
    selection->addWidget(new QLabel(QStringLiteral("Op.Nro"), this), 0, 2);
    selection->addWidget(nro_, 0, 3);
    selection->addWidget(new QLabel(QStringLiteral("Tipo Informe"), this), 1, 0);
    selection->addWidget(tipo_, 1, 1);
    selection->addWidget(new QLabel(QStringLiteral("Punto Vta"), this), 1, 2);
    selection->addWidget(punto_, 1, 3);
    layout->addLayout(selection);

    auto* grid = new QGridLayout;
    int column = 1;
    for (const char* heading : {"CONTADO", "CTE.CTE.", "TARJETAS", "TOTALES"})
        grid->addWidget(new QLabel(QString::fromLatin1(heading), this), 0, column++);
    int row = 1;
    for (const char* heading : {"MEDICAMENTOS", "PERFUMERIA", "TOTALES"})
        grid->addWidget(new QLabel(QString::fromLatin1(heading), this), row++, 0);
    column = 1;
    for (const char* heading : {"MUTUALES", "RECARGOS", "DESCUENTOS", "TOTAL"})
        grid->addWidget(new QLabel(QString::fromLatin1(heading), this), 4, column++);
    grid->addWidget(new QLabel(QStringLiteral("Cobr.CTA.CTE."), this), 6, 0);
    // The boxes only display: they are read-only and take no focus, so Tab passes over them. The
    // window owns them as their parent, and amounts_ merely points to them.
    for (const AmountCell& cell : kCells) {
        auto* box = new QLineEdit(QStringLiteral("0.00"), this);
        box->setObjectName(QString::fromLatin1(cell.name));
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setAlignment(Qt::AlignRight);
        grid->addWidget(box, cell.row, cell.column);
        amounts_[cell.which] = box;
    }
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    consulta_ = new QPushButton(QStringLiteral("Consulta"), this);
    listar_ = new QPushButton(QStringLiteral("Listar"), this);
    config_ = new QPushButton(QStringLiteral("Config.Imp."), this);
    cerrar_ = new QPushButton(QStringLiteral("Cerrar"), this);
    for (QPushButton* b : {consulta_, listar_, config_, cerrar_})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    // typeChosen() enables it, and nothing disables it again. This is what guarantees that query()
    // started from the button has a type.
    consulta_->setEnabled(false);
    // Nothing to list before a "Consulta" has built the rows.
    listar_->setEnabled(false);

    // The selection signals are connected only after both combo boxes were filled and cleared, so
    // building the form runs neither handler. Each slot goes through guarded() under a name of its
    // own.
    connect(tipo_, &QComboBox::currentIndexChanged, this,
            [this] { guarded("caj_caj01.Combo1.InteractiveChange", [this] { typeChosen(); }); });
    connect(punto_, &QComboBox::currentIndexChanged, this,
            [this] { guarded("caj_caj01.Combo2.InteractiveChange", [this] { pointChosen(); }); });
    connect(consulta_, &QPushButton::clicked, this,
            [this] { guarded("caj_caj01.Consulta", [this] { query(); }); });
    connect(listar_, &QPushButton::clicked, this,
            [this] { guarded("caj_caj01.Listar", [this] { list(); }); });
    connect(config_, &QPushButton::clicked, this,
            [this] { guarded("caj_caj01.ConfigImp", [this] { ui().pageSetup(); }); });
    connect(cerrar_, &QPushButton::clicked, this, &QWidget::close);

    korvex::forms::PublicVariables& v = vars();
    // These are the five names that list() hands to the report. They get neutral values here and
    // their real ones from the "Consulta" being listed.
    v.declare("XX", report::Value::text(""));
    v.declare("ptoVta", report::Value::text("0"));
    v.declare("FecTur", report::Value::date({}));
    v.declare("NroTur", report::Value::text(""));
    v.declare("numerof", report::Value::number(report::Decimal::of(0, 0)));

    const Shift shift =
        leoturnos(shell::requireTable("TURNOS", shell::forms::loginFolders(), mapperOr(paths_)));
    fecha_->setDate(report::Date{shift.turfec});
    // The row holds code page 1252 bytes, while the box holds Unicode; query() converts the other
    // way.
    nro_->setText(QString::fromStdString(os::cp1252ToUtf8(shift.turnro)));
}

// An instance passed in the services wins over the shared one. The choice is made at each call, so
// nothing is cached, and the passed object must live as long as the form.
korvex::forms::PublicVariables& caj_caj01::vars() const {
    return services_.vars ? *services_.vars : korvex::forms::publicVariables();
}

korvex::forms::Interaction& caj_caj01::ui() const {
    return services_.ui ? *services_.ui : korvex::forms::interaction();
}

// Returns the text as displayed, which is "0.00" until the first query.
QString caj_caj01::amount(Caj01Amount which) const {
    return amounts_.at(which)->text();
}

// With nothing chosen the item data is empty and so is the code passed on. The disabled "Consulta"
// button keeps query() from getting here in that state.
Caj02mType caj_caj01::chosenType() const {
    return caj02mType(tipo_->currentData().toString().toStdString());
}

// Zero means that no point is chosen; otherwise the index moves up by one, so index 2 ("0003")
// gives 3.
int caj_caj01::chosenPoint() const {
    return punto_->currentIndex() < 0 ? 0 : punto_->currentIndex() + 1;
}

// The point applies to the fiscal type only. For other types its box is disabled but keeps its
// selection, which is why query() has to check the type before using the point.
void caj_caj01::typeChosen() {
    if (tipo_->currentIndex() < 0)
        return;
    consulta_->setEnabled(true);
    punto_->setEnabled(chosenType() == Caj02mType::Fiscal);
}

// The number is read when the point is chosen, not when the query runs. numerof_ holds it until
// another point is chosen and is 0 before the first choice.
void caj_caj01::pointChosen() {
    if (punto_->currentIndex() < 0)
        return;
    table::Table puntofis = openListingTable(tables::puntofis(), kWorkFolder, mapperOr(paths_));
    numerof_ = puntofisNumber(puntofis, chosenPoint());
    vars().set("numerof", report::Value::number(report::Decimal::of(numerof_, 0)));
}

void caj_caj01::query() {
    // Takes in what was typed in the date box before date() is read below.
    fecha_->commit();
    Caj01Inputs in;
    in.cashDate = fecha_->date().yyyymmdd;
    in.cashNro = os::utf8ToCp1252(nro_->text().toStdString());
    // The key is exactly two bytes: "7" becomes "7 ". Converting to code page 1252 first matters,
    // because the length is then counted in stored bytes and not in UTF-8 bytes.
    in.cashNro.resize(2, ' ');
    in.type = chosenType();
    in.point = in.type == Caj02mType::Fiscal ? chosenPoint() : 0;
    const os::PathMapper& mapper = mapperOr(paths_);
    table::Table diario =
        openListingTable(invoicing::tables::diario(), shell::kLegacyDataFolder, mapper);
    table::Table recaja = openListingTable(tables::recaja(), shell::kLegacyDataFolder, mapper);
    DailyCash cash = selectCaj01(diario, recaja, in);
    // The boxes change only after both tables were read and summed. An error before this leaves
    // the old amounts on screen together with the last_ they belong to.
    for (auto& [which, box] : amounts_)
        box->setText(money(valueOf(cash, which)));
    // Moves the headers out of cash, so cash must not be read for them after this line. The inputs
    // are kept beside them for the heading of a later "Listar".
    last_ = Query{std::move(cash.tdiario), in.type, in.point, numerof_, in.cashDate, in.cashNro};
    listar_->setEnabled(true);
    ui().tell(QStringLiteral("Caja Completada"), QString());
}

void caj_caj01::list() {
    if (!last_)
        return;
    // The heading and point of the "Consulta" whose headers are listed, not
    // of a type chosen since.
    const Caj01Heading heading = caj01Heading(last_->type, last_->point);
    korvex::forms::PublicVariables& v = vars();
    // The variables are set before the printer is asked for, so they keep these values even when
    // the operator cancels.
    v.setText("XX", heading.XX);
    v.setText("ptoVta", heading.ptoVta);
    v.set("FecTur", report::Value::date(report::Date{last_->cashDate}));
    v.setText("NroTur", os::cp1252ToUtf8(last_->cashNro));
    v.set("numerof", report::Value::number(report::Decimal::of(last_->numerof, 0)));

    const os::PathMapper& mapper = mapperOr(paths_);
    table::Table ctacli =
        openListingTable(invoicing::tables::ctacli(), shell::kLegacyDataFolder, mapper);
    table::Table cliente = openListingTable(tables::cliente(), shell::kLegacyDataFolder, mapper);
    korvex::forms::ListingSelection rows(sumactacte(ctacli, cliente, last_->cashDate));
    // The headers are passed on without being moved from, because last_ has to serve another
    // "Listar" without a new query.
    rows.beside.emplace("tdiario", last_->tdiario);
    // A cancelled printer choice previews nothing.
    if (!ui().choosePrinter())
        return;

    korvex::forms::ListingDeclaration d;
    d.form = "caj_caj01";
    d.caption = windowTitle();
    d.layout = "c:\\korvex\\reports\\caj_caj01";
    d.variables = {"XX", "ptoVta", "FecTur", "NroTur", "numerof"};
    d.empty = korvex::forms::EmptyPolicy::PreviewEmpty;
    // The callback refers to the local rows and moves them out, so it can deliver them once only,
    // and the declaration must not be used after this function returns.
    d.select = [&rows](korvex::forms::PublicVariables&) { return std::move(rows); };
    // Drops the previous run first: if runListing() throws, lastRun() is empty instead of showing
    // an older listing.
    lastRun_.reset();
    lastRun_ = korvex::forms::runListing(d, services_);
    ui().tell(QStringLiteral("Fin de Reporte ..."), kMensajesDelSistema);
}

}  // namespace korvex::accounts::forms
