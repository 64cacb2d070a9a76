// `compara` run by name, as `korvex --run compara` runs it, over the fixture
// site: the rows of the open cash's pending pre-sales as the browse window
// shows them (recorded by the program's recording interaction), in the order
// the selection finds them, and the table a failed run could not open named
// to the operator.
#include <gtest/gtest.h>

#include <filesystem>

#include "invoicing/core/tables.h"
#include "invoicing/core/tests/site.h"
#include "invoicing/forms/compara.h"
#include "invoicing/forms/register_forms.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/os/paths.h"
#include "shell/forms/form_registry.h"
#include "shell/forms/recording_interaction.h"
#include "tests/support/temp_dir.h"

namespace korvex::invoicing::forms {
namespace {

using presale::PresaleSpec;

// Pre-sale 40 of point 1 with lines of sellers 01 and 02, pre-sale 40 of
// point 2 (seller 03), pre-sale 41 printed, pre-sale 42 of another cash.
struct ComparaSite {
    testing::Site site;
    korvex::testing::TempDir records;
    std::filesystem::path record = records / "record";
    shell::forms::RecordingInteraction ui{QString::fromStdString(record.string())};
    shell::forms::FormRegistry registry;

    ComparaSite() {
        os::setPaths(os::PathMapper(site.root()));
        korvex::forms::setInteraction(&ui);
        registerInvoicingForms(registry);
        PresaleSpec a = presale::walkIn(40, 1);
        a.time = "11:00:00";
        site.write(a);
        PresaleSpec b = presale::walkIn(40, 2);
        b.time = "09:00:00";
        for (presale::Line& l : b.lines)
            l.seller = "03";
        site.write(b);
        const Presale printed = site.write(presale::walkIn(41, 1));
        testing::Recorder log;
        EXPECT_EQ(rekeyPrinted(site.context(log), printed, "B002", PrintOutcome::printed(7),
                               ListCleanup::Keep)
                      .status,
                  CloseStatus::Done);
        PresaleSpec other = presale::walkIn(42, 1);
        site.write(other);
        moveToCash(42, "20261225");
    }
    ~ComparaSite() { korvex::forms::setInteraction(nullptr); }

    void moveToCash(std::int64_t number, const char* cashDate) {
        table::Table d = table::Table::open(site.folder().file("DIARIO"), tables::diario());
        d.scan([&](std::uint32_t n, const table::Record& r) {
            if (r.getDecimal("DIANRO").toInt64() == number) {
                table::Record w = r;
                w.setDate("DIAFECTUR", cashDate);
                EXPECT_TRUE(d.lockRecord(n));
                d.goTo(n);
                d.write(w);
                d.unlockRecord(n);
            }
            return true;
        });
    }
    std::vector<std::string> tableBytes(const char* name) const {
        std::vector<std::string> out;
        table::Table t = table::Table::open(site.folder().file(name));
        t.scan([&](std::uint32_t, const table::Record& r) {
            out.emplace_back(r.bytes());
            return true;
        });
        return out;
    }
};

TEST(compara, ShowsThePendingPresalesOfTheOpenCashAsFound) {
    ComparaSite s;
    const auto diario = s.tableBytes("DIARIO");
    const auto movim = s.tableBytes("MOVIM");
    ASSERT_TRUE(s.registry.hasProgram("compara"));
    EXPECT_EQ(s.registry.run("compara", {}), nullptr);
    // Record order: pre-sale 40 of point 1 (written first) with a row per
    // seller, then point 2's; 41 was printed and 42 belongs to another cash.
    // Each walk-in is two packs at 1500.00 (exempt: 3000.00) and a perfume at
    // 950.00 (785.12 taxed + 164.88 VAT at 21 %); cash pays the exempt part
    // in diacaj01 and the taxed part in diacaj02; no tax number.
    const std::string amounts =
        "\t\t3000.00\t785.12\t164.88\t0.00\t0.00\t0.00"
        "\t3000.00\t950.00\t0.00\t0.00\t0.00\t0.00\t0.00\n";
    EXPECT_EQ(korvex::testing::readFile(s.record),
              "browse\nPreventas Pendientes\n"
              "26/12/2026\t11:00:00\t0X\t0001\t40\tCONSUMIDOR FINAL\t01" +
                  amounts + "26/12/2026\t11:00:00\t0X\t0001\t40\tCONSUMIDOR FINAL\t02" + amounts +
                  "26/12/2026\t09:00:00\t0X\t0002\t40\tCONSUMIDOR FINAL\t03" + amounts + ".\n");
    // Nothing was written.
    EXPECT_EQ(s.tableBytes("DIARIO"), diario);
    EXPECT_EQ(s.tableBytes("MOVIM"), movim);
}

// A table it cannot open ends the run with the error boundary's message,
// which names the table; nothing is shown in the browse window.
TEST(compara, AMissingTableIsNamedAndNothingIsShown) {
    ComparaSite s;
    std::filesystem::remove(s.site.folder().file("MOVIM"));
    korvex::forms::guarded("compara", [&] { s.registry.run("compara", {}); });
    const std::string record = korvex::testing::readFile(s.record);
    EXPECT_EQ(record.rfind("message\nMENSAJE DEL SISTEMA\n", 0), 0u) << record;
    EXPECT_NE(record.find("NO SE ENCUENTRA LA TABLA MOVIM"), std::string::npos) << record;
    EXPECT_EQ(record.find("browse"), std::string::npos) << record;
}

}  // namespace
}  // namespace korvex::invoicing::forms
