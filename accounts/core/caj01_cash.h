#pragma once
// The daily cash of caj_caj01 ("Consulta Diaria por Departamentos"): the
// headers of one cash (cash date and number, as stamped), the nine sums of
// their payment buckets, the collections recorded for that cash in RECAJA,
// the amounts shown, and the workplace credits of the cash date for the
// report. Sums are exact. No Qt: the form reads its boxes and calls these.
#include <string>

#include "accounts/core/caj02_selection.h"
#include "platform/table/result.h"
#include "platform/table/table.h"

namespace korvex::accounts {

struct Caj01Inputs {
    std::string cashDate;  // yyyymmdd or ""
    std::string cashNro;   // as typed; padded with blanks to two characters
    Caj02mType type = Caj02mType::Todo;
    int point = 0;  // the chosen point digit, 0 for no choice
};

// The numeric value of a point's digit (its fourth character): 0 for a
// character that is not a digit.
int pointDigitValue(std::string_view diaptem);

struct DailyCash {
    table::Result tdiario;  // every field of the selected headers
    // S(diacaj01)..S(diacaj07), S(diarec), S(diatdto), with two decimals.
    table::Decimal caj[7];
    table::Decimal rec, tdto;
    table::Decimal P, C;  // current-account and card collections of RECAJA

    table::Decimal medicines() const { return caj[0] + caj[2] + caj[5]; }
    table::Decimal perfumery() const { return caj[1] + caj[3] + caj[6]; }
    table::Decimal total() const;  // the seven buckets, without collections
    table::Decimal cashTotal() const { return caj[0] + caj[1] + P; }
    table::Decimal accountTotal() const { return caj[2] + caj[3]; }
    table::Decimal cardTotal() const { return caj[5] + caj[6] + C; }
};

// "Consulta": reads `diario` (DIARIO) and `recaja` (RECAJA) whole.
// FISCAL: types "04" and "11" whose point digit value equals `point`.
// RECAJA rows of the cash add |caj_c_ef| + |caj_c_cc| to P and |caj_c_ta| to
// C, whatever the type and point. TableError as the tables' reads.
DailyCash selectCaj01(table::Table& diario, table::Table& recaja, const Caj01Inputs& in);

// `numerof` of a chosen point: the `numero` of the first PUNTOFIS row whose
// `temp` has the digit `point` as its fourth character; 0 when none.
int puntofisNumber(table::Table& puntofis, int point);

// The heading `XX` and `ptoVta` of "Listar", for the type and point of the
// "Consulta" that built the rows listed.
struct Caj01Heading {
    std::string XX;
    std::string ptoVta;
};
Caj01Heading caj01Heading(Caj02mType type, int point);

// `sumactacte`: the credit amounts `ctahabe` of the CTACLI movements of the
// cash date, summed per workplace `clitrab` of their customer, in workplace
// order; a customer code CLIENTE lacks is left out, a blank workplace is a
// row of its own. Columns CLITRAB and SUM_CTAHAB (a table field name holds
// ten characters at most, so sum_ctahabe loses its last letter).
table::Result sumactacte(table::Table& ctacli, table::Table& cliente, const std::string& cashDate);

}  // namespace korvex::accounts
