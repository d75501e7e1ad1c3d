#pragma once

#include <string>
#include <string_view>

namespace tef {

// Appends "-- dd/mm hh:nn:ss:zzz - " + `linha` + CR LF to `arquivo` in Windows-1252, creating the
// file (not its folder) when missing. A log that cannot be written is ignored.
void AnexaLinhaLog(const std::string& arquivo, std::string_view linha);

// `linha` with its control characters written as readable tags: "[CR]", "[LF]", "[TAB]",
// "[ESC]", "[DEL]", the others as "[#n]".
std::string TraduzLinhaLog(std::string_view linha);

}  // namespace tef
