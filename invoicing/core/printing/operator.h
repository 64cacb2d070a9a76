#pragma once
// What a print sequence tells the operator while it runs. The sequences run
// without widgets; the forms pass an Operator that shows each notice in a
// message box through the program's interaction, and the tests one that
// records them beside the printer's calls.
#include <string>

#include "platform/forms/titles.h"

namespace korvex::invoicing::printing {

enum class Tone { Plain, Information, Warning };

struct Notice {
    std::string title;  // UTF-8
    std::string text;   // UTF-8
    Tone tone = Tone::Plain;
    friend bool operator==(const Notice&, const Notice&) = default;
};

class Operator {
  public:
    virtual ~Operator() = default;
    // Shown at once; returns when the operator has seen it.
    virtual void tell(const Notice& notice) = 0;
};

using korvex::forms::kInformacionDelSistema;
using korvex::forms::kMensajeDelSistema;

}  // namespace korvex::invoicing::printing
