/*
 * Drives a serial printer through an Asio serial_port held in FCanal. Conectar maps the port
 * string to a device file, opens it, applies the line settings through AplicarAjustes and discards
 * stale input; a failure at any step closes the port before throwing. Writes go out in chunks with
 * a retry limit and bandwidth pacing, reads go through the channel, and EmLinha polls the
 * handshake line. On a closed port reads return empty, zero or false, and writes throw.
 */
#include "posprinter/TPdvDeviceSerial.h"

#include <boost/asio/write.hpp>

#include <chrono>
#include <thread>

#include "posprinter/Sistema.h"

namespace asio = boost::asio;

std::string TPdvDeviceSerial::CaminhoDispositivo(const std::string& porta) {
    std::string nome = porta;
    // A "\\.\" prefix is dropped, so "\\.\COM3" resolves like "COM3".
    if (nome.rfind("\\\\.\\", 0) == 0) {
        nome.erase(0, 4);
    }
    if (nome.size() > 3 && (nome.rfind("COM", 0) == 0 || nome.rfind("com", 0) == 0)) {
        const std::string numero = nome.substr(3);
        // At most five digits keeps stoi in range; "COM0", "COMx" or "Com3" fall through and are
        // returned as paths.
        if (numero.find_first_not_of("0123456789") == std::string::npos && numero.size() < 6) {
            const int n = std::stoi(numero);
            if (n >= 1) {
                return posprinter::sistema::CaminhoSerial(n);
            }
        }
    }
    return nome;
}

void TPdvDeviceSerial::AplicarAjustes() {
    if (!FCanal.Aberto()) {
        return;
    }
    // Speed and data bits through Asio; parity, stop bits and flow control straight in
    // the system's line settings, which also know mark and space parity and both flow
    // controls at once.
    const posprinter::AjustesSerial& serial = Ajustes().Serial;
    boost::system::error_code ec;
    FCanal.Fluxo().set_option(asio::serial_port_base::baud_rate(static_cast<unsigned>(serial.Baud)),
                              ec);
    // Data bits are set only when the speed took; both share one error code, so the first failure
    // is the one reported.
    if (!ec) {
        FCanal.Fluxo().set_option(
            asio::serial_port_base::character_size(static_cast<unsigned>(serial.Data)), ec);
    }
    if (ec) {
        throw EPdvDeviceException(ec.message());
    }
    if (const std::string erro =
            posprinter::sistema::AjustarLinha(FCanal.Fluxo().native_handle(), serial);
        !erro.empty()) {
        throw EPdvDeviceException(erro);
    }
}

void TPdvDeviceSerial::Conectar(const std::string& porta, int timeOutMilissegundos) {
    TPdvDeviceClass::Conectar(porta, timeOutMilissegundos);
    // Closes a port left open by an earlier Conectar, ignoring its errors, before opening the new
    // one.
    Desconectar(true);
    const std::string caminho = CaminhoDispositivo(porta);
    boost::system::error_code ec;
    FCanal.Fluxo().open(caminho, ec);
    if (ec) {
        boost::system::error_code ignorado;
        FCanal.Fluxo().close(ignorado);
        // A missing device gets a message naming the port string; any other failure keeps the
        // system's text.
        if (ec == boost::system::errc::no_such_file_or_directory ||
            ec == boost::system::errc::no_such_device) {
            throw EPdvDeviceException("Porta " + porta + " não encontrada");
        }
        throw EPdvDeviceException(ec.message());
    }
    try {
        AplicarAjustes();
    } catch (...) {
        boost::system::error_code ignorado;
        FCanal.Fluxo().close(ignorado);
        throw;
    }
    // Drops anything received before the connection was set up, so a later read sees only fresh
    // answers.
    Limpar();
}

void TPdvDeviceSerial::Desconectar(bool ignorarErros) {
    TPdvDeviceClass::Desconectar(ignorarErros);
    if (!FCanal.Aberto()) {
        return;
    }
    boost::system::error_code ec;
    FCanal.Fluxo().close(ec);
    // Data the channel still buffers belonged to the closed port and is thrown away even if
    // closing failed.
    FCanal.DescartarPendentes();
    if (ec && !ignorarErros) {
        throw EPdvDeviceException(ec.message());
    }
}

bool TPdvDeviceSerial::EmLinha(int timeOutMilissegundos) {
    if (!FCanal.Aberto()) {
        return false;
    }
    const TPdvHandShake handShake = Ajustes().Serial.HandShake;
    // Without a hardware handshake there is no line to watch, so an open port counts as ready.
    if (handShake != TPdvHandShake::hsRTS_CTS && handShake != TPdvHandShake::hsDTR_DSR) {
        return true;
    }
    const auto prazo =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeOutMilissegundos);
    // Polls every 10 ms until the signal shows or the deadline passes; a timeout of 0 checks the
    // line once.
    while (true) {
        if (posprinter::sistema::SinalPresente(FCanal.Fluxo().native_handle(), handShake)) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= prazo) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int TPdvDeviceSerial::BytesParaLer() {
    if (!FCanal.Aberto()) {
        return 0;
    }
    return posprinter::sistema::BytesRecebidos(FCanal.Fluxo().native_handle()) +
           static_cast<int>(FCanal.Pendentes());
}

void TPdvDeviceSerial::EnviaString(std::string_view dados) {
    if (!FCanal.Aberto()) {
        throw EPdvDeviceException("Erro ao enviar dados para a porta: " + Porta());
    }
    const size_t pedaco = Ajustes().Pedaco(dados.size());
    posprinter::LimiteBanda banda;
    int falhas = 0;
    size_t posicao = 0;
    // Ten attempts in a row with nothing accepted end the loop; any progress resets the count.
    while (posicao < dados.size() && falhas < 10) {
        const std::string_view trecho = dados.substr(posicao, pedaco);
        boost::system::error_code ec;
        const size_t aceitos = FCanal.EscreverAlguns(trecho, Ajustes().TimeOutMilissegundos, ec);
        if (aceitos > 0) {
            falhas = 0;
            // A partial write advances by what was accepted, so the next piece starts mid-chunk.
            posicao += aceitos;
            banda.Enviados(aceitos, Ajustes().MaxBandwidth);
        } else {
            ++falhas;
            GravarLog("TPdvDeviceSerial.EnviaString: nada aceito, tentativa " +
                      std::to_string(falhas) + (ec ? " (" + ec.message() + ")" : ""));
        }
        // The pause follows failed attempts too, spacing out the retries.
        posprinter::Pausa(Ajustes().SendBytesInterval);
    }
    // Reached when the retries ran out before every byte was accepted.
    if (posicao < dados.size()) {
        throw EPdvDeviceException("Erro ao enviar dados para a porta: " + Porta());
    }
}

std::string TPdvDeviceSerial::LeString(int timeOutMilissegundos, int numBytes,
                                       const std::string& terminador) {
    if (!FCanal.Aberto()) {
        return {};
    }
    return FCanal.Ler(timeOutMilissegundos, numBytes, terminador);
}

void TPdvDeviceSerial::Limpar() {
    // Channel-held bytes are discarded even when the port is closed; the system buffers only when
    // it is open.
    FCanal.DescartarPendentes();
    if (FCanal.Aberto()) {
        posprinter::sistema::Descartar(FCanal.Fluxo().native_handle());
    }
}
