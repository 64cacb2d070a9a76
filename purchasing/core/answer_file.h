#pragma once
// The answer files of the outside traceability client: records of up to
// eleven comma-ended fields, read defensively into TRRECIBO rows.
//
// Reading rules:
//   1. A record ends at CR, CR LF or a lone LF; only a LF right after a CR
//      is dropped, so files with any of the three line ends read alike.
//   2. A comma ends a field, the first byte of the file included; the
//      characters after a record's last comma are dropped (the client ends
//      every field with one); fields past the eleventh are ignored.
//   3. Control bytes are skipped and blanks removed wherever they stand;
//      every other byte is kept as it is (Windows-1252).
//   4. A last record without its line end is taken.
//   5. A blank record is skipped; a value wider than its column is cut in
//      nroremi, razorig and observ (shown only) and skips its record
//      elsewhere (it would change a unit's identity or its numbers).
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/table.h"

namespace korvex::purchasing {

inline constexpr std::size_t kAnswerFields = 11;

// The TRRECIBO columns in field order.
enum AnswerField {
    kNrofact,
    kNroremi,
    kGlnorig,
    kRazorig,
    kFechtra,
    kGtin,
    kLote,
    kSerie,
    kIdtras,
    kIdvali,
    kObserv,
};

struct AnswerRecord {
    std::array<std::string, kAnswerFields> fields;
};

struct AnswerRead {
    std::vector<AnswerRecord> records;
    std::size_t blank = 0;    // records with every field empty
    std::size_t tooWide = 0;  // records with a value wider than its column (rule 5)
};

// leotxt: the records of one answer file's bytes, by the rules above.
AnswerRead leotxt(std::string_view bytes);

// grabotrrecibo: appends one TRRECIBO row per record; returns the rows written.
std::size_t grabotrrecibo(table::Table& trrecibo, const std::vector<AnswerRecord>& records);

}  // namespace korvex::purchasing
