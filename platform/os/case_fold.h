#pragma once
// Case folding for the two kinds of text the system holds, so that no file
// keeps a private copy that drifts apart from the others.
//
// Stored texts (table fields, index keys, printer lines) are Windows-1252
// bytes: their accented letters fold too (ñ to Ñ). Names and UTF-8 texts
// (field and index names, settings files, file names, what Qt hands over)
// fold in ASCII only: folding UTF-8 as Windows-1252 would break its
// sequences (a lead byte 0xE3 would become 0xC3).
#include <string>
#include <string_view>

namespace korvex::os {

// a..z, à..þ but ÷ (0xF7, no letter), and š œ ž ÿ (0x9A 0x9C 0x9E 0xFF) to
// their capitals; every other byte as it is: ß and µ have no capital in the
// code page, and ƒ ª º none at all. Index keys are built with it, so a change
// here changes the keys of stored index files.
char upperCp1252(char c);
std::string upperCp1252(std::string_view bytes);
bool equalNoCaseCp1252(std::string_view a, std::string_view b);

// a..z to A..Z and back; every byte from 0x80 up as it is.
char upperAscii(char c);
char lowerAscii(char c);
std::string upperAscii(std::string_view text);
bool equalNoCaseAscii(std::string_view a, std::string_view b);

}  // namespace korvex::os
