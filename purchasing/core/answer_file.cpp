/*
 * Turns the bytes of an answer file into records and stores these as table rows. leotxt makes a
 * single pass: it gathers a field in current, moves it into record at a comma, and at a line end
 * keeps the record or counts it as blank or too wide. The widths come from the same table
 * description that grabotrrecibo takes its column names from, so the position of a field must mean
 * the same column in both.
 */
#include "purchasing/core/answer_file.h"

#include "purchasing/core/tables.h"

namespace korvex::purchasing {

namespace {

// Widths of the TRRECIBO columns, in field order.
std::array<std::size_t, kAnswerFields> widths() {
    std::array<std::size_t, kAnswerFields> w{};
    const auto& fields = tables::trrecibo().fields;
    for (std::size_t i = 0; i < kAnswerFields; ++i)
        w[i] = static_cast<std::size_t>(fields[i].length);
    return w;
}

bool shownOnly(std::size_t field) {
    return field == kNroremi || field == kRazorig || field == kObserv;
}

}  // namespace

AnswerRead leotxt(std::string_view bytes) {
    static const std::array<std::size_t, kAnswerFields> kWidths = widths();
    AnswerRead out;
    AnswerRecord record;
    std::size_t field = 0;  // fields ended by a comma so far
    std::string current;
    bool any = false;  // the record holds a byte other than a line end

    auto endRecord = [&] {
        // Rule 2: what follows the last comma is dropped.
        current.clear();
        // Tells an empty line from a blank record: a line of commas or blanks only has set any and
        // is counted, an empty one is not.
        if (!any) {
            return;  // an empty line between records: nothing there
        }
        bool blank = true, wide = false;
        for (std::size_t i = 0; i < kAnswerFields; ++i) {
            std::string& v = record.fields[i];
            blank = blank && v.empty();
            // Measured after blanks and control bytes were removed, so only the kept characters
            // count towards the width.
            if (v.size() > kWidths[i]) {
                if (shownOnly(i))
                    v.resize(kWidths[i]);
                else
                    wide = true;
            }
        }
        if (blank)
            ++out.blank;
        else if (wide)
            ++out.tooWide;
        else
            out.records.push_back(record);
        record = AnswerRecord{};
        field = 0;
        any = false;
    };

    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '\r' || b == '\n') {
            if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            endRecord();
            continue;
        }
        any = true;
        if (b == ',') {
            // The counter goes on past the last field, so surplus values are dropped without
            // overwriting an earlier one.
            if (field < kAnswerFields)
                record.fields[field] = current;
            ++field;
            current.clear();
        } else if (b < 0x20 || b == 0x7F || b == ' ') {
            continue;  // rule 3
        } else {
            current.push_back(static_cast<char>(b));
        }
    }
    // After a file that closes with a line end, any is false and this call adds nothing.
    endRecord();  // rule 4
    return out;
}

std::size_t grabotrrecibo(table::Table& trrecibo, const std::vector<AnswerRecord>& records) {
    std::size_t written = 0;
    for (const AnswerRecord& r : records) {
        table::Record row = trrecibo.blankRecord();
        // Names are looked up by position, which relies on the table's first eleven columns
        // standing in AnswerField order.
        for (std::size_t i = 0; i < kAnswerFields; ++i)
            row.setString(tables::trrecibo().fields[i].name, r.fields[i]);
        trrecibo.append(row);
        ++written;
    }
    return written;
}

}  // namespace korvex::purchasing
