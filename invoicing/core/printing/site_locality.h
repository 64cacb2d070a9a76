#pragma once
// The town of the pharmacy, a text of the installation: line 4 of korvex's
// invoice B for a buyer without customer, and the address the engine's
// Hasar 715 gives every buyer. Both programs read it here so that a site
// sets it once.
#include <string>

namespace korvex::invoicing::printing {

// The setting: an environment variable, read as UTF-8.
inline constexpr const char* kSiteLocalityVariable = "KORVEX_SITE_LOCALITY";

// The setting as Windows-1252 bytes, the code page of the command texts (a
// character it cannot hold becomes a blank); "" when it is not set.
std::string siteLocality();

}  // namespace korvex::invoicing::printing
