/*
 * Gathers the pickers' rows by scanning whole tables and sorting the results in memory, without
 * using an index. Filters compare the raw padded fields, while most texts are stripped by unpadded
 * as they go into a row. selectSeleprod first loads its two reference tables into maps through
 * descriptions and then joins each product to both. The sorts use byteLess on the stripped texts,
 * and being stable they leave ties in scan order.
 */
#include "stock/core/selections.h"

#include <algorithm>
#include <map>

namespace korvex::stock {

using table::Record;
using table::Table;

// Only blanks at the end go; leading ones stay, and an all-blank field gives an empty string.
std::string unpadded(std::string_view raw) {
    auto e = raw.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(raw.substr(0, e + 1));
}

namespace {

// Unsigned byte order, as the index keys order texts.
bool byteLess(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

std::map<std::string, std::string> descriptions(Table& t, std::string_view codeField,
                                                std::string_view textField) {
    std::map<std::string, std::string> out;
    const int c = t.fieldIndex(codeField);
    const int d = t.fieldIndex(textField);
    t.scan([&](std::uint32_t, const Record& r) {
        // emplace leaves an existing entry alone, so the first live row of a repeated code
        // supplies the text. Stripping the codes lets fields of different widths match.
        if (!r.isDeleted())
            out.emplace(unpadded(r.raw(c)), unpadded(r.raw(d)));
        return true;
    });
    return out;
}

}  // namespace

std::vector<SeleprodRow> selectSeleprod(Table& stock, Table& monoDro, Table& accionf,
                                        std::string_view prip) {
    const auto monos = descriptions(monoDro, "CODIGO", "DESC_MONO");
    const auto acciones = descriptions(accionf, "CODACCFA", "CODDESFA");
    std::vector<SeleprodRow> rows;
    stock.scan([&](std::uint32_t, const Record& r) {
        // The prefix is compared as given, blanks included: "ASP " does not find "ASPIRINA". One
        // longer than the field finds nothing, as substr then returns a shorter text.
        if (r.isDeleted() || r.raw("NOMBRE").substr(0, prip.size()) != prip)
            return true;
        auto mono = monos.find(unpadded(r.raw("COD_MON")));
        auto accion = acciones.find(unpadded(r.raw("COD_ACFA")));
        // Both codes must be found. A blank code is looked up as an empty string, so it joins only
        // if the reference table has a live row with a blank code.
        if (mono == monos.end() || accion == acciones.end())
            return true;
        SeleprodRow row;
        row.nombre = unpadded(r.raw("NOMBRE"));
        row.presenta = unpadded(r.raw("PRESENTA"));
        row.laborator = unpadded(r.raw("LABORATOR"));
        row.precio = r.getDecimal("PRECIO");
        row.stoact = r.getDecimal("STOACT").toInt64();
        row.stofra = r.getDecimal("STOFRA").toInt64();
        // Copied at its full stored width, unlike the texts around it.
        row.codigo = std::string(r.raw("CODIGO"));
        row.troquel = unpadded(r.raw("TROQUEL"));
        row.codbarra = unpadded(r.raw("CODBARRA"));
        row.codMon = mono->first;
        row.descMono = mono->second;
        row.codaccfa = accion->first;
        row.coddesfa = accion->second;
        row.seccion = unpadded(r.raw("SECCION"));
        rows.push_back(std::move(row));
        return true;
    });
    std::stable_sort(rows.begin(), rows.end(), [](const SeleprodRow& a, const SeleprodRow& b) {
        // The next field is consulted only when this one is equal, which keeps the ordering
        // consistent for the sort.
        if (a.nombre != b.nombre)
            return byteLess(a.nombre, b.nombre);
        if (a.presenta != b.presenta)
            return byteLess(a.presenta, b.presenta);
        return byteLess(a.laborator, b.laborator);
    });
    return rows;
}

std::vector<TstockRow> selectTstock(Table& stock, std::string_view entry) {
    // For "  ASP " b is 2 and e is 4, so three characters are taken. An entry of blanks leaves
    // both at npos and yields an empty name, which lets every active product through.
    auto b = entry.find_first_not_of(' ');
    auto e = entry.find_last_not_of(' ');
    const std::string_view name =
        b == std::string_view::npos ? std::string_view() : entry.substr(b, e - b + 1);
    std::vector<TstockRow> rows;
    stock.scan([&](std::uint32_t, const Record& r) {
        if (r.isDeleted() || r.raw("ESTADO") != "H" ||
            r.raw("NOMBRE").substr(0, name.size()) != name)
            return true;
        TstockRow row;
        row.nombre = unpadded(r.raw("NOMBRE"));
        row.presenta = unpadded(r.raw("PRESENTA"));
        row.laborator = unpadded(r.raw("LABORATOR"));
        row.precio = r.getDecimal("PRECIO");
        row.stoact = r.getDecimal("STOACT").toInt64();
        row.stofra = r.getDecimal("STOFRA").toInt64();
        row.codigo = std::string(r.raw("CODIGO"));
        row.troquel = unpadded(r.raw("TROQUEL"));
        rows.push_back(std::move(row));
        return true;
    });
    std::stable_sort(rows.begin(), rows.end(), [](const TstockRow& a, const TstockRow& b) {
        if (a.nombre != b.nombre)
            return byteLess(a.nombre, b.nombre);
        return byteLess(a.presenta, b.presenta);
    });
    return rows;
}

std::vector<LaborRow> selectLaboratorios(Table& labor, LaborOrder order) {
    // The chosen field serves the blank test below, and the sort must follow the same choice.
    const char* field = order == LaborOrder::ByName ? "NOMLAB" : "CODLAB";
    std::vector<LaborRow> rows;
    labor.scan([&](std::uint32_t, const Record& r) {
        std::string_view key = r.raw(field);
        // The empty test has to come before key[0], which is undefined on an empty view.
        if (r.isDeleted() || key.empty() || key[0] == ' ')
            return true;
        rows.push_back({unpadded(r.raw("CODLAB")), unpadded(r.raw("NOMLAB"))});
        return true;
    });
    std::stable_sort(rows.begin(), rows.end(), [&](const LaborRow& a, const LaborRow& b) {
        return order == LaborOrder::ByName ? byteLess(a.nomlab, b.nomlab)
                                           : byteLess(a.codlab, b.codlab);
    });
    return rows;
}

}  // namespace korvex::stock
