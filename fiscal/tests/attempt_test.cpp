/*
 * Pins down the rules that decide whether a document counts as printed: which reply fields give a
 * number, which driver results are refusals, and which outcomes allow a re-key.
 */
#include <gtest/gtest.h>

#include "fiscal/attempt.h"

namespace korvex::fiscal {
namespace {

// The ETX case is split into two literals because a \x escape would take the hexadecimal digits
// after it as its own.
TEST(DocumentNumber, TakenOnlyFromAFieldOfDigitsAboveZero) {
    struct Case {
        const char* field;
        std::int64_t number;
    } cases[] = {
        {"00001234", 1234},
        {"  77 ", 77},
        {"1", 1},
        {"99999999", 99999999},
        // No number: the document's state is unknown.
        {"", 0},
        {"   ", 0},
        {"0", 0},
        {"00000000", 0},
        {"No data", 0},
        {"12a", 0},  // trailing bytes are not a number
        {"1 2", 0},
        {"-5", 0},
        {"+5", 0},
        {"\x03"
         "0291",
         0},               // ETX and checksum
        {"100000000", 0},  // wider than the voucher number
        {"99999999999999999999999", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(documentNumber(c.field), c.number) << '"' << c.field << '"';
}

TEST(DriverResults, OnlyAcceptedAndAnUnknownNameAreNotRefusals) {
    EXPECT_FALSE(refused(kAccepted));
    EXPECT_FALSE(refused(kUnknownCommand));
    // Values without a named constant count as refusals too, positive ones included.
    for (int r : {kRefused, -2, -4, 1})
        EXPECT_TRUE(refused(r)) << r;
}

TEST(PrintOutcome, OnlyAPrintedCloseWithANumberReKeys) {
    EXPECT_TRUE(PrintOutcome::printed(12, "A001").rekey());
    EXPECT_EQ(PrintOutcome::printed(12, "A001").point, "A001");
    // The Printed state alone is not enough: number 0 still blocks the re-key.
    EXPECT_FALSE(PrintOutcome::printed(0).rekey());
    EXPECT_FALSE(PrintOutcome::of(PrintOutcome::State::Unknown).rekey());
    EXPECT_FALSE(PrintOutcome::of(PrintOutcome::State::NotPrinted).rekey());
    // An outcome nobody filled in must not pass for printed or not printed.
    EXPECT_EQ(PrintOutcome().state, PrintOutcome::State::Unknown);
}

}  // namespace
}  // namespace korvex::fiscal
