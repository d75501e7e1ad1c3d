#pragma once

#include <string>
#include <string_view>

#include "posprinter/PosPrinterTypes.h"

namespace posprinter {

// The program's UTF-8 text in the printer's code page: a character the page
// lacks becomes
// "?". With pcUTF8 the text stays as it is; with pcNone accented letters lose
// their accents and other characters beyond ASCII become "?".
std::string ConverterPagina(std::string_view utf8, TPdvPosPaginaCodigo pagina);

// The text as 8-bit "ANSI" text (Windows-1252), what the printer gets without
// conversion.
std::string TextoAnsi(std::string_view utf8);

// The code page number (437, 850, 852, 860, 65001, 1252; 0 for pcNone).
int NumeroPagina(TPdvPosPaginaCodigo pagina);

}  // namespace posprinter
