#include "posprinter/ArquivoDispositivo.h"

#include <fcntl.h>

#include <cerrno>

namespace posprinter {

Descritor Abrir(const std::string& caminho, ModoAbertura modo, bool anexar, int& erro) {
    int flags = O_WRONLY;
    if (modo == ModoAbertura::Arquivo) {
        flags |= O_CREAT | (anexar ? O_APPEND : O_TRUNC);
    }
    Descritor d = platform::OpenFile(caminho, flags, 0600);
    erro = d.valid() ? 0 : errno;
    return d;
}

// Windows writes to a file, a printer port or a printer share until it is done or the system
// gives up on the device (its own time-out); `timeoutMs` has no hold on that.
int EscreverComPrazo(int fd, std::string_view dados, int /*timeoutMs*/) {
    return platform::WriteAll(fd, dados) ? 0 : (errno != 0 ? errno : EIO);
}

// A printer port's answers are not read on Windows: nothing comes back.
std::string LerComPrazo(int /*fd*/, size_t /*maximo*/, int /*timeoutMs*/) {
    return {};
}

}  // namespace posprinter
