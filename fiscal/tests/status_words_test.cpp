/*
 * Checks how the printer and fiscal status words become operator messages, how single bits are
 * tested, and how both words are read back and formatted. The first two tests compare
 * statusMessages output as text, the third probes ft_isbiton alone, and the last drives a
 * recording printer through a refused command before reading the words.
 */
#include <gtest/gtest.h>

#include "fiscal/status_words.h"
#include "platform/extlib/testing/recording_printer.h"

namespace korvex::fiscal {
namespace {

// Flattening title and text into one string lets a single comparison check count, order and
// wording together.
std::vector<std::string> lines(const std::vector<StatusMessage>& ms) {
    std::vector<std::string> out;
    for (const StatusMessage& m : ms)
        out.push_back(m.title + " | " + m.text);
    return out;
}

const std::string T1 = kPrinterWordTitle, T2 = kFiscalWordTitle;

struct WordsCase {
    int printer, fiscal;
    std::vector<std::string> expected;
};

TEST(StatusWords, OneMessagePerSetBitPrinterWordFirstInBitOrder) {
    // Messages count bits from 1, so mask 0x0021 (0x20 + 0x01) gives bits 1 and 6, and 0x8000
    // gives bit 16.
    const WordsCase cases[] = {
        {0, 0, {}},
        {0x8000,
         0x0021,
         {T1 + " | Bit 16 Bits 0-6 Activados", T2 + " | Bit  1 Checkeo de Memoria Fiscal !MAL!",
          T2 + " | Bit  6 Comando Inválido para el Estado Lógico del Equipo"}},
        {0x0008, 0, {T1 + " | Bit  4 Impresora Fuera de Línea"}},
        {0x4000, 0, {T1 + " | Bit 15 Impresora sin Papel"}},
        {0x0200, 0x0004, {T1 + " | Bit 10 Sin uso", T2 + " | Bit  3 Batería BAJA "}},
        // A word passed as a negative number reports the bits of its 16-bit form.
        {0x8000 - 65536,
         0x0021,
         {T1 + " | Bit 16 Bits 0-6 Activados", T2 + " | Bit  1 Checkeo de Memoria Fiscal !MAL!",
          T2 + " | Bit  6 Comando Inválido para el Estado Lógico del Equipo"}},
        {0,
         0xA000 - 65536,
         {T2 + " | Bit 14 Documento Abierto ", T2 + " | Bit 16 OR de bits 0-8 da 1 "}},
    };
    for (const WordsCase& c : cases)
        EXPECT_EQ(lines(statusMessages(c.printer, c.fiscal)), c.expected)
            << std::hex << c.printer << " " << c.fiscal;
}

TEST(StatusWords, FullWordShowsAllSixteenIncludingUnused) {
    std::vector<StatusMessage> ms = statusMessages(0xFFFF, 0);
    // A fatal assertion, because the loop below indexes ms up to 15.
    ASSERT_EQ(ms.size(), 16u);
    for (int n = 1; n <= 16; ++n) {
        // "Bit 16 " is seven characters, so eight bytes hold it with its terminator.
        char head[8];
        std::snprintf(head, sizeof head, "Bit %2d ", n);
        EXPECT_EQ(ms[n - 1].text, head + printerWordText(n));
        EXPECT_EQ(ms[n - 1].title, T1);
    }
    // The loop compares against printerWordText itself; these literals pin the actual wording.
    EXPECT_EQ(ms[8].text, "Bit  9 Sin uso");
    EXPECT_EQ(ms[12].text, "Bit 13 Cajón de Dinero Abierto");
    EXPECT_EQ(fiscalWordText(13), "Documento Fiscal Abierto");
}

TEST(StatusWords, BitTestTakesTheSixteenBitForm) {
    // Positions here count from 0, so 15 is the bit the messages call 16.
    EXPECT_TRUE(ft_isbiton(0x8000, 15));
    EXPECT_TRUE(ft_isbiton(-32768, 15));  // 0x8000 - 65536
    EXPECT_FALSE(ft_isbiton(-32768, 14));
    EXPECT_TRUE(ft_isbiton(-1, 0));
    EXPECT_FALSE(ft_isbiton(0x10000, 0));
    EXPECT_FALSE(ft_isbiton(1, 16));
}

TEST(StatusWords, ReadFromTheLastReplyAndWrittenForTheLog) {
    extlib::testing::RecordingPrinter printer;
    printer.refuse("@FACTSUBTOTAL", 0x0004, 0x8020);
    printer.open("COM1", 9600);
    printer.write("@FACTSUBTOTAL|N|SUB TOTAL");
    // Drops the open and write calls, leaving just the two reads to compare.
    printer.clearCalls();
    StatusWords w = readStatusWords(printer);
    EXPECT_EQ(printer.calls(), (std::vector<std::string>{"FP_ERROR1", "FP_ERROR2"}));
    EXPECT_EQ(w.printer, 0x0004);
    EXPECT_EQ(w.fiscal, 0x8020);
    EXPECT_EQ(w.text(), "0004/8020");
    EXPECT_EQ((StatusWords{-1, 0}).text(), "FFFF/0000");
}

}  // namespace
}  // namespace korvex::fiscal
