#pragma once

#include <string>
#include <string_view>

// Conversions between the program's UTF-8 text and the 8-bit code pages of the
// files and devices it talks to (iconv on Linux, the Windows API on Windows). A character the
// target page lacks becomes "?", and every byte of invalid UTF-8 becomes "?"; no conversion ever
// throws.
namespace platform {

// Windows-1252, the "ANSI" page of every settings, log and TEF file.
std::string Utf8ToCp1252(std::string_view text);
// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, unassigned in Windows-1252, come out as
// the control characters U+0081... so that a round trip keeps them.
std::string Cp1252ToUtf8(std::string_view bytes);

// Code page 850, the receipt printer's page.
std::string Utf8ToCp850(std::string_view text);

// 7-bit ASCII, one byte per character: every other character becomes one "?".
std::string Utf8ToAscii(std::string_view text);

// Another 8-bit page, by its name ("CP437", "CP852", ...; Linux: as iconv knows it, Windows: "CP"
// and the code page's number). A page the system does not know gives the text as Utf8ToAscii
// does.
std::string Utf8ToCodePage(std::string_view text, const char* page);

}  // namespace platform
