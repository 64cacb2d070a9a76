/*
 * Turns a typed entry into the record number of a product. The entry is first classified; a
 * troquel or barcode is then searched for directly, while a name prefix fills the work table with
 * candidates for the caller's pick step. Each route that succeeds yields a product code, which
 * findByCode resolves to the final record, and stock is left standing on it. Messages and the
 * choice go through LookupSteps, and the work table is emptied again on success and failure alike.
 */
#include "stock/core/lookup.h"

#include <algorithm>

#include "stock/core/product_finder.h"

namespace korvex::stock {

using table::Record;
using table::Table;

bool isCp1252Letter(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    switch (c) {
        case 0x83:  // ƒ
        case 0x8A:  // Š
        case 0x8C:  // Œ
        case 0x8E:  // Ž
        case 0x9A:  // š
        case 0x9C:  // œ
        case 0x9E:  // ž
        case 0x9F:  // Ÿ
        case 0xAA:  // ª
        case 0xB5:  // µ
        case 0xBA:  // º
            return true;
        default:
            break;
    }
    // À..Ö, Ø..ö, ø..ÿ: the accented vowels, Ñ ñ, Ç ç, ß and the rest; × and
    // ÷ are not letters.
    return c >= 0xC0 && c != 0xD7 && c != 0xF7;
}

EntryKind classifyEntry(std::string_view entry) {
    auto end = entry.find_last_not_of(' ');
    if (end == std::string_view::npos)
        return {EntryKind::Blank, ""};
    const std::string_view text = entry.substr(0, end + 1);
    const std::string_view head = text.substr(0, std::min<std::size_t>(7, text.size()));
    const bool letter = std::any_of(head.begin(), head.end(), [](char c) {
        return isCp1252Letter(static_cast<unsigned char>(c));
    });
    if (letter) {
        // The letter test covers seven characters, but the key keeps at most six, less trailing
        // blanks: ACIDO FOLICO gives ACIDO.
        std::string_view prefix = text.substr(0, std::min<std::size_t>(6, text.size()));
        auto e = prefix.find_last_not_of(' ');
        return {EntryKind::Name, std::string(prefix.substr(0, e + 1))};
    }
    if (text.size() == 7)
        return {EntryKind::Troquel, std::string(text)};
    if (text.size() > 7)
        return {EntryKind::Barcode, padded(text, 13)};
    // Up to six characters without a letter get no key, so lookupProduct carries on with an empty
    // code and ends in the kNoProduct message.
    return {EntryKind::TooShort, ""};
}

// Moves stock from record to record and leaves it on the last candidate, so the caller has to
// position it again. Candidates are appended in the order findByNamePrefix gives them.
void fillCandidates(Table& stock, Table& workf0, std::string_view prefix) {
    for (std::uint32_t recno : findByNamePrefix(stock, prefix)) {
        stock.goTo(recno);
        Record row = workf0.blankRecord();
        row.setString("WORCOD", stock.record().raw("CODIGO"));
        // Names are cut to the candidate's width, as the picker shows them.
        row.setString("WORNOM", stock.record().raw("NOMBRE").substr(0, 25));
        row.setString("WORPRES", stock.record().raw("PRESENTA"));
        row.setString("WORLAB", stock.record().raw("LABORATOR"));
        row.setDecimal("WORPUB", stock.getDecimal("PRECIO"));
        row.setDecimal("WORSTO", stock.getDecimal("STOACT"));
        row.setInt("STOFRA", 0);
        workf0.append(row);
    }
}

namespace {

// Empties WORKF0 however the lookup ends.
struct Emptied {
    Table& workf0;
    ~Emptied() {
        // An exception leaving a destructor would end the program, so a failed zap is swallowed
        // here.
        try {
            workf0.zap();
        } catch (...) {
            // A destructor cannot report; the next search zaps again first.
        }
    }
};

}  // namespace

std::optional<std::uint32_t> lookupProduct(std::string_view entry, Table& stock, Table& workf0,
                                           const LookupSteps& steps) {
    const EntryKind k = classifyEntry(entry);
    // A blank entry leaves before the work table is touched and without any message.
    if (k.kind == EntryKind::Blank)
        return std::nullopt;
    workf0.zap();  // a search that ended badly may have left candidates
    // Stands ahead of the filling and the picking, so each return below, and an exception thrown
    // there, still empties the table.
    Emptied emptied{workf0};
    std::string code;
    switch (k.kind) {
        case EntryKind::Troquel:
        case EntryKind::Barcode: {
            auto found = k.kind == EntryKind::Troquel ? findByTroquel(stock, k.key)
                                                      : findByBarcode(stock, k.key);
            if (!found) {
                steps.tell(k.kind == EntryKind::Troquel ? kNoTroquel : kNoBarcode);
                return std::nullopt;
            }
            stock.goTo(*found);
            code = stock.record().raw("CODIGO");
            break;
        }
        case EntryKind::Name: {
            fillCandidates(stock, workf0, k.key);
            if (workf0.recCount() == 0) {
                steps.tell(kNoName);
                return std::nullopt;
            }
            workf0.first();
            auto chosen = steps.pick(workf0);
            if (!chosen)
                return std::nullopt;  // closed without a choice
            code = *chosen;
            break;
        }
        case EntryKind::TooShort:
        case EntryKind::Blank:
            break;
    }
    // A blank code is never searched for; it counts as no product, which is also how an entry that
    // is too short ends.
    auto product =
        code.find_first_not_of(' ') == std::string::npos ? std::nullopt : findByCode(stock, code);
    if (!product) {
        steps.tell(kNoProduct);
        return std::nullopt;
    }
    stock.goTo(*product);
    return product;
}

}  // namespace korvex::stock
