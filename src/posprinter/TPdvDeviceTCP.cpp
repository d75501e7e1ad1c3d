#include "posprinter/TPdvDeviceTCP.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/error.hpp>

#include "posprinter/TPdvDevice.h"

namespace asio = boost::asio;
using asio::ip::tcp;

TPdvDeviceTCP::TPdvDeviceTCP(TPdvDevice* dono)
    : TPdvDeviceClass(dono),
      FCanal(
          FIo,
          [this](std::string_view d, auto fim) {
              FSocket.async_write_some(asio::buffer(d.data(), d.size()), std::move(fim));
          },
          [this](char* b, size_t n, auto fim) {
              FSocket.async_read_some(asio::buffer(b, n), std::move(fim));
          },
          [this] {
              boost::system::error_code ignorado;
              FSocket.cancel(ignorado);
          }) {}

TPdvDeviceTCP::~TPdvDeviceTCP() {
    boost::system::error_code ignorado;
    FSocket.close(ignorado);
}

void TPdvDeviceTCP::SepararHostPorta(const std::string& porta, std::string& host,
                                     std::string& tcpPorta) {
    const std::string resto = porta.size() > 4 ? porta.substr(4, 255) : std::string();
    const size_t doisPontos = resto.find(':');
    host = resto.substr(0, doisPontos);
    tcpPorta = doisPontos == std::string::npos ? std::string() : resto.substr(doisPontos + 1, 5);
    if (tcpPorta.empty()) {
        tcpPorta = "9100";
    }
}

void TPdvDeviceTCP::Conectar(const std::string& porta, int timeOutMilissegundos) {
    TPdvDeviceClass::Conectar(porta, timeOutMilissegundos);
    Desconectar(true);
    FTimeOut = timeOutMilissegundos;
    std::string host;
    std::string tcpPorta;
    SepararHostPorta(porta, host, tcpPorta);
    Dono().GravarLog("TPdvDeviceTCP.Conectar - Host: " + host + ", Porta: " + tcpPorta);

    // Name resolution and connection share one deadline: the timeout.
    boost::system::error_code ec = asio::error::timed_out;
    bool pronto = false;
    tcp::resolver resolver(FIo);
    resolver.async_resolve(host, tcpPorta, [&](boost::system::error_code e, auto resultados) {
        if (e) {
            ec = e;
            pronto = true;
            return;
        }
        asio::async_connect(FSocket, resultados, [&](boost::system::error_code e2, const auto&) {
            ec = e2;
            pronto = true;
        });
    });
    FIo.restart();
    FIo.run_for(std::chrono::milliseconds(std::max(timeOutMilissegundos, 1)));
    if (!pronto) {
        resolver.cancel();
        boost::system::error_code ignorado;
        FSocket.close(ignorado);
        FIo.restart();
        FIo.run();
        ec = asio::error::timed_out;
    }
    if (ec) {
        boost::system::error_code ignorado;
        FSocket.close(ignorado);
        throw EPdvDeviceException(ec.message());
    }
    FSocket.set_option(tcp::no_delay(true));
    Limpar();
}

void TPdvDeviceTCP::Desconectar(bool ignorarErros) {
    TPdvDeviceClass::Desconectar(ignorarErros);
    FCanal.DescartarPendentes();
    if (!FSocket.is_open()) {
        return;
    }
    boost::system::error_code ec;
    FSocket.shutdown(tcp::socket::shutdown_both, ec);
    FSocket.close(ec);
    if (ec && !ignorarErros) {
        throw EPdvDeviceException(ec.message());
    }
}

int TPdvDeviceTCP::BytesParaLer() {
    if (!FSocket.is_open()) {
        return 0;
    }
    boost::system::error_code ec;
    const size_t n = FSocket.available(ec);
    return static_cast<int>((ec ? 0 : n) + FCanal.Pendentes());
}

void TPdvDeviceTCP::EnviaString(std::string_view dados) {
    if (!FSocket.is_open()) {
        throw EPdvDeviceException(
            std::string(asio::error::make_error_code(asio::error::not_connected).message()));
    }
    const size_t pedaco =
        Dono().SendBytesCount() > 0 ? static_cast<size_t>(Dono().SendBytesCount()) : dados.size();
    posprinter::LimiteBanda banda;
    for (size_t posicao = 0; posicao < dados.size(); posicao += pedaco) {
        const std::string_view trecho = dados.substr(posicao, pedaco);
        FCanal.EscreverTudo(trecho, FTimeOut);
        banda.Enviados(trecho.size(), FMaxBandwidth);
        posprinter::Pausa(Dono().SendBytesInterval());
    }
}

std::string TPdvDeviceTCP::LeString(int timeOutMilissegundos, int numBytes,
                                    const std::string& terminador) {
    if (!FSocket.is_open()) {
        return {};
    }
    return FCanal.Ler(timeOutMilissegundos, numBytes, terminador);
}

void TPdvDeviceTCP::Limpar() {
    FCanal.DescartarPendentes();
    if (!FSocket.is_open()) {
        return;
    }
    // Drops what the printer sent before: whatever is waiting in the socket now.
    boost::system::error_code ec;
    char buffer[1024];
    while (FSocket.available(ec) > 0 && !ec) {
        FSocket.read_some(asio::buffer(buffer), ec);
    }
}
