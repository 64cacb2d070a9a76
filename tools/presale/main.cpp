// presale: the counter-sale stand-in on the command line (see README.md).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/tables.h"
#include "invoicing/core/voucher.h"
#include "platform/os/paths.h"
#include "platform/table/table.h"
#include "tools/presale/fixture.h"
#include "tools/presale/presale.h"

namespace {

using namespace korvex;

// Returning the status lets a caller end with a plain return usage(). The 2 keeps a wrong command
// line apart from the 1 given for an exception or a missing engine row.
int usage() {
    std::cerr << "usage: presale [--root DIR] site [--date yyyymmdd] [--puntov D] [--pprevta D]\n"
                 "                              [--sigla CODE] [--list S|N] [--port COMn]\n"
                 "       presale [--root DIR] write SHAPE NUMBER [--point D] [--date yyyymmdd]\n"
                 "                              [--customer CODE] [--no-index] [--trigger]\n"
                 "SHAPE: walkin, account, insurer, coinsurer, card\n";
    return 2;
}

// Takes exactly one ASCII digit: "7" gives 7, while an empty text, "12" or "-1" throws, which main
// reports with status 1.
int digit(const std::string& s) {
    if (s.size() != 1 || s[0] < '0' || s[0] > '9')
        throw std::invalid_argument("not a digit: " + s);
    return s[0] - '0';
}

// Parses by consumption: each option found is cut out of args, and what remains must match the
// command's exact count of positional arguments, so surplus words end in usage. args is taken by
// value because it is edited on the way.
int run(std::vector<std::string> args) {
    std::filesystem::path root = os::defaultRoot();
    // The root is recognised only ahead of the command; once it is erased, args[0] is the command
    // in either case.
    if (args.size() >= 2 && args[0] == "--root") {
        root = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty())
        return usage();
    const os::PathMapper mapper(root);
    const std::string command = args[0];
    // Takes the word after the first match as the value and removes both. An option given last,
    // without a value, is not matched because of the i + 1 bound, so it stays in args and counts
    // as a surplus word.
    auto option = [&](std::string_view name, std::string& value) {
        for (std::size_t i = 1; i + 1 < args.size(); ++i)
            if (args[i] == name) {
                value = args[i + 1];
                args.erase(args.begin() + static_cast<long>(i),
                           args.begin() + static_cast<long>(i) + 2);
                return true;
            }
        return false;
    };
    auto flag = [&](std::string_view name) {
        for (std::size_t i = 1; i < args.size(); ++i)
            if (args[i] == name) {
                args.erase(args.begin() + static_cast<long>(i));
                return true;
            }
        return false;
    };

    if (command == "site") {
        presale::FixtureOptions o;
        std::string v;
        if (option("--date", v))
            o.cashDate = v;
        if (option("--puntov", v))
            o.puntov = digit(v);
        if (option("--pprevta", v))
            o.pprevta = digit(v);
        if (option("--sigla", v))
            o.sigla = v;
        if (option("--list", v)) {
            if (v != "S" && v != "N")
                return usage();
            o.listMode = v[0];
        }
        if (option("--port", v))
            o.port = v;
        if (args.size() != 1)
            return usage();
        presale::createFixtureSite(mapper, o);
        std::cout << "site written under " << root.string() << "\n";
        return 0;
    }

    if (command == "write") {
        std::string v, date, customer, point;
        // The options are removed before the count is checked, so shape and number end up at
        // args[1] and args[2] wherever the options stood.
        option("--date", date);
        const bool customerGiven = option("--customer", customer);
        const bool pointGiven = option("--point", point);
        const bool noIndex = flag("--no-index");
        const bool trigger = flag("--trigger");
        if (args.size() != 3)
            return usage();
        const std::string shape = args[1];
        const long long number = std::stoll(args[2]);

        // The pre-sale point and the trigger folder as the site's printer
        // configuration gives them (the data copy for the point, as the
        // pending pre-sale form reads it; the engine's copy for the trigger).
        std::optional<engine::tables::PrinterSetup> data =
            engine::tables::readConffis(mapper.mapFile(engine::tables::kDataConffisPath, ".dbf"),
                                        engine::tables::ConffisRow::FirstMarked);
        // A point on the command line wins, then PPREVTA of the marked row, and 0 if no such row
        // was found.
        const int pointDigit = pointGiven ? digit(point) : data ? data->pprevta : 0;

        presale::PresaleSpec wanted;
        if (shape == "walkin")
            wanted = presale::walkIn(number, pointDigit);
        else if (shape == "account")
            wanted = presale::onAccount(number, pointDigit);
        else if (shape == "insurer" || shape == "coinsurer")
            wanted = presale::insured(number, pointDigit, shape == "coinsurer");
        else if (shape == "card")
            wanted = presale::cardSale(number, pointDigit);
        else
            return usage();
        // Without --date this is empty, and writePresale then uses today.
        wanted.date = date;
        // The flag decides, not the text, so an empty --customer value clears the customer a shape
        // has set.
        if (customerGiven)
            wanted.customer = customer;

        presale::WriteOptions w;
        w.maintainIndexes = !noIndex;
        if (trigger) {
            std::optional<engine::tables::PrinterSetup> eng = engine::tables::readConffis(
                mapper.mapFile(engine::tables::kEngineConffisPath, ".dbf"),
                engine::tables::ConffisRow::FirstMarked);
            // Checked only when a trigger is asked for, and before any record is written, so a
            // failure here leaves the tables untouched.
            if (!eng) {
                std::cerr << "presale: the engine's conffis has no row marked X\n";
                return 1;
            }
            w.writeTrigger = true;
            // Trimmed because writeTrigger appends the file name directly to this text.
            w.triggerFolder = std::string(table::trim(eng->rutafiscal));
        }
        presale::Site site{mapper};
        invoicing::Presale p = presale::writePresale(site, wanted, w);
        std::cout << "pre-sale " << invoicing::describe(p.id) << " of " << p.date << " written\n";
        return 0;
    }
    return usage();
}

}  // namespace

// argv[0] is dropped, so the vector starts at --root or the command.
int main(int argc, char** argv) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "presale: " << e.what() << "\n";
        return 1;
    }
}
