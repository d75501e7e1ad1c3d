/*
 * Writes TEF log lines, each stamped and converted to Windows-1252, through the core log appender
 * with owner-only creation and rotation bounds; also renders control bytes as readable tags.
 */
#include "tef/LogTEF.h"

#include "core/LogFile.h"
#include "platform/CodePage.h"
#include "platform/DateTimeFormat.h"

namespace tef {

void AnexaLinhaLog(const std::string& arquivo, std::string_view linha, LimitesLog limites) {
    const std::string texto =
        platform::Utf8ToCp1252("-- " + platform::FormatDateTime("dd/mm hh:nn:ss:zzz") + " - " +
                               std::string(linha) + "\r\n");
    core::AppendLogLine(arquivo, texto,
                        {.create = true,
                         .mode = 0600,
                         .maxSize = limites.tamanhoMaximo,
                         .files = limites.arquivos});
}

// Bytes from 0x20 up, except 0x7F, pass unchanged, including bytes above 0x7F. Example: "\x01"
// becomes "[#1]".
std::string TraduzLinhaLog(std::string_view linha) {
    std::string saida;
    for (const char c : linha) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b != 0x7F) {
            saida += c;
        } else if (c == '\r') {
            saida += "[CR]";
        } else if (c == '\n') {
            saida += "[LF]";
        } else if (c == '\t') {
            saida += "[TAB]";
        } else if (b == 0x1B) {
            saida += "[ESC]";
        } else if (b == 0x7F) {
            saida += "[DEL]";
        } else {
            saida += "[#" + std::to_string(b) + "]";
        }
    }
    return saida;
}

}  // namespace tef
