/*
 * Writes to a file or a parallel printer port. Conectar resolves the port string to a target path,
 * deletes an existing regular file when the port is a file, and opens the target once to check
 * that it can be opened. EnviaString opens the target again on each call. It then writes the data
 * in chunks, pausing after each one.
 */
#include "posprinter/TPdvDeviceLPT.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/AsciiText.h"
#include "posprinter/ArquivoDispositivo.h"
#include "posprinter/Sistema.h"

using posprinter::ModoAbertura;

std::string TPdvDeviceLPT::Alvo(const std::string& porta) {
    // The "FILE:" prefix is matched in any case, and the rest of the string is the path. For
    // example, "file:/tmp/a.txt" gives "/tmp/a.txt".
    if (porta.size() >= 5) {
        if (core::EqualsIgnoringAsciiCase(porta.substr(0, 5), "FILE:")) {
            return porta.substr(5);
        }
    }
    // "LPT" followed by one to four digits maps to the system's parallel path for n. "LPT0",
    // longer numbers and every other string fall through and are used as they stand.
    if (porta.size() > 3 && porta.rfind("LPT", 0) == 0 &&
        porta.find_first_not_of("0123456789", 3) == std::string::npos && porta.size() < 8) {
        const int n = std::stoi(porta.substr(3));
        if (n >= 1) {
            return posprinter::sistema::CaminhoParalela(n);
        }
    }
    return porta;
}

bool TPdvDeviceLPT::EhArquivo() const {
    return Ajustes().DeviceType == TPdvDeviceType::dtFile;
}

void TPdvDeviceLPT::Conectar(const std::string& porta, int timeOutMilissegundos) {
    TPdvDeviceClass::Conectar(porta, timeOutMilissegundos);
    FAlvo = Alvo(porta);
    GravarLog("TPdvDeviceLPT.Conectar - Alvo: " + FAlvo);
    if (EhArquivo()) {
        // Only a regular file is emptied by deleting it; a device node or anything else
        // named by the port stays where it is.
        std::error_code erro;
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(FAlvo, erro))) {
            std::filesystem::remove(FAlvo, erro);
        }
    }
    // Failing here makes a bad target show up at connect time. The message prefix names a create
    // failure for files and an open failure for devices.
    int erro = 0;
    posprinter::Descritor d = posprinter::Abrir(
        FAlvo, EhArquivo() ? ModoAbertura::Arquivo : ModoAbertura::Dispositivo, true, erro);
    if (!d.valid()) {
        const char* tipo = EhArquivo() ? "EFCreateError" : "EFOpenError";
        throw EPdvDeviceException(std::string(tipo) + ": Não foi possível abrir \"" + FAlvo +
                                  "\": " + posprinter::TextoErro(erro));
    }
}

void TPdvDeviceLPT::Desconectar(bool ignorarErros) {
    TPdvDeviceClass::Desconectar(ignorarErros);
}

void TPdvDeviceLPT::EnviaString(std::string_view dados) {
    int erro = 0;
    posprinter::Descritor d = posprinter::Abrir(
        FAlvo, EhArquivo() ? ModoAbertura::Arquivo : ModoAbertura::Dispositivo, true, erro);
    if (!d.valid()) {
        throw EPdvDeviceException(FAlvo + ": " + posprinter::TextoErro(erro));
    }
    // Each chunk, sized by Pedaco, is written within TimeOutMilissegundos from the settings. A
    // SendBytesInterval pause follows every chunk, the last one included. A failed write raises
    // before any later chunk is sent.
    const size_t pedaco = Ajustes().Pedaco(dados.size());
    for (size_t posicao = 0; posicao < dados.size(); posicao += pedaco) {
        erro = posprinter::EscreverComPrazo(d.get(), dados.substr(posicao, pedaco),
                                            Ajustes().TimeOutMilissegundos);
        if (erro != 0) {
            throw EPdvDeviceException(FAlvo + ": " + posprinter::TextoErro(erro));
        }
        posprinter::Pausa(Ajustes().SendBytesInterval);
    }
}
