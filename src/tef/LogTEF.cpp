#include "tef/LogTEF.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/CodePage.h"
#include "platform/DateTimeFormat.h"
#include "platform/FileIo.h"

namespace tef {

void AnexaLinhaLog(const std::string& arquivo, std::string_view linha) {
    const std::string texto =
        platform::Utf8ToCp1252("-- " + platform::FormatDateTime("dd/mm hh:nn:ss:zzz") + " - " +
                               std::string(linha) + "\r\n");
    const int fd = ::open(arquivo.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return;
    }
    platform::WriteAll(fd, texto);
    ::close(fd);
}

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
