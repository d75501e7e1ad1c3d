#pragma once

#include <string>
#include <string_view>

#include "platform/FileIo.h"

namespace posprinter {

// How a port's target is opened.
enum class ModoAbertura {
    // A file: created when missing, appended to when `anexar`, else emptied.
    Arquivo,
    // An existing device node (printer port, USB printer, Bluetooth link): never created.
    Dispositivo,
};

// An open descriptor, closed when it goes.
using Descritor = platform::FileDescriptor;

// Opens `caminho` for writing (and reading, for device nodes) without blocking on it; the
// error's `errno` is returned through `erro` (0 when it opened).
Descritor Abrir(const std::string& caminho, ModoAbertura modo, bool anexar, int& erro);

// Writes all of `dados`, waiting at most `timeoutMs` for the target to take more each time
// it takes nothing; returns 0 or the `errno` of the failure (ETIMEDOUT for a stall).
int EscreverComPrazo(int fd, std::string_view dados, int timeoutMs);

// What arrives within `timeoutMs` (up to `maximo` bytes); empty when nothing came.
std::string LerComPrazo(int fd, size_t maximo, int timeoutMs);

// Sleeps for `milissegundos` when it is above 0.
void Pausa(int milissegundos);

// The text of an `errno` value.
std::string TextoErro(int erro);

}  // namespace posprinter
