/*
 * Builds the main menu as a tree of plain values and lists the forms it names. The small helpers
 * each fill in one kind of bar or a pad, build puts them together pad by pad, and mainMenu keeps
 * the one finished copy for the whole run. formsOfMenu walks such a tree, submenus included, and
 * compares forms by bare name, so the folder part of a path plays no role there. The order of the
 * entries in build is the order in which the forms are reported.
 */
#include "shell/core/menu_model.h"

#include <algorithm>

namespace korvex::shell {

// Takes what follows the last backslash, slash or colon, so "c:\korvex\forms\frm_tar003" gives
// "frm_tar003". A path with no separator, such as "pro_abmprove", comes back whole, and one that
// ends in a separator gives an empty name.
std::string formName(std::string_view path) {
    std::size_t cut = path.find_last_of("\\/:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string MenuBar::form() const {
    return formName(formPath);
}

std::string MenuPad::form() const {
    return formName(formPath);
}

namespace {

// Status text is optional and stays empty unless given; in build only bars of the "Cta.Cte" pad
// pass one.
MenuBar form(int n, std::string prompt, std::string path, std::string status = {}) {
    MenuBar b;
    b.number = n;
    b.prompt = std::move(prompt);
    b.action = BarAction::OpenForm;
    b.formPath = std::move(path);
    b.statusText = std::move(status);
    return b;
}

// A separator takes a number of its own, so the numbers of a menu run on across it: in "Ventas"
// the lines are 6 and 8, with bar 7 between them.
MenuBar separator(int n) {
    MenuBar b;
    b.number = n;
    b.prompt.clear();
    b.action = BarAction::Separator;
    return b;
}

// The bar keeps its caption but has an empty formPath, so collect finds no form in it.
MenuBar nothing(int n, std::string prompt) {
    MenuBar b;
    b.number = n;
    b.prompt = std::move(prompt);
    b.action = BarAction::Nothing;
    return b;
}

// The name may be empty, as it is for "Listados" under "Cajas" and "Proveedores" and for
// "Mantenimiento" under "Stock". It therefore cannot serve as a key to find a submenu by; the
// number within the parent can.
MenuBar submenu(int n, std::string prompt, std::string name, std::vector<MenuBar> bars) {
    MenuBar b;
    b.number = n;
    b.prompt = std::move(prompt);
    b.action = BarAction::Submenu;
    b.submenuName = std::move(name);
    b.submenu = std::move(bars);
    return b;
}

// Leaves the pad's own formPath empty. A pad that opens a form directly needs it set afterwards,
// as build does for "A Cerca de".
MenuPad pad(int n, std::string prompt, char key, std::string menu, std::vector<MenuBar> bars) {
    MenuPad p;
    p.number = n;
    p.prompt = std::move(prompt);
    p.hotKey = key;
    p.menuName = std::move(menu);
    p.bars = std::move(bars);
    return p;
}

// Pads are numbered by hand in the order they are pushed, 1 to 12, and a new one needs both a free
// number and a free hot key. The letters in use are V, C, S, T, P, G, M, D, A, E, F and L.
std::vector<MenuPad> build() {
    std::vector<MenuPad> m;
    m.push_back(
        pad(1, "Ventas", 'V', "ventas",
            {
                form(1, "EPSON Pre-Ventas", "\\korvex\\forms\\frm_preventa"),
                form(2, "EPSON Cierres", "\\korvex\\forms\\frm_cierres_epson"),
                form(3, "EPSON Reporte Mem.Fiscal por Z", "\\korvex\\form\\frm_se409"),
                form(4, "EPSON Reporte Memoria Fiscal por Fecha", "\\korvex\\form\\frm_se408"),
                form(5, "EPSON NotaCredito", "\\korvex\\forms\\frm_ncreditofisepson"),
                separator(6),
                form(7, "Anula Pre-Venta", "\\korvex\\forms\\frm_anulapreventa"),
                separator(8),
                form(9, "EPSON Registradora", "\\korvex\\forms\\frm_registradora"),
            }));
    // The forms here lie in different folders, some in "\korvex\forms" and some directly in
    // "\korvex". The bars inside the submenu are numbered from 1 again, so a number identifies a
    // bar only within its own list.
    m.push_back(pad(2, "Cajas", 'C', "cajas",
                    {
                        form(1, "Cambia Nro Caja", "\\korvex\\forms\\caj_carcajas"),
                        form(2, "Consulta Caja Diaria", "\\korvex\\caj_caj01"),
                        submenu(3, "Listados", "",
                                {
                                    form(1, "Cinta Testigo", "\\korvex\\forms\\frm_testigo"),
                                    form(2, "Mensual Caja", "\\korvex\\forms\\frm_caj02m"),
                                    form(3, "Mensual Caja Cpbt Mat", "\\korvex\\forms\\frm_caj02"),
                                    form(4, "Remitos Detallados", "\\korvex\\frm_caj02r"),
                                    form(5, "Remitos Mensual", "\\korvex\\frm_caj02rm"),
                                    form(6, "Presupuestos Detallados", "\\korvex\\frm_caj02pre"),
                                }),
                    }));
    {
        // Made ahead of the list because form has no parameter for unavailableWhileOpen. The flag
        // has to be set before the bar is named in the list below, since the list takes a copy and
        // a later change would not reach the menu.
        MenuBar received = form(10, "Visualizo Prod. Recibidos", "\\korvex\\forms\\frm_trprmalote");
        received.unavailableWhileOpen = true;
        m.push_back(pad(
            3, "Stock", 'S', "stock",
            {
                submenu(1, "Listados", "listados",
                        {
                            form(1, "Listado de Precios", "\\korvex\\forms\\frm_sto03p"),
                            form(2, "Listado de Stock", "\\korvex\\forms\\frm_sto03s"),
                            form(3, "Listado de Criticos", "\\korvex\\forms\\sto_sto07"),
                            form(4, "Listado de Vencimientos", "\\korvex\\forms\\sto_sto03v"),
                            form(5, "Listado Valorizado de Prod.Vendidos",
                                 "\\korvex\\forms\\sto_est011"),
                            form(6, "Listado Valorizado de Prod.Ingresados",
                                 "\\korvex\\forms\\sto_est012"),
                            form(7, "Listado por Numero Factura", "\\korvex\\forms\\frm_lsto013"),
                        }),
                submenu(
                    2, "Listados Valorizados", "listadosva",
                    {
                        form(1, "Listado Detallado Valorizado", "\\korvex\\forms\\frm_sto04"),
                        form(2, "Listado Totales Por Laboratorios", "\\korvex\\forms\\frm_sto04t"),
                    }),
                submenu(3, "Listados Estadisticos", "listadoses",
                        {
                            form(1, "Vta por Vend./Lab./Fecha", "\\korvex\\forms\\frm_vtavende"),
                            form(2, "List.Ventas x Prod.Selec", "\\korvex\\forms\\frm_estlinea"),
                            form(3, "List.Ventas x Laboratorio", "\\korvex\\forms\\frm_labvendido"),
                        }),
                submenu(4, "Seguimientos", "seguimient",
                        {
                            form(1, "Productos Ing./Egres.", "\\korvex\\forms\\frm_sto08"),
                            form(2, "Productos Vendidos", "\\korvex\\forms\\frm_sto08v"),
                            form(3, "Prod.en Negativo", "\\korvex\\forms\\frm_stoneg"),
                            form(4, "Prod. Anulados", "\\korvex\\forms\\frm_critian"),
                        }),
                submenu(5, "Mantenimiento", "",
                        {
                            form(1, "Puesta a Cero", "\\korvex\\forms\\cerostock"),
                            form(2, "Diferencia de Stock", "\\korvex\\forms\\sto_difer"),
                        }),
                submenu(6, "Descuentos Varios", "descuentos",
                        {
                            form(1, "Descuento x Seccion", "\\korvex\\forms\\frm_descuent"),
                        }),
                separator(7),
                form(8, "Ingrese Prod.Trazables", "\\korvex\\forms\\frm_trmanual"),
                form(9, "Ingreso Prod. del Kelvaro", "\\korvex\\forms\\frm_recianmat"),
                received,
            }));
    }
    // C already opens "Cajas", so this pad answers to the T of its prompt.
    m.push_back(
        pad(4, "Cta.Cte", 'T', "ctacte",
            {
                form(1, "Cumple-Alerta", "\\korvex\\forms\\cumplealerta"),
                separator(2),
                form(3, "Listado Clientes", "\\korvex\\forms\\cli_liscli"),
                form(4, "Listado Recibos", "\\korvex\\forms\\cli_cli075"),
                form(5, "Detalle de Vta Cta.Cte.", "\\korvex\\forms\\cli_cli06",
                     "Detalle de Compras de Un Cliente Cta.Cte Determinado"),
                form(6, "Listado Vtas Diarias", "\\korvex\\forms\\frm_cli080"),
                submenu(7, "Resumen de Cuentas", "resumendec",
                        {
                            form(1, "Resumen Cuenta II", "\\korvex\\forms\\cli_cli03ne2",
                                 "Resumen de Cuenta Detallando el Cliente y Solo el Saldo"),
                            form(2, "Resumen Cuenta III", "\\korvex\\forms\\cli_cli03nt2",
                                 "Resumen Detallando Comprobantes del Periodo Seleccionado"),
                        }),
                form(8, "Listado c/Saldo Total", "\\korvex\\forms\\frm_cli073"),
                form(9, "Listado c/Saldo Mensual", "\\korvex\\forms\\frm_cli09"),
                separator(10),
                form(11, "Recupero Clientes", "\\korvex\\forms\\frm_recupecli"),
            }));
    // The first bar names its form without a folder; form() gives the same text back, so it is
    // looked up by bare name like the others.
    m.push_back(
        pad(5, "Proveedores", 'P', "proveedore",
            {
                form(1, "A.B.M. Proveedores", "pro_abmprove"),
                form(2, "Ingreso Comprobantes", "\\korvex\\forms\\frm_pro08"),
                submenu(3, "Listados", "", {form(1, "Iva Compras", "\\korvex\\forms\\frm_pro11")}),
                form(4, "Genera Archivo Rentas", "\\korvex\\forms\\frm_prorenta"),
            }));
    // Both submenus hold a single form. The second path carries a drive letter, which formName
    // drops along with the folders.
    m.push_back(
        pad(6, "Gestion Comercial", 'G', "gestioncom",
            {
                submenu(1, "Listado Iva Ventas", "listadoiva",
                        {form(1, "Iva Ventas Mensual", "\\korvex\\forms\\frm_ges063")}),
                submenu(2, "Cta.Cte. Tarjetas", "ctactetarj",
                        {form(1, "Resumen Total Periodo", "c:\\korvex\\forms\\frm_tar003")}),
            }));
    m.push_back(
        pad(7, "Mantenimiento", 'M', "mantenimie",
            {
                form(1, "ABM Turnos", "\\korvex\\forms\\frm_turnos"),
                separator(2),
                submenu(3, "Obra Sociales", "obrasocial",
                        {form(1, "Presentacion p/Planes", "\\korvex\\forms\\frm_ges01")}),
                form(4, "Pasaje Coberturas Drovel a Zep", "\\korvex\\forms\\frm_pasacoberturas"),
                separator(5),
                submenu(6, "Analisis Imed", "analisisim",
                        {
                            form(1, "Listado Mov.Imed", "\\korvex\\forms\\lisimed"),
                            form(2, "Define Carpetas Trab.", "\\korvex\\forms\\lisimed2"),
                        }),
                separator(7),
                form(8, "Control de Tablas", "\\korvex\\forms\\frm_tablas"),
                form(9, "Control de SysError", "\\korvex\\forms\\frm_syserror"),
            }));
    // P belongs to "Proveedores", so the key here is D. One caption holds an accented letter, and
    // because prompts are UTF-8 this source has to be saved in that encoding too.
    m.push_back(pad(8, "Pedidos", 'D', "pedidos",
                    {
                        form(1, "A Pedir", "\\korvex\\forms\\ped_pedido1"),
                        form(2, "Generación Pedidos", "\\korvex\\forms\\ped_ges4sn"),
                        form(3, "Visualiza Pedidos", "\\korvex\\forms\\ped_ges051n"),
                    }));
    {
        // The legacy "Procesar Archivo" did nothing; it opens the update
        // form, which stays disabled until that form exists.
        MenuBar process = form(2, "Procesar Archivo", "\\korvex\\forms\\frm_actprecios");
        // Only bars 2 and 3 name a form, so this pad adds frm_actprecios and frm_asignobases to
        // the list of formsOfMenu.
        m.push_back(pad(9, "Actualizaciones", 'A', "actualizac",
                        {
                            nothing(1, "Copiar Desde.."),
                            process,
                            form(3, "Asignar Origen Bases", "\\korvex\\forms\\frm_asignobases"),
                        }));
    }
    {
        // With no bars and no menu name, the pad's action is its formPath alone, which must be set
        // before the push copies the pad. A and C are the keys of other pads, which leaves E.
        MenuPad about = pad(10, "A Cerca de", 'E', "", {});
        about.formPath = "\\korvex\\forms\\frm_acercade";
        m.push_back(about);
    }
    m.push_back(pad(11, "Modulo Fiscal", 'F', "modulofisc",
                    {
                        form(1, "Epson Fiscal", "\\korvex\\forms\\fis_conepson"),
                        separator(2),
                        nothing(3, "Epson Hasar"),
                    }));
    {
        // No helper makes an EndLoop bar, as this is the only one. Its formPath stays empty, so it
        // adds nothing to the list of forms.
        MenuBar exit;
        exit.number = 1;
        exit.prompt = "Salir del Sistema";
        exit.action = BarAction::EndLoop;
        m.push_back(pad(12, "Salir", 'L', "salir", {exit}));
    }
    return m;
}

// Adds the forms of `bars` and of everything below them to `out`. The same `out` is handed down
// through the recursion and from pad to pad, so a form named in two menus is listed once, at its
// first place.
void collect(const std::vector<MenuBar>& bars, std::vector<std::string>& out) {
    for (const MenuBar& b : bars) {
        if (b.action == BarAction::OpenForm) {
            std::string f = b.form();
            // A linear search over a vector keeps menu order, which a sorted set would lose; with
            // a menu of this size the cost does not matter.
            if (std::find(out.begin(), out.end(), f) == out.end())
                out.push_back(f);
        }
        // Called for every bar, whatever its action. A bar without a submenu has an empty list,
        // and that is what ends the recursion.
        collect(b.submenu, out);
    }
}

}  // namespace

const std::vector<MenuPad>& mainMenu() {
    // Built on the first call and never changed afterwards, so the reference and everything inside
    // it stay valid for the rest of the run.
    static const std::vector<MenuPad> menu = build();
    return menu;
}

std::vector<std::string> formsOfMenu(const std::vector<MenuPad>& menu) {
    std::vector<std::string> out;
    for (const MenuPad& p : menu) {
        // A pad's own form comes before the forms of its bars. The test for an empty path matters:
        // without it, the pads that only open a menu would put an empty name in the list.
        if (!p.formPath.empty() && std::find(out.begin(), out.end(), p.form()) == out.end())
            out.push_back(p.form());
        collect(p.bars, out);
    }
    return out;
}

}  // namespace korvex::shell
