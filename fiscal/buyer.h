#pragma once
// The buyer data both programs' Epson invoice openings share: the tax
// number as the printer takes it and the opening fields of each buyer
// category of the invoices B.
#include <optional>
#include <string>
#include <string_view>

namespace korvex::fiscal {

// The 11 digits of a tax number stored NN-NN.NNN.NNN-N (positions 1-2, 4-5,
// 7-9, 11-13 and 15), blanks around removed; a shorter text gives what it
// has.
std::string taxDigits(std::string_view cuit);

// What an invoice B opening ("@FACTABRE|F|C|B|1|P|<field6>|I|<field8>|...")
// says of the buyer, by the buyer's VAT category.
struct CategoryOpening {
    int category;
    const char* field6;   // "12" or "17"
    const char* field8;   // the printer's letter for the category
    const char* docKind;  // field 11: the kind of the buyer's document number
};

// The category's opening; nullopt for a category these invoices have no
// opening for (1 and 2 among them: class 1 takes an invoice A).
std::optional<CategoryOpening> openingForCategory(int category);

}  // namespace korvex::fiscal
