#pragma once
// The cash-register mode: up to seven amounts, one per class of sale,
// printed as a fiscal ticket to a final consumer (one item per amount above
// zero) or as a class-B credit note against a typed ticket number, then
// recorded as one DIARIO header with the amounts in the seven payment
// columns and the VAT split worked out from them.
//
// Rules:
//  1. The entry is checked before anything is sent: no bucket below zero,
//     a total above zero and a bucket above zero, every figure the header
//     books within DIARIO's N 8,2 (a credit note's negated figures down to
//     -9,999.99), every item amount within its nine characters.
//  2. From the opening on ("@TIQUEABRE", "@FACTABRE") every result is
//     tested: the first refusal gets the status report, the cancel alone
//     and the failure message. "@SINCRO" and "@PONEENCABEZADO" are not.
//  3. The header is recorded only after the close was accepted with a
//     number above 0; a refused close or one without a number leaves the
//     document's state unknown (told; the caller logs it).
//  4. A credit note is booked "04" under "000" + digit, its figures negated.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "accounts/core/shift.h"
#include "fiscal/attempt.h"
#include "invoicing/core/printing/invoice.h"
#include "invoicing/core/printing/operator.h"
#include "platform/extlib/fiscal_printer.h"
#include "platform/table/lock_wait.h"
#include "platform/table/table.h"

namespace korvex::invoicing::printing {

inline constexpr std::size_t kBucketCount = 7;

struct Bucket {
    const char* label;   // the box's label
    const char* item;    // the item text printed for it
    const char* rate;    // ".0000" or ".2100"
    const char* column;  // the DIARIO payment column
    bool taxed;          // in the taxed gross of the VAT split
};
extern const std::array<Bucket, kBucketCount> kBuckets;

enum class RegisterMode { Ticket, CreditNote };

struct RegisterEntry {
    std::array<Decimal, kBucketCount> amounts;  // VAT included
    Decimal total;                              // "TOTAL", as its box holds it
    RegisterMode mode = RegisterMode::Ticket;
    std::string ticketNumber;  // "N.Ticket", as typed (Windows-1252)
};

// The sum of the seven buckets, what "TOTAL" takes on leaving it.
Decimal bucketSum(const RegisterEntry& e);

// `calculoiva`: exempt E (buckets 1, 3, 5, 6), net taxed N = G / 1.21 to the
// cent (G = buckets 2, 4, 7; halves away from zero), VAT V = G - N.
struct VatSplit {
    Decimal exempt, net, vat;
};
VatSplit calculoiva(const std::array<Decimal, kBucketCount>& amounts);

struct RegisterRefusal {
    int box;  // 0 to 6 a bucket, 7 "TOTAL"
    std::string message;
};
inline constexpr int kTotalBox = 7;
// The first check that fails (rule 1); nullopt when it may be printed. A
// "TOTAL" not above zero gives an empty message: accept does nothing then
// but put the cursor back in bucket 1.
std::optional<RegisterRefusal> checkRegister(const RegisterEntry& e);

inline constexpr const char* kTicketNoGenerado = "TICKET NO GENERADO";
inline constexpr const char* kNotaCreditoNoGenerada = "NOTA DE CREDITO NO GENERADA";

struct RegisterSetup {
    std::string port;    // conffis puerto, as stored (first row of the data copy)
    std::string puntov;  // the point digit, one character
};

// The points of the two modes: "B00" + d, "000" + d.
std::string registerPoint(RegisterMode mode, const std::string& puntov);

// Every command of the document, in order, with how its result is taken.
std::vector<PlannedCommand> registerCommands(const RegisterEntry& e, const RegisterSetup& setup);

// One attempt: load, open, trace, the commands, close, release.
PrintOutcome printRegister(const RegisterEntry& e, const RegisterSetup& setup,
                           const extlib::PrinterLoader& loader, Operator& op);

struct RegisterClock {
    std::string date;  // yyyymmdd
    std::string time;  // hh:mm:ss
};

// `gradiario` / `gracredito`: appends the header of a printed document
// (`o` Printed with its number) to `diario`, waiting for the table's lock
// by `wait`. False when the wait gave up: nothing was written. TableError
// for any other failure.
bool recordRegister(const RegisterEntry& e, const RegisterSetup& setup, const PrintOutcome& o,
                    const accounts::Shift& shift, const RegisterClock& clock, table::Table& diario,
                    const table::LockWait& wait);

}  // namespace korvex::invoicing::printing
