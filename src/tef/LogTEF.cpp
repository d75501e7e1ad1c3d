#include "tef/LogTEF.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "platform/CodePage.h"
#include "platform/DateTimeFormat.h"
#include "platform/FileIo.h"

namespace tef {

std::string ArquivoLogAntigo(const std::string& arquivo, int n) {
    const size_t barra = arquivo.rfind('/');
    const size_t ponto = arquivo.rfind('.');
    const bool temExtensao =
        ponto != std::string::npos && (barra == std::string::npos || ponto > barra + 1);
    if (!temExtensao) {
        return arquivo + "." + std::to_string(n);
    }
    return arquivo.substr(0, ponto) + "." + std::to_string(n) + arquivo.substr(ponto);
}

void AnexaLinhaLog(const std::string& arquivo, std::string_view linha, LimitesLog limites) {
    const std::string texto =
        platform::Utf8ToCp1252("-- " + platform::FormatDateTime("dd/mm hh:nn:ss:zzz") + " - " +
                               std::string(linha) + "\r\n");
    // One writer at a time in this program, so that two lines never rotate the files twice.
    static std::mutex mutex;
    const std::lock_guard<std::mutex> guarda(mutex);
    struct stat st {};
    if (limites.arquivos > 1 && ::stat(arquivo.c_str(), &st) == 0 && st.st_size > 0 &&
        static_cast<std::size_t>(st.st_size) + texto.size() > limites.tamanhoMaximo) {
        ::unlink(ArquivoLogAntigo(arquivo, limites.arquivos - 1).c_str());
        for (int n = limites.arquivos - 2; n >= 1; --n) {
            ::rename(ArquivoLogAntigo(arquivo, n).c_str(),
                     ArquivoLogAntigo(arquivo, n + 1).c_str());
        }
        ::rename(arquivo.c_str(), ArquivoLogAntigo(arquivo, 1).c_str());
    }
    const int fd = ::open(arquivo.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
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
