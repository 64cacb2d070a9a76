/*
 * Reads the environment on each call, testing for null first because std::getenv gives null for an
 * unset variable.
 */
#include "invoicing/core/printing/site_locality.h"

#include <cstdlib>

#include "platform/os/codepage.h"

namespace korvex::invoicing::printing {

std::string siteLocality() {
    const char* v = std::getenv(kSiteLocalityVariable);
    return v ? os::utf8ToCp1252(v, ' ') : std::string();
}

}  // namespace korvex::invoicing::printing
