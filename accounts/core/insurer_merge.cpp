/*
 * Brings an insurer and its plans from a pair of package tables into the two master tables, in two
 * calls. openInsurerPackage opens and checks the pair and hands it over inside a PackageCheck;
 * mergeInsurerPackage takes that package and writes. The insurer and the plans both go through
 * writeRow, which seeks the key, appends or overwrites, and notes a refusal in the shared
 * MergeResult. The seeks run on the order in use in the master tables, so it must be selected
 * before the merge starts.
 */
#include "accounts/core/insurer_merge.h"

#include <algorithm>
#include <functional>

#include "accounts/core/tables.h"
#include "platform/os/codepage.h"
#include "platform/table/errors.h"
#include "platform/table/seek_key.h"

namespace korvex::accounts {

namespace {

// Takes off trailing blanks only; leading ones are part of a code and stay.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Turns a failure into the operator's sentence in `check.problem` and the engine's text in
// `check.detail`, so the caller has only to test for an empty result.
std::optional<table::Table> openPackageTable(std::string_view folder, const char* name,
                                             const os::PathMapper& mapper, PackageCheck& check) {
    // The folder is joined as stored, in Windows-1252; it is converted to UTF-8 only where a
    // message shows it.
    const std::string where = std::string(folder) + "\\" + name;
    try {
        return table::Table::open(mapper.map(where));
    } catch (const table::TableError& e) {
        check.detail = e.what();
        if (e.code() == table::ErrorCode::NotFound)
            check.problem =
                "No se encuentra la tabla " + std::string(name) + " en " + os::cp1252ToUtf8(folder);
        else if (e.code() == table::ErrorCode::HeldExclusively)
            check.problem = "La tabla " + std::string(name) + " está en uso por otro programa";
        else
            check.problem = "La tabla " + std::string(name) + " está dañada o no es una tabla";
    } catch (const os::PathError& e) {
        check.detail = e.what();
        check.problem = "No se encuentra la tabla " + std::string(name);
    }
    return std::nullopt;
}

// Gives the first absent name only, so the operator hears of one field at a time. The view refers
// to the text behind `fields`, not to the table.
template <std::size_t N>
std::optional<std::string_view> missingField(const table::Table& t,
                                             const std::array<std::string_view, N>& fields) {
    for (std::string_view f : fields) {
        if (!t.hasField(f))
            return f;
    }
    return std::nullopt;
}

// Copies `fields` by name from `from` into `into`; false with the reason when
// a value does not fit.
template <std::size_t N>
bool copyFields(const table::Record& from, table::Record& into,
                const std::array<std::string_view, N>& fields, std::string& detail) {
    for (std::string_view f : fields) {
        try {
            into.set(f, from.get(f));
        } catch (const table::TableError& e) {
            // The fields before this one are already set in `into`. That does not reach the table,
            // because the caller drops the record when this returns false.
            detail = std::string(f) + ": " + e.what();
            return false;
        }
    }
    return true;
}

enum class RowWrite { Added, Updated, Skipped };

// Writes one package row into `master`: found by `key` (overwritten under its
// lock, read again first) or appended.
template <std::size_t N>
RowWrite writeRow(table::Table& master, const std::string& key, const table::Record& source,
                  const std::array<std::string_view, N>& fields, const table::LockWait& wait,
                  const std::string& row, MergeResult& result) {
    // Notes the refusal and gives the value to return, so that a row cannot be skipped without its
    // reason being listed.
    auto skip = [&](std::string reason, std::string detail) {
        result.skipped.push_back({row, std::move(reason), std::move(detail)});
        return RowWrite::Skipped;
    };
    std::string detail;
    if (!master.seek(key, table::SeekRule::Exact)) {
        // The fields that are not copied stay as the blank record has them.
        table::Record fresh = master.blankRecord();
        if (!copyFields(source, fresh, fields, detail))
            return skip("un valor no cabe en el campo", detail);
        try {
            master.append(fresh);
        } catch (const table::TableError& e) {
            // Only a lock held elsewhere is a skip. Anything else ends the merge, and the rows
            // written before it stay.
            if (e.code() == table::ErrorCode::Locked)
                return skip("la tabla está bloqueada por otra estación", e.what());
            throw;
        }
        return RowWrite::Added;
    }
    // Kept because both the lock and its release name the record by number.
    const std::uint32_t recno = master.recno();
    if (!master.lockRecord(recno, wait))
        return skip("el registro está bloqueado por otra estación", master.path().string());
    // Releases the lock on every way out: the skip below, the normal return and an exception from
    // the write. It is declared after the lock is obtained, so a refused lock is never released
    // here.
    struct Unlock {
        table::Table& t;
        std::uint32_t n;
        ~Unlock() { t.unlockRecord(n); }
    } unlock{master, recno};
    // The lock read the row again: another station may have changed it.
    table::Record updated = master.record();
    // Copying over the current record, not a blank one, is what keeps the master's other fields.
    if (!copyFields(source, updated, fields, detail))
        return skip("un valor no cabe en el campo", detail);
    master.write(updated);
    return RowWrite::Updated;
}

}  // namespace

// The first check that fails returns, with `problem` filled in. `package` is set only at the end,
// so its presence alone tells the caller that all the checks passed.
PackageCheck openInsurerPackage(std::string_view folder, const os::PathMapper& mapper) {
    PackageCheck check;
    InsurerPackage package;
    package.tmutual = openPackageTable(folder, "tmutual.dbf", mapper, check);
    if (!package.tmutual)
        return check;
    package.tplanes = openPackageTable(folder, "tplanes.dbf", mapper, check);
    if (!package.tplanes)
        return check;
    if (auto f = missingField(*package.tmutual, kInsurerMergeFields)) {
        check.problem = "A la tabla tmutual.dbf le falta el campo " + std::string(*f);
        return check;
    }
    if (auto f = missingField(*package.tplanes, kPlanMergeFields)) {
        check.problem = "A la tabla tplanes.dbf le falta el campo " + std::string(*f);
        return check;
    }
    // Besides testing for rows, this places the table on the row that the two reads below take
    // their values from.
    if (!package.tmutual->first()) {
        check.problem = "La tabla tmutual.dbf está vacía";
        return check;
    }
    package.codmut = package.tmutual->getString("CODMUT");
    package.nommut = package.tmutual->getString("NOMMUT");
    if (trimmed(package.codmut).empty()) {
        check.problem = "La mutual de tmutual.dbf no tiene código";
        return check;
    }
    // The open tables move to the caller along with the package; the merge reads through these
    // same handles.
    check.package = std::move(package);
    return check;
}

MergeResult mergeInsurerPackage(InsurerPackage& package, table::Table& mutual, table::Table& tablam,
                                const table::LockWait& wait) {
    MergeResult result;
    // The key width comes from the master's own field, as the package may declare its code with
    // another length.
    const int codWidth =
        mutual.fields()[static_cast<std::size_t>(mutual.fieldIndex("CODMUT"))].def.length;
    // Goes back to the first row wherever the table was left. With no row nothing is merged, the
    // plans included.
    if (!package.tmutual->first())
        return result;
    const table::Record insurer = package.tmutual->record();
    const std::string codmut = insurer.getString("CODMUT");
    const std::string row = "mutual " + os::cp1252ToUtf8(trimmed(codmut));
    // Blanks beyond the master's width do no harm, other characters do: with a width of 3, "123  "
    // goes on with the key "123", while "12345" is refused instead of being cut to the code of
    // another insurer.
    if (codmut.size() > static_cast<std::size_t>(codWidth) &&
        codmut.find_first_not_of(' ', static_cast<std::size_t>(codWidth)) != std::string::npos) {
        // Only the insurer row is given up; the plans below are still merged.
        result.skipped.push_back({row, "un valor no cabe en el campo", "CODMUT " + codmut});
    } else {
        switch (writeRow(mutual, table::keyText(codmut, codWidth), insurer, kInsurerMergeFields,
                         wait, row, result)) {
            case RowWrite::Added:
                result.insurerAdded = true;
                break;
            case RowWrite::Updated:
                result.insurerUpdated = true;
                break;
            // writeRow has already listed the reason.
            case RowWrite::Skipped:
                break;
        }
    }

    const auto& tf = tablam.fields();
    const int codLen = tf[static_cast<std::size_t>(tablam.fieldIndex("TABCOD"))].def.length;
    const int renLen = tf[static_cast<std::size_t>(tablam.fieldIndex("TABREN"))].def.length;
    // The plans are gathered in memory first, so the package scan is over before the first plan is
    // written.
    std::vector<table::Record> plans;
    package.tplanes->scan([&](std::uint32_t, const table::Record& r) {
        plans.push_back(r);
        return true;
    });
    for (const table::Record& plan : plans) {
        // The trimmed texts serve the tests and the messages; the key is built from the stored
        // ones.
        const std::string tabcod = trimmed(plan.getString("TABCOD"));
        const std::string tabren = trimmed(plan.getString("TABREN"));
        const std::string planRow = "plan " + os::cp1252ToUtf8(tabcod + tabren);
        // Both parts are needed to tell one plan from another, so a blank in either leaves no
        // usable key.
        if (tabcod.empty() || tabren.empty()) {
            result.skipped.push_back({planRow, "el plan no tiene código", ""});
            continue;
        }
        // Measured without trailing blanks, so a package field wider than the master's passes as
        // long as its text fits: "PLA  " counts as 3.
        if (tabcod.size() > static_cast<std::size_t>(codLen) ||
            tabren.size() > static_cast<std::size_t>(renLen)) {
            result.skipped.push_back({planRow, "un valor no cabe en el campo", "TABCOD/TABREN"});
            continue;
        }
        // Each part is padded to its own width before they are joined. With widths 3 and 6, "PL"
        // and "A12" give "PL A12   "; unpadded they would run together as "PLA12" and could meet
        // the key of another plan.
        const std::string key = table::keyText(plan.getString("TABCOD"), codLen) +
                                table::keyText(plan.getString("TABREN"), renLen);
        switch (writeRow(tablam, key, plan, kPlanMergeFields, wait, planRow, result)) {
            case RowWrite::Added:
                ++result.plansAdded;
                break;
            case RowWrite::Updated:
                ++result.plansUpdated;
                break;
            case RowWrite::Skipped:
                break;
        }
    }
    return result;
}

}  // namespace korvex::accounts
