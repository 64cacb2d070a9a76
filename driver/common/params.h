#pragma once
// Command texts: the name, then fields each preceded by "|"
// ("@FACTCIERRA|T|A|FINAL"). Field 0 is the name. A field is valid when its
// first byte is 0x20-0x7F, 0xA4, 0xA5 or 0xE0-0xFF; a missing or invalid one
// reads as absent.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvex::driver {

class Params {
  public:
    static constexpr std::size_t kFieldSize = 1024;  // ParamString's result, NUL included

    // Splits a copy of `text`: the list of field starts (valid until the next
    // split), and their number in `count`; none and 0 for no text.
    const char* const* SplitParams(const char* text, int* count);

    // Each splits the text anew. ParamString's result stays valid until the
    // next ParamString call; a field longer than 1023 characters is cut.
    const char* ParamString(const char* text, int n);  // absent: the one-byte text DEL
    std::uint8_t ParamByte(const char* text, int n);   // absent: 0x7F
    int ParamInt(const char* text, int n);             // absent: 0
    double ParamDouble(const char* text, int n);       // absent: 0.0

    static bool validField(const char* field);
    // The C library's atoi and atof, without their traps: atoi's overflow is
    // undefined (here it saturates), and atof follows the process locale,
    // which a host may set to one with a decimal comma (here it never does).
    static int toInt(const char* s);
    static double toDouble(const char* s);

  private:
    const char* field(const char* text, int n);  // the field, or nullptr when absent

    std::string copy_;
    std::vector<const char*> starts_;
    char fieldText_[kFieldSize] = {};
};

}  // namespace korvex::driver
