// The main menu model against the menu as the system defines it: every pad
// with its prompt, hot key and menu, every bar and submenu bar with its
// prompt, action, form path and status text.
#include "shell/core/menu_model.h"

#include <gtest/gtest.h>

#include <set>

namespace korvex::shell {
namespace {

// One line per pad ("pad N|prompt|Alt+K|menu|form") and per bar
// ("N.b[.s]|prompt|action|form path|status").
const char* const kExpected[] = {
    "pad 1|Ventas|Alt+V|ventas|",
    "1.1|EPSON Pre-Ventas|form|\\korvex\\forms\\frm_preventa|",
    "1.2|EPSON Cierres|form|\\korvex\\forms\\frm_cierres_epson|",
    "1.3|EPSON Reporte Mem.Fiscal por Z|form|\\korvex\\form\\frm_se409|",
    "1.4|EPSON Reporte Memoria Fiscal por Fecha|form|\\korvex\\form\\frm_se408|",
    "1.5|EPSON NotaCredito|form|\\korvex\\forms\\frm_ncreditofisepson|",
    "1.6||separator||",
    "1.7|Anula Pre-Venta|form|\\korvex\\forms\\frm_anulapreventa|",
    "1.8||separator||",
    "1.9|EPSON Registradora|form|\\korvex\\forms\\frm_registradora|",
    "pad 2|Cajas|Alt+C|cajas|",
    "2.1|Cambia Nro Caja|form|\\korvex\\forms\\caj_carcajas|",
    "2.2|Consulta Caja Diaria|form|\\korvex\\caj_caj01|",
    "2.3|Listados|submenu||",
    "2.3.1|Cinta Testigo|form|\\korvex\\forms\\frm_testigo|",
    "2.3.2|Mensual Caja|form|\\korvex\\forms\\frm_caj02m|",
    "2.3.3|Mensual Caja Cpbt Mat|form|\\korvex\\forms\\frm_caj02|",
    "2.3.4|Remitos Detallados|form|\\korvex\\frm_caj02r|",
    "2.3.5|Remitos Mensual|form|\\korvex\\frm_caj02rm|",
    "2.3.6|Presupuestos Detallados|form|\\korvex\\frm_caj02pre|",
    "pad 3|Stock|Alt+S|stock|",
    "3.1|Listados|submenu listados||",
    "3.1.1|Listado de Precios|form|\\korvex\\forms\\frm_sto03p|",
    "3.1.2|Listado de Stock|form|\\korvex\\forms\\frm_sto03s|",
    "3.1.3|Listado de Criticos|form|\\korvex\\forms\\sto_sto07|",
    "3.1.4|Listado de Vencimientos|form|\\korvex\\forms\\sto_sto03v|",
    "3.1.5|Listado Valorizado de Prod.Vendidos|form|\\korvex\\forms\\sto_est011|",
    "3.1.6|Listado Valorizado de Prod.Ingresados|form|\\korvex\\forms\\sto_est012|",
    "3.1.7|Listado por Numero Factura|form|\\korvex\\forms\\frm_lsto013|",
    "3.2|Listados Valorizados|submenu listadosva||",
    "3.2.1|Listado Detallado Valorizado|form|\\korvex\\forms\\frm_sto04|",
    "3.2.2|Listado Totales Por Laboratorios|form|\\korvex\\forms\\frm_sto04t|",
    "3.3|Listados Estadisticos|submenu listadoses||",
    "3.3.1|Vta por Vend./Lab./Fecha|form|\\korvex\\forms\\frm_vtavende|",
    "3.3.2|List.Ventas x Prod.Selec|form|\\korvex\\forms\\frm_estlinea|",
    "3.3.3|List.Ventas x Laboratorio|form|\\korvex\\forms\\frm_labvendido|",
    "3.4|Seguimientos|submenu seguimient||",
    "3.4.1|Productos Ing./Egres.|form|\\korvex\\forms\\frm_sto08|",
    "3.4.2|Productos Vendidos|form|\\korvex\\forms\\frm_sto08v|",
    "3.4.3|Prod.en Negativo|form|\\korvex\\forms\\frm_stoneg|",
    "3.4.4|Prod. Anulados|form|\\korvex\\forms\\frm_critian|",
    "3.5|Mantenimiento|submenu||",
    "3.5.1|Puesta a Cero|form|\\korvex\\forms\\cerostock|",
    "3.5.2|Diferencia de Stock|form|\\korvex\\forms\\sto_difer|",
    "3.6|Descuentos Varios|submenu descuentos||",
    "3.6.1|Descuento x Seccion|form|\\korvex\\forms\\frm_descuent|",
    "3.7||separator||",
    "3.8|Ingrese Prod.Trazables|form|\\korvex\\forms\\frm_trmanual|",
    "3.9|Ingreso Prod. del Kelvaro|form|\\korvex\\forms\\frm_recianmat|",
    "3.10|Visualizo Prod. Recibidos|form, unavailable while open|\\korvex\\forms\\frm_trprmalote|",
    "pad 4|Cta.Cte|Alt+T|ctacte|",
    "4.1|Cumple-Alerta|form|\\korvex\\forms\\cumplealerta|",
    "4.2||separator||",
    "4.3|Listado Clientes|form|\\korvex\\forms\\cli_liscli|",
    "4.4|Listado Recibos|form|\\korvex\\forms\\cli_cli075|",
    "4.5|Detalle de Vta Cta.Cte.|form|\\korvex\\forms\\cli_cli06|"
    "Detalle de Compras de Un Cliente Cta.Cte Determinado",
    "4.6|Listado Vtas Diarias|form|\\korvex\\forms\\frm_cli080|",
    "4.7|Resumen de Cuentas|submenu resumendec||",
    "4.7.1|Resumen Cuenta II|form|\\korvex\\forms\\cli_cli03ne2|"
    "Resumen de Cuenta Detallando el Cliente y Solo el Saldo",
    "4.7.2|Resumen Cuenta III|form|\\korvex\\forms\\cli_cli03nt2|"
    "Resumen Detallando Comprobantes del Periodo Seleccionado",
    "4.8|Listado c/Saldo Total|form|\\korvex\\forms\\frm_cli073|",
    "4.9|Listado c/Saldo Mensual|form|\\korvex\\forms\\frm_cli09|",
    "4.10||separator||",
    "4.11|Recupero Clientes|form|\\korvex\\forms\\frm_recupecli|",
    "pad 5|Proveedores|Alt+P|proveedore|",
    "5.1|A.B.M. Proveedores|form|pro_abmprove|",
    "5.2|Ingreso Comprobantes|form|\\korvex\\forms\\frm_pro08|",
    "5.3|Listados|submenu||",
    "5.3.1|Iva Compras|form|\\korvex\\forms\\frm_pro11|",
    "5.4|Genera Archivo Rentas|form|\\korvex\\forms\\frm_prorenta|",
    "pad 6|Gestion Comercial|Alt+G|gestioncom|",
    "6.1|Listado Iva Ventas|submenu listadoiva||",
    "6.1.1|Iva Ventas Mensual|form|\\korvex\\forms\\frm_ges063|",
    "6.2|Cta.Cte. Tarjetas|submenu ctactetarj||",
    "6.2.1|Resumen Total Periodo|form|c:\\korvex\\forms\\frm_tar003|",
    "pad 7|Mantenimiento|Alt+M|mantenimie|",
    "7.1|ABM Turnos|form|\\korvex\\forms\\frm_turnos|",
    "7.2||separator||",
    "7.3|Obra Sociales|submenu obrasocial||",
    "7.3.1|Presentacion p/Planes|form|\\korvex\\forms\\frm_ges01|",
    "7.4|Pasaje Coberturas Drovel a Zep|form|\\korvex\\forms\\frm_pasacoberturas|",
    "7.5||separator||",
    "7.6|Analisis Imed|submenu analisisim||",
    "7.6.1|Listado Mov.Imed|form|\\korvex\\forms\\lisimed|",
    "7.6.2|Define Carpetas Trab.|form|\\korvex\\forms\\lisimed2|",
    "7.7||separator||",
    "7.8|Control de Tablas|form|\\korvex\\forms\\frm_tablas|",
    "7.9|Control de SysError|form|\\korvex\\forms\\frm_syserror|",
    "pad 8|Pedidos|Alt+D|pedidos|",
    "8.1|A Pedir|form|\\korvex\\forms\\ped_pedido1|",
    "8.2|Generación Pedidos|form|\\korvex\\forms\\ped_ges4sn|",
    "8.3|Visualiza Pedidos|form|\\korvex\\forms\\ped_ges051n|",
    "pad 9|Actualizaciones|Alt+A|actualizac|",
    "9.1|Copiar Desde..|nothing||",
    "9.2|Procesar Archivo|form|\\korvex\\forms\\frm_actprecios|",
    "9.3|Asignar Origen Bases|form|\\korvex\\forms\\frm_asignobases|",
    "pad 10|A Cerca de|Alt+E||\\korvex\\forms\\frm_acercade",
    "pad 11|Modulo Fiscal|Alt+F|modulofisc|",
    "11.1|Epson Fiscal|form|\\korvex\\forms\\fis_conepson|",
    "11.2||separator||",
    "11.3|Epson Hasar|nothing||",
    "pad 12|Salir|Alt+L|salir|",
    "12.1|Salir del Sistema|end the event loop||",
};

// Puts a bar's action into the words used in the third field of the expected lines. Two flags of
// the bar are folded in here, so that the comparison covers them too: whether a form is
// unavailable while open, and the name of a submenu.
std::string actionText(const MenuBar& b) {
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when an action is added.
    switch (b.action) {
        case BarAction::OpenForm:
            return b.unavailableWhileOpen ? "form, unavailable while open" : "form";
        case BarAction::Submenu:
            // Some submenus have no name, such as 2.3, and give the bare word, while 3.1 gives
            // "submenu listados". A name that is lost or added in the model therefore changes the
            // line.
            return b.submenuName.empty() ? "submenu" : "submenu " + b.submenuName;
        case BarAction::EndLoop:
            return "end the event loop";
        case BarAction::Nothing:
            return "nothing";
        case BarAction::Separator:
            return "separator";
    }
    // Reached only with a value that none of the cases handles. No expected line has "?" as its
    // action, so such a bar fails the comparison instead of passing unnoticed.
    return "?";
}

// Walks the bars depth first and appends a line for each to out, the bar itself before those of
// its submenu. The expected list is written in the same order, and the lines are compared by
// position, so the order matters as much as the text.
void flatten(const std::string& prefix, const std::vector<MenuBar>& bars,
             std::vector<std::string>& out) {
    for (const MenuBar& b : bars) {
        // The number grows by one part at each level: prefix "2" and bar 3 give "2.3", and below
        // it bar 1 gives "2.3.1". The bar's own number is used, not its place in the vector, so a
        // wrong number in the model shows.
        std::string n = prefix + "." + std::to_string(b.number);
        // Empty fields keep their separators, so a separator bar such as 1.6 comes out as
        // "1.6||separator||" and a missing text cannot be taken for the field next to it.
        out.push_back(n + "|" + b.prompt + "|" + actionText(b) + "|" + b.formPath + "|" +
                      b.statusText);
        // Called whatever the action is. A bar without a submenu has an empty vector and adds
        // nothing, which ends the recursion, while bars hung by mistake under a form or a
        // separator would appear as extra lines.
        flatten(n, b.submenu, out);
    }
}

TEST(MainMenu, EveryPadAndBarAsTheSystemDefinesThem) {
    std::vector<std::string> got;
    for (const MenuPad& p : mainMenu()) {
        // The pad's line comes before those of its bars. A pad can open a form directly, as pad 10
        // does: its menu name is empty, its form path is filled, and the call below adds no lines
        // for it.
        got.push_back("pad " + std::to_string(p.number) + "|" + p.prompt + "|Alt+" +
                      std::string(1, p.hotKey) + "|" + p.menuName + "|" + p.formPath);
        // The prefix is the bare number, without the word "pad", so the first bar of pad 2 is
        // "2.1".
        flatten(std::to_string(p.number), p.bars, got);
    }
    // Adjacent literals without a comma between them are a single entry, as in 4.5, where the
    // status text stands on a second source line. A comma forgotten between two bars would join
    // them in the same way and leave the list one entry short.
    std::vector<std::string> expected(std::begin(kExpected), std::end(kExpected));
    // Has to stop the test, because the loop below indexes both vectors with the same i and would
    // read past the end of the shorter one.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << "line " << i;
}

TEST(MainMenu, EachHotKeyOpensOnePadAndIsALetterOfItsPrompt) {
    std::set<char> keys;
    for (const MenuPad& p : mainMenu()) {
        // insert reports false for a key that is already in the set, so the second of two pads
        // sharing a hot key fails, and its prompt is printed.
        EXPECT_TRUE(keys.insert(p.hotKey).second) << p.prompt;
        std::string upper;
        for (char c : p.prompt)
            upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The prompt is raised to capitals but the hot key is not, so a hot key stored in lower
        // case fails too. It need not be the first letter: Cajas has C, and Cta.Cte is opened with
        // T, found in "CTA.CTE".
        EXPECT_NE(upper.find(p.hotKey), std::string::npos) << p.prompt;
    }
}

TEST(MainMenu, FormNamesAreTheLastComponentOfTheirPaths) {
    // The part after the last backslash is the name, with or without a drive in front. A path that
    // has no backslash, like the one of bar 5.1, is the name as it stands.
    EXPECT_EQ(formName("\\korvex\\forms\\frm_preventa"), "frm_preventa");
    EXPECT_EQ(formName("c:\\korvex\\forms\\frm_tar003"), "frm_tar003");
    EXPECT_EQ(formName("pro_abmprove"), "pro_abmprove");
    std::vector<std::string> forms = formsOfMenu(mainMenu());
    // The list follows the menu's order, so the form of bar 1.1 comes first.
    EXPECT_EQ(forms.front(), "frm_preventa");
    // A set drops repeated names, so equal sizes mean that no form is listed twice.
    EXPECT_EQ(std::set<std::string>(forms.begin(), forms.end()).size(), forms.size());
    // This form hangs on pad 10 itself and not on a bar, so a walk over the bars alone would miss
    // it.
    EXPECT_NE(std::find(forms.begin(), forms.end(), "frm_acercade"), forms.end());
    // The form of bar 7.9, far down the menu, shows that the walk goes on past the first pads.
    EXPECT_NE(std::find(forms.begin(), forms.end(), "frm_syserror"), forms.end());
}

}  // namespace
}  // namespace korvex::shell
