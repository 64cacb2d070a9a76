// bench_stock_listings [listing]
// A year of a site: 60,000 products; a CRITICO of 1,000,000 rows over 365 days
// between 07:00 and 23:00 (600,000 of the counter-sale program's types below
// '49', 150,000 returns 'AN', 200,000 traceable units received '40' with their
// expiry in the year, 50,000 taken out); a MOVIM of 1,000,000 lines over the
// year, by ten sellers. Each listing runs as the operator's Run does (runListing over the
// form's own declaration: selection, work tables, count, title lines,
// pagination) until its first page is drawn offscreen, in a child process of
// its own, so that each peak memory is the listing's: frm_critian,
// sto_sto03v, sto_est012 and sto_est011 over the whole year, sto_sto07 for one
// day and frm_lsto013 for one invoice; frm_vtavende over one month with its
// preset ranges, frm_labvendido for one laboratory over the year, and
// frm_sto08 / frm_sto08v for one product of some 300 rows in the year, and
// frm_estlinea with 500 products marked over the year. One line each: time (s),
// peak (MB), rows, pages. With a listing's name, only that one runs (in this process).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "invoicing/core/tables.h"
#include "platform/forms/interaction.h"
#include "platform/forms/listing.h"
#include "platform/forms/public_variables.h"
#include "platform/os/paths.h"
#include "platform/report/renderer.h"
#include "platform/table/table.h"
#include "shell/core/data_folder_map.h"
#include "shell/core/tables.h"
#include "stock/core/tables.h"
#include "stock/core/tlinea.h"
#include "stock/forms/frm_estlinea.h"
#include "stock/forms/frm_lsto013.h"
#include "stock/forms/frm_sto08.h"
#include "stock/forms/log_listings.h"
#include "stock/forms/sales_statistics.h"

using namespace korvex;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kProducts = 60000;
constexpr long kLogRows = 1000000;
constexpr long kLines = 1000000;
constexpr int kDays = 365;
// The invoice frm_lsto013 lists: its day, point and number (below).
constexpr const char* kInvoiceDay = "20260315";

std::string code(int i) {
    std::string s = std::to_string(i + 1);
    return std::string(7 - s.size(), ' ') + s;
}

// Day `d` of 2026 as yyyymmdd.
std::string day(int d) {
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int m = 0;
    while (d >= lengths[m]) {
        d -= lengths[m];
        ++m;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "2026%02d%02d", m + 1, d + 1);
    return buf;
}

std::string time(int seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return buf;
}

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void buildSite(const std::filesystem::path& root) {
    const std::filesystem::path data = root / "c" / "oldsys" / "prg" / "dbf";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(root / "c" / "korvex" / "data");
    std::mt19937 rng(31);
    std::uniform_int_distribution<int> product(0, kProducts - 1), dayOf(0, kDays - 1),
        hour(7 * 3600, 23 * 3600);

    // Created with their definitions, filled through handles without indexes:
    // the listings read every row and open no index either.
    table::Table::create(data / "STOCK.DBF", stock::tables::stock().fields);
    table::Table::create(data / "CRITICO.DBF", stock::tables::critico().fields);
    table::Table::create(data / "MOVIM.DBF", invoicing::tables::movim().fields);
    table::Table::create(data / "VENDE.DBF", shell::tables::vende().fields);
    {
        table::Table t = table::Table::open(data / "VENDE.DBF");
        table::Record r = t.blankRecord();
        for (int i = 1; i <= 10; ++i) {
            char c[3];
            std::snprintf(c, sizeof c, "%02d", i % 100);
            r.setString("VENCOD", c);
            r.setString("VENNOM", std::string("VENDEDOR ") + c);
            t.append(r);
        }
    }
    {
        table::Table t = table::Table::open(data / "STOCK.DBF");
        table::Record r = t.blankRecord();
        for (int i = 0; i < kProducts; ++i) {
            r.setString("CODIGO", code(i));
            r.setString("NOMBRE", "PRODUCTO " + std::to_string(kProducts - i));
            r.setString("PRESENTA", "COMP X " + std::to_string(10 + i % 20));
            r.setString("LABORATOR", "LAB " + std::to_string(i % 300));
            r.setString("LABORA", std::to_string(100 + i % 300));
            r.setDecimal("PRECIO", table::Decimal(100 + i % 9000, 2));
            // Five products in six have stock.
            r.setInt("STOACT", i % 6 == 0 ? 0 : 5);
            r.setInt("STOFRA", i % 4);
            r.setInt("UNIDADES", i % 50 == 0 ? 0 : 10);
            r.setString("SECCION", i % 3 == 0 ? "P" : "F");
            r.setString("BAJAS", "0");
            t.append(r);
        }
    }
    {
        table::Table t = table::Table::open(data / "CRITICO.DBF");
        table::Record r = t.blankRecord();
        for (long i = 0; i < kLogRows; ++i) {
            const long k = i % 20;  // 12 outside, 3 returns, 4 receipts, 1 removal in 20
            const int d = dayOf(rng);
            r.clear();
            // Product 1 is followed: some 300 rows in the year.
            r.setString("CRICOD", code(i % 3500 == 0 ? 0 : product(rng)));
            r.setDate("CRIFEC", day(d));
            r.setString("CRIHOR", time(hour(rng)));
            r.setInt("CRICAN", 1);
            r.setString("CRIOPE", "01");
            if (k < 12) {
                r.setString("CRITIP", k % 2 ? "01" : "05");
                r.setInt("CRIANT", 5);
                r.setInt("CRIACT", 4);
            } else if (k < 15) {
                r.setString("CRITIP", "AN");
                r.setString("CRIOPE", "99");
                r.setInt("CRIANT", 4);
                r.setInt("CRIACT", 5);
                r.setString("CRITEM", "0001");
                r.setString("CRINRO", std::string(8 - std::to_string(i).size(), ' ') +
                                          std::to_string(i % 100000000));
                r.setString("CRIFRAENT", k == 14 ? "F" : " ");
            } else if (k < 19) {
                // 200,000 receipts on 10,000 invoices of 20 units, each invoice
                // received on one day.
                const long invoice = (i / 20) % 10000;
                r.setString("CRITIP", "40");
                r.setDate("CRIFEC", day(static_cast<int>(invoice % kDays)));
                r.setDate("CRIVEN", day(static_cast<int>(invoice % kDays)));
                r.setInt("CRIANT", 4);
                r.setInt("CRIACT", 5);
                r.setString("CRIPRO", "0001");
                r.setString("CRITEM", "0002");
                const std::string n = std::to_string(invoice + 1);
                r.setString("CRINRO", std::string(8 - n.size(), ' ') + n);
                r.setString("CRIFRAENT", "C");
            } else {
                r.setString("CRITIP", "40");
                r.setInt("CRIANT", 5);
                r.setInt("CRIACT", 4);
                r.setString("CRIFRAENT", "C");
            }
            t.append(r);
        }
    }
    {
        table::Table t = table::Table::open(data / "MOVIM.DBF");
        table::Record r = t.blankRecord();
        for (long i = 0; i < kLines; ++i) {
            r.setString("MOVART", code(i % 3500 == 0 ? 0 : product(rng)));
            r.setDate("MOVFEC", day(dayOf(rng)));
            r.setInt("MOVCAN", i % 5 == 0 ? 0 : 1);
            r.setInt("MOVFRA", i % 5 == 0 ? 3 : 0);
            r.setString("MOVEST", i % 40 == 0 ? "A" : " ");
            char vend[3];
            std::snprintf(vend, sizeof vend, "%02d", static_cast<int>(1 + i % 10));
            r.setString("MOVVEND", vend);
            r.setDecimal("MOVPUN", table::Decimal(1000 + i % 500, 2));
            t.append(r);
        }
    }
}

// The index files the follow-up seeks through (CRI1, MOV2), built once here
// as a site keeps them, so that no run rebuilds them.
void buildFollowUpIndexes(const std::filesystem::path& root) {
    const std::filesystem::path data = root / "c" / "oldsys" / "prg" / "dbf";
    table::Table::open(data / "CRITICO.DBF", stock::tables::critico());
    table::Table::open(data / "MOVIM.DBF",
                       std::vector<table::IndexDef>{invoicing::tables::movim().indexes.at(1)});
}

class FixedTitles : public forms::TitleLineSource {
  public:
    forms::TitleLines read() override { return {"FARMACIA", "CALLE 1", "CUIT"}; }
};

// Answers nothing; the preview draws the first page offscreen.
class OffscreenPreview : public forms::Interaction {
  public:
    forms::Answer message(const forms::MessageBox& b) override { return b.defaultAnswer; }
    void waitMessage(const QString&) override {}
    void notice(const QString&, int) override {}
    std::optional<int> pickList(const QString&, const QStringList&, int) override {
        return std::nullopt;
    }
    std::optional<QString> openFile(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> chooseFolder(const QString&, const QString&) override {
        return std::nullopt;
    }
    bool choosePrinter() override { return false; }
    bool pageSetup() override { return false; }
    void browse(const QString&, const report::Dataset&) override {}
    void preview(const report::Document& doc) override {
        QImage page(1240, 1754, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        report::Renderer::paintPage(doc, 0, painter, QRectF(0, 0, page.width(), page.height()));
        pages = doc.pages.size();
    }
    bool print(const report::Document&, QString*) override { return false; }
    std::size_t pages = 0;
};

struct Listing {
    const char* name;
    forms::ListingDeclaration (*declare)();
    void (*inputs)(forms::PublicVariables&);
    // What the operator did before Run (the marks of frm_estlinea), untimed.
    void (*before)() = nullptr;
};

// frm_estlinea's list of every product with the first 500 marked, and the
// data-folder map whose item 1 names the folder of MOVIM.
void markFiveHundred() {
    table::Table::create(shell::dataFolderMapFile(os::paths()), shell::tables::mappath().fields);
    {
        table::Table map = table::Table::open(shell::dataFolderMapFile(os::paths()));
        table::Record m = map.blankRecord();
        m.setInt("ITEM", 1);
        m.setString("PATH", "\\oldsys\\prg\\dbf");
        map.append(m);
    }
    table::Table stock =
        table::Table::open(os::paths().mapFile("\\oldsys\\prg\\dbf\\STOCK", ".dbf"));
    table::Result rows = stock::selectTlinea(stock, "");
    std::vector<table::Result::Row> marked = rows.rows();
    for (std::size_t i = 0; i < marked.size() && i < 500; ++i)
        marked[i * (marked.size() / 500)][0] = table::Value::text("X");
    rows.setRows(std::move(marked));
    table::writeWorkTable(rows, os::paths().mapFile("\\korvex\\data\\tlinea", ".dbf"));
}

void year(forms::PublicVariables& v) {
    v.setPeriod({"20260101"}, {"20261231"});
}

const Listing kListings[] = {
    {"frm_critian", stock::forms::frm_critianListing, year},
    {"sto_sto03v", stock::forms::sto_sto03vListing, year},
    {"sto_est012", stock::forms::sto_est012Listing, year},
    {"sto_est011", stock::forms::sto_est011Listing, year},
    {"sto_sto07", stock::forms::sto_sto07Listing,
     [](forms::PublicVariables& v) {
         v.setDate("fed", {"20260610"});
         v.setText("hod", "07.00.00");
         v.setText("hoh", "23.59.59");
     }},
    {"frm_vtavende", stock::forms::frm_vtavendeListing,
     [](forms::PublicVariables& v) {
         v.setPeriod({"20260601"}, {"20260630"});
         v.setText("vended", "01");
         v.setText("vendeh", "99");
         v.setText("labd", "001");
         v.setText("labh", "999");
     }},
    {"frm_labvendido", stock::forms::frm_labvendidoListing,
     [](forms::PublicVariables& v) {
         year(v);
         v.setText("cdla", "150");
     }},
    {"frm_sto08", stock::forms::frm_sto08Listing,
     [](forms::PublicVariables& v) {
         year(v);
         v.setText("codigo", "      1");
     }},
    {"frm_sto08v", stock::forms::frm_sto08vListing,
     [](forms::PublicVariables& v) {
         year(v);
         v.setText("codigo", "      1");
     }},
    {"frm_estlinea", stock::forms::frm_estlineaListing, year, markFiveHundred},
    {"frm_lsto013", stock::forms::frm_lsto013Listing,
     [](forms::PublicVariables& v) {
         // Invoice 74 is received on day 73 of the year (from 0), 15 March.
         v.setDate("fed", {kInvoiceDay});
         v.setText("tem", "0002");
         v.set("nrof", report::Value::number(report::Decimal::of(74, 0)));
     }},
};

int runOne(const Listing& l, const std::filesystem::path& root, int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    os::setPaths(os::PathMapper(root));
    forms::PublicVariables vars;
    forms::ListingDeclaration d = l.declare();
    for (const auto& [name, value] : d.declares)
        vars.declare(name, value);
    for (const forms::ListingDate& date : d.dates)
        vars.declare(date.variable, report::Value::date({}));
    for (const forms::ListingInput& in : d.inputs)
        vars.declare(in.variable, in.number ? report::Value::number(report::Decimal::of(0, 0))
                                            : report::Value::text(""));
    l.inputs(vars);
    if (l.before)
        l.before();
    OffscreenPreview ui;
    FixedTitles titles;
    forms::ListingServices services;
    services.ui = &ui;
    services.vars = &vars;
    services.titles = &titles;
    services.reportFolders = {KORVEX_REPORTS_DIR};
    const auto t0 = Clock::now();
    forms::ListingRun run = forms::runListing(d, services);
    const auto t1 = Clock::now();
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s: %.2f s, peak %.0f MB (%zu rows, %zu pages)\n", l.name, seconds(t0, t1),
                usage.ru_maxrss / 1024.0, run.count, ui.pages);
    std::fflush(stdout);
    return run.previewed || run.count == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const char* only = argc > 1 ? argv[1] : nullptr;
    if (only && std::none_of(std::begin(kListings), std::end(kListings),
                             [&](const Listing& l) { return std::strcmp(l.name, only) == 0; })) {
        std::fprintf(stderr, "usage: bench_stock_listings [listing]\n");
        return 2;
    }
    auto root =
        std::filesystem::temp_directory_path() / ("bench_stock_year_" + std::to_string(getpid()));
    auto t0 = Clock::now();
    buildSite(root);
    buildFollowUpIndexes(root);
    std::printf("setup: %d products, %ld log rows, %ld lines in %.1f s\n", kProducts, kLogRows,
                kLines, seconds(t0, Clock::now()));
    std::fflush(stdout);
    int status = 0;
    for (const Listing& l : kListings) {
        if (only && std::strcmp(l.name, only) != 0)
            continue;
        const pid_t child = fork();
        if (child == 0)
            _exit(runOne(l, root, argc, argv));
        int st = 0;
        waitpid(child, &st, 0);
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
            std::fprintf(stderr, "%s failed\n", l.name);
            status = 1;
        }
    }
    std::filesystem::remove_all(root);
    return status;
}
