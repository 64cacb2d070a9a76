#pragma once
// Code pages of the stored texts: Windows-1252 (tables, printer) and DOS 850
// (some stored messages), to and from UTF-8 (what Qt shows).
#include <string>
#include <string_view>

namespace korvex::os {

std::string cp1252ToUtf8(std::string_view bytes);
std::string cp850ToUtf8(std::string_view bytes);
// Characters the code page cannot hold become `replacement`; invalid UTF-8
// sequences likewise.
std::string utf8ToCp1252(std::string_view utf8, char replacement = '?');
std::string utf8ToCp850(std::string_view utf8, char replacement = '?');

}  // namespace korvex::os
