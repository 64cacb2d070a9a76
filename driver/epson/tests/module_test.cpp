// The epsonlink module as a loader sees it: every exported operation found
// by name, and a few of them called through their C signatures on the one
// library state they share with the host functions.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

using korvex::testing::TempDir;

// Holds the loaded library for the length of one test. Pointers taken from fn() are good only
// while the Module lives, because the destructor closes the handle.
class Module {
  public:
    // RTLD_NOW binds every undefined symbol at load, so a missing dependency fails here and not at
    // some later call. RTLD_LOCAL keeps the library's names out of the scope of libraries loaded
    // after it.
    Module() : handle_(::dlopen(EPSONLINK, RTLD_NOW | RTLD_LOCAL)) {}
    ~Module() {
        if (handle_)
            ::dlclose(handle_);
    }
    bool loaded() const { return handle_ != nullptr; }
    template <class F>
    F* fn(const char* name) const {
        // dlsym gives null for a name that is not exported. The cast checks nothing, so F must
        // match the C signature of the function exactly.
        return reinterpret_cast<F*>(::dlsym(handle_, name));
    }

  private:
    void* handle_;
};

TEST(EpsonModule, EveryOperationIsExportedByName) {
    Module m;
    // ASSERT and not EXPECT: the lookups below need a real handle.
    ASSERT_TRUE(m.loaded()) << ::dlerror();
    const char* names[] = {
        "CalculaCRC",
        "CierreX",
        "CierreZ",
        "CloseFiscalReceipt",
        "CloseFiscalReceiptEx",
        "CloseNonFiscalReceipt",
        "CloseSerialPort",
        "DNFHFarmacias",
        "DailyClose",
        "DailyCloseByDate",
        "DailyCloseByNumber",
        "FTStatusEx",
        "FactCancel",
        "FeedJournal",
        "FeedReceipt",
        "FeedReceiptJournal",
        "FeedSlip",
        "GetDateTime",
        "GetFiscalCode",
        "GetHeaderTrailer",
        "GetPrinterCode",
        "GetResultField",
        "GetResultString",
        "LoadLastSeq",
        "NonFiscalDoc",
        "OpenDrawer1",
        "OpenDrawer2",
        "OpenFiscalReceipt",
        "OpenFiscalReceiptEx",
        "OpenNonFiscalReceipt",
        "OpenSerialPort",
        "PaperCut",
        "Pause",
        "PerceptionsEx",
        "PrepareMainStation",
        "PrintFiscalText",
        "PrintLineItem",
        "PrintLineItemEx",
        "PrintLineItemExW",
        "PrintNonFiscalText",
        "ProcessCommand",
        "ReadUserPreferences",
        "ReturnRecharge",
        "ReturnRechargeEx",
        "SaveLastSeq",
        "Serial_Read",
        "Serial_ReadStr",
        "Serial_Send",
        "Serial_Write",
        "Serial_WriteStr",
        "SetDateTime",
        "SetHeaderTrailer",
        "SetLogFile",
        "SetUserPreferences",
        "SetUserPreferencesEx",
        "SetVoucherData",
        "Sincro",
        "StatusRequest",
        "Subtotal",
        "SubtotalEx",
        "TMGetLastError",
        "Trace",
        "VerificaCRC",
        "kx_library_info",
    };
    // void() serves only to get an address to compare with null; nothing is called through this
    // type.
    for (const char* name : names) {
        EXPECT_NE(m.fn<void()>(name), nullptr) << name;
    }
    // The framework stays inside: nothing of it leaks out under a C++ name.
    EXPECT_EQ(m.fn<void()>("_ZN6korvex6driver10CalculaCRCEPKhm"), nullptr);
}

TEST(EpsonModule, ExportsActOnTheLibraryState) {
    Module m;
    ASSERT_TRUE(m.loaded()) << ::dlerror();
    const unsigned char frame[] = {0x02, 0x41, 0x2A, 0x1C, 0x4E, 0x03, '0', '0', 'd', 'a'};
    // The sum runs from STX through ETX: 02+41+2A+1C+4E+03 = DA in hex. The four digits after ETX
    // are within the length passed but do not count.
    EXPECT_EQ(m.fn<unsigned(const unsigned char*, int)>("CalculaCRC")(frame, sizeof frame), 0xDAu);
    // The digits "00da" match the sum DA, so lower-case hex is accepted.
    EXPECT_EQ(m.fn<int(const unsigned char*, int)>("VerificaCRC")(frame, sizeof frame), 0);
    // Five bytes stop before ETX and the digits, so there is nothing to compare and the answer is
    // -1.
    EXPECT_EQ(m.fn<int(const unsigned char*, int)>("VerificaCRC")(frame, 5), -1);
    EXPECT_EQ(m.fn<unsigned(const unsigned char*, int)>("CalculaCRC")(nullptr, 4), 0u);

    // The two results fit a call that hands back the former setting: 0 at the start, then 1 and
    // not 65537 (0x10001) after the first call.
    EXPECT_EQ(m.fn<int(int)>("Trace")(65537), 0);
    EXPECT_EQ(m.fn<int(int)>("Trace")(0), 1);

    // No port: the dispatch refuses before building; a builder runs all the
    // same and fails, and the reply state it leaves is the exchange's.
    EXPECT_EQ(m.fn<int(const char*)>("ProcessCommand")("@SINCRO"), -1);
    EXPECT_EQ(m.fn<int(char)>("StatusRequest")('N'), -1);
    EXPECT_EQ(m.fn<int(const char*, int)>("OpenSerialPort")("NOPORT", 9600), -1);
    EXPECT_EQ(m.fn<int(const char*, const char*, const char*, const char*, const char*, const char*,
                       const char*)>("SetUserPreferencesEx")(nullptr, "a", "b", "c", "d", "e", "f"),
              -1);
    char field[1024];
    std::strcpy(field, "untouched");
    m.fn<int(int, char*)>("GetResultField")(0, field);
    // The error text belongs to the field request just above, so it is read before another call
    // can replace it.
    EXPECT_STREQ(m.fn<const char*()>("TMGetLastError")(), "Campo inexistente");
    EXPECT_NE(m.fn<const char*()>("GetResultString")(), nullptr);

    // The sequence file keeps the last sequence byte.
    TempDir dir;
    std::string seq = (dir / "seq").string();
    // The saved byte is not known beforehand, so the value returned here is what the last load
    // must give. Loading the absent file in between yields 0x20, the value for no file.
    unsigned char saved = m.fn<unsigned char(const char*)>("SaveLastSeq")(seq.c_str());
    EXPECT_EQ(m.fn<unsigned char(const char*)>("LoadLastSeq")((dir / "none").c_str()), 0x20);
    EXPECT_EQ(m.fn<unsigned char(const char*)>("LoadLastSeq")(seq.c_str()), saved);
}

}  // namespace
