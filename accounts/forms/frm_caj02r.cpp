/*
 * Builds three listing declarations over DIARIORE and, for the quote listing, a form with two
 * controls of its own. A shared base fills the fields that are alike; each declaration then adds a
 * select function that opens the table at every run, picks the rows, stores the text XX and hands
 * the rows over. The quote form and its select function meet only in the public variables: the
 * controls write the kind and the cash number there, and the select function reads them back.
 * Those variables must therefore be right before a run starts, so the form publishes once while it
 * is built and again at each change.
 */
#include "accounts/forms/frm_caj02r.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QRadioButton>

#include "accounts/core/caj02r_selection.h"
#include "accounts/core/tables.h"
#include "accounts/forms/listing_tables.h"
#include "platform/forms/listing_form.h"
#include "platform/os/codepage.h"
#include "shell/core/folders.h"

namespace korvex::accounts::forms {

using korvex::forms::ListingDeclaration;
using korvex::forms::ListingSelection;
using korvex::forms::PublicVariables;

namespace {

// The three write one work table; each run replaces it.
constexpr const char* kWorkTable = "\\korvex\\data\\tdiario";
// Mapped without its extension; the opening code passes ".dbf" to the mapper.
constexpr std::string_view kNrocaja = "\\korvex\\data\\nrocaja";
// "Tipo Listado": V by sale date, C by cash; "Num.Caja:": the number chosen.
constexpr const char* kKind = "tipolistado";
constexpr const char* kCash = "numcaja";

// Holds what the three declarations share. It leaves the select function unset, so a caller must
// add one before the declaration is of use. XX is listed with the two dates because each select
// function fills it.
ListingDeclaration diarioreListing(const char* form, const QString& caption, const char* layout) {
    ListingDeclaration d;
    d.form = form;
    d.caption = caption;
    d.dateRange = true;
    d.workTable = kWorkTable;
    d.layout = layout;
    d.variables = {"XX", "fed", "feh"};
    d.emptyText = QStringLiteral("Sin Resultado Alguno");
    d.emptyTitle = QStringLiteral("Mensajes del ZEP");
    return d;
}

// The two delivery-note listings choose their rows in the same way and differ only in form name,
// caption and layout. The lambda keeps the `paths` pointer, not a copy of the mapper, so a mapper
// passed in must outlive the declaration.
ListingDeclaration remitos(const char* form, const QString& caption, const char* layout,
                           const os::PathMapper* paths) {
    ListingDeclaration d = diarioreListing(form, caption, layout);
    d.select = [paths](PublicVariables& v) {
        table::Table diariore =
            openListingTable(tables::diariore(), shell::kLegacyDataFolder, mapperOr(paths));
        CashListing l = selectRemitos(diariore, periodOf(v));
        v.setText("XX", l.XX);
        return ListingSelection(std::move(l.tdiario));
    };
    return d;
}

}  // namespace

ListingDeclaration frm_caj02r(const os::PathMapper* paths) {
    return remitos("frm_caj02r", QStringLiteral("Listado de Remitos Diarios"),
                   "\\korvex\\reports\\inf_caj02r", paths);
}

ListingDeclaration frm_caj02rm(const os::PathMapper* paths) {
    return remitos("frm_caj02rm", QStringLiteral("Listado de Remitos Resumido"),
                   "\\korvex\\reports\\inf_caj02rm", paths);
}

ListingDeclaration frm_caj02pre(const os::PathMapper* paths) {
    ListingDeclaration d =
        diarioreListing("frm_caj02pre", QStringLiteral("Listado de Presupuestos Diarios"),
                        "c:\\korvex\\reports\\inf_caj02pre");
    // These defaults describe a run by sale date, so the declaration agrees with the state in
    // which the form starts.
    d.declares = {{kKind, report::Value::text("V")}, {kCash, report::Value::text("")}};
    d.select = [paths](PublicVariables& v) {
        Caj02preInputs in;
        // Only an exact "C" selects by cash; any other text, the default "V" included, means by
        // sale date.
        in.kind = v.text(kKind) == "C" ? QuoteListing::ByCash : QuoteListing::BySaleDate;
        in.dates = periodOf(v);
        // The variable holds UTF-8, while the numbers in the tables are cp1252 bytes, so this
        // undoes the conversion made when the list was filled.
        in.cashNumber = os::utf8ToCp1252(v.text(kCash));
        table::Table diariore =
            openListingTable(tables::diariore(), shell::kLegacyDataFolder, mapperOr(paths));
        CashListing l = selectCaj02pre(diariore, in);
        v.setText("XX", l.XX);
        ListingSelection s(std::move(l.tdiario));
        // By cash, the run replaces the declared layout and passes the chosen number along in
        // `waits`. By sale date both stay as declared.
        if (in.kind == QuoteListing::ByCash) {
            s.waits.push_back(QString::fromStdString(v.text(kCash)));
            s.layout = "c:\\korvex\\reports\\inf_caj02pretur";
        }
        return s;
    };
    return d;
}

QWidget* open_frm_caj02pre(korvex::forms::ListingServices services, const os::PathMapper* paths) {
    // Bound before `services` is moved into the form. The lambdas below keep this reference, so
    // the variables must outlive the form.
    PublicVariables& v = services.vars ? *services.vars : korvex::forms::publicVariables();
    // NROCAJA first: a form that cannot offer its cash numbers does not open.
    std::vector<std::pair<std::string, std::string>> cashes;  // number, id (stored bytes)
    {
        const std::filesystem::path file = mapperOr(paths).mapFile(kNrocaja, ".dbf");
        if (!std::filesystem::exists(file)) {
            throw table::TableError(table::ErrorCode::NotFound,
                                    "NROCAJA.DBF: not in \\korvex\\data");
        }
        // The table lives only in this block. Number and id are copied into strings of their own,
        // so the list can be filled after the table is gone.
        table::Table nrocaja = table::Table::open(file);
        nrocaja.scan([&](std::uint32_t, const table::Record& r) {
            cashes.emplace_back(std::string(r.raw("NROCAJA")), std::string(r.raw("ID")));
            return true;
        });
    }
    auto* form = new korvex::forms::ListingForm(frm_caj02pre(paths), std::move(services));

    auto* kinds = new QWidget(form);
    kinds->setObjectName(QStringLiteral("tipolistado"));
    auto* row = new QHBoxLayout(kinds);
    row->setContentsMargins(0, 0, 0, 0);
    auto* bySale = new QRadioButton(QStringLiteral("Por Fecha de Venta"), kinds);
    bySale->setObjectName(QStringLiteral("Option1"));
    auto* byCash = new QRadioButton(QStringLiteral("Por fecha de Caja"), kinds);
    byCash->setObjectName(QStringLiteral("Option2"));
    row->addWidget(bySale);
    row->addWidget(byCash);
    bySale->setChecked(true);
    form->fields()->addRow(QStringLiteral("Tipo Listado"), kinds);

    // An entry shows number and id, but its data is the number alone. With number "0001" and id
    // "CAJA  " the user sees "0001  CAJA" and publish() stores "0001".
    auto* list = new QComboBox(form);
    list->setObjectName(QStringLiteral("numcaja"));
    for (const auto& [number, id] : cashes) {
        list->addItem(QString::fromStdString(os::cp1252ToUtf8(number) + "  " +
                                             os::cp1252ToUtf8(table::trimRight(id))),
                      QString::fromStdString(os::cp1252ToUtf8(number)));
    }
    list->setEnabled(false);
    form->fields()->addRow(QStringLiteral("Num.Caja:"), list);

    // Turns the state of the controls into the two variables. An empty list has index -1 and gives
    // an empty number, even by cash.
    auto publish = [&v, bySale, list] {
        v.setText(kKind, bySale->isChecked() ? "V" : "C");
        // By sale date the list's last choice is not used.
        v.setText(kCash, bySale->isChecked() || list->currentIndex() < 0
                             ? std::string()
                             : list->currentData().toString().toStdString());
    };
    // The two radio buttons share a parent and exclude each other, so choosing either one toggles
    // byCash, and one connection covers both directions.
    QObject::connect(byCash, &QRadioButton::toggled, list, [list, publish](bool on) {
        list->setEnabled(on);
        publish();
    });
    // Connected after the list is filled, because adding the first entry changes the current index
    // and would already publish.
    QObject::connect(list, &QComboBox::currentIndexChanged, list, [publish] { publish(); });
    // Sets "V" and an empty number, so values left in the variables by an earlier form do not
    // reach the first run.
    publish();
    return form;
}

}  // namespace korvex::accounts::forms
