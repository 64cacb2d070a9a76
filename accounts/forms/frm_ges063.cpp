/*
 * Declares the sales VAT book: each run refreshes the two rates from the code table, then selects
 * the rows of the period and type from DIARIO. The rates reach the layout through the public
 * variables, while the texts about missing rates travel with the rows. A missing rate does not
 * stop the listing.
 */
#include "accounts/forms/frm_ges063.h"

#include "accounts/core/ges063_selection.h"
#include "accounts/forms/listing_tables.h"
#include "invoicing/core/tables.h"
#include "shell/core/folders.h"
#include "shell/core/tables.h"

namespace korvex::accounts::forms {

using korvex::forms::ListingChoice;
using korvex::forms::ListingDeclaration;
using korvex::forms::ListingInput;
using korvex::forms::ListingSelection;
using korvex::forms::PublicVariables;

namespace {

constexpr const char* kType = "tipoiva";

report::Value rateValue(const table::Decimal& d) {
    // Shown with two decimals, as the book prints a rate ("21.00%").
    const table::Decimal r = d.rescaled(2);
    // Rescaling comes first because the units are read here with a fixed scale of 2. A rate of 21
    // becomes 2100 units and reads as 21.00; a rate of 21.5 left at one decimal has 215 units and
    // would read as 2.15.
    return report::Value::number(report::Decimal::of(static_cast<std::int64_t>(r.units()), 2));
}

}  // namespace

ListingDeclaration frm_ges063(const os::PathMapper* paths) {
    ListingDeclaration d;
    d.form = "frm_ges063";
    d.caption = QStringLiteral("Iva Ventas Mensual");
    d.dateRange = true;
    d.inputs = {ListingInput{
        "hoja", QStringLiteral("Nro de Hoja"), 6, QStringLiteral("0"), false, {}, true}};
    // No entry preset: the run button waits for the first choice.
    d.choices = {ListingChoice{kType,
                               {},
                               {{QStringLiteral("FISCAL"), "F"},
                                {QStringLiteral("TODO"), "T"},
                                {QStringLiteral("ESTADO X0"), "0"},
                                {QStringLiteral("ESTADO XI"), "I"}},
                               std::nullopt}};
    // Zero is the declared value of both rates, and `variables` below names them for the layout.
    d.declares = {{"iva1", report::Value::number(report::Decimal::of(0, 0))},
                  {"iva2", report::Value::number(report::Decimal::of(0, 0))}};
    d.select = [paths](PublicVariables& v) {
        const os::PathMapper& mapper = mapperOr(paths);
        // Built in an inner lambda, so the code table is closed again before the result is handed
        // back.
        ListingSelection out = [&] {
            // cargoivas: a rate not found keeps its value, and says so.
            table::Table tabla =
                openListingTable(shell::tables::tabla(), shell::kLegacyDataFolder, mapper);
            shell::CodeTable codes(std::move(tabla));
            std::vector<QString> waits;
            if (auto rate = vatRate(codes, "001")) {
                v.set("iva1", rateValue(*rate));
            } else {
                // Only noted here; the second rate and the rows are still read.
                waits.push_back(QStringLiteral("NO SE ENCONTRO TASA DE IVA_1"));
            }
            if (auto rate = vatRate(codes, "002")) {
                v.set("iva2", rateValue(*rate));
            } else {
                waits.push_back(QStringLiteral("NO SE ENCONTRO TASA DE IVA_2"));
            }
            // The type is the one-letter code of the chosen entry, such as "F" for FISCAL, not its
            // caption.
            Ges063Inputs in{periodOf(v), ges063Type(v.text(kType))};
            table::Table diario =
                openListingTable(invoicing::tables::diario(), shell::kLegacyDataFolder, mapper);
            // The texts were gathered before the rows were selected, so they are moved into the
            // selection once it exists.
            ListingSelection s(selectGes063(diario, in));
            s.waits = std::move(waits);
            return s;
        }();
        return out;
    };
    d.layout = "\\korvex\\reports\\ges063";
    d.variables = {"fed", "feh", "hoja", "iva1", "iva2"};
    d.emptyText = QStringLiteral("Sin Datos para Listar");
    d.emptyTitle = QStringLiteral("Mensajes del ZEP");
    return d;
}

}  // namespace korvex::accounts::forms
