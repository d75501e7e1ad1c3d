#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tef {

// How large the TEF log grows: `arquivos` files of at most `tamanhoMaximo` bytes each, the
// current one and its older ones (TEF_LOG.txt, TEF_LOG.1.txt, ..., the oldest dropped).
struct LimitesLog {
    std::size_t tamanhoMaximo = 5 * 1024 * 1024;
    int arquivos = 5;
};

// Appends "-- dd/mm hh:nn:ss:zzz - " + `linha` + CR LF to `arquivo` in Windows-1252, creating the
// file (not its folder, owner-only: it holds receipt text) when missing. A line that would take
// the file past its bound first moves it to the older files (core::OlderLogFile), so lines are
// never torn. A log that cannot be written is ignored.
void AnexaLinhaLog(const std::string& arquivo, std::string_view linha, LimitesLog limites = {});

// `linha` with its control characters written as readable tags: "[CR]", "[LF]", "[TAB]",
// "[ESC]", "[DEL]", the others as "[#n]".
std::string TraduzLinhaLog(std::string_view linha);

}  // namespace tef
