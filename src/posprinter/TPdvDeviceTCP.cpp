/*
 * Connects to a network printer over one Asio TCP socket held in FCanal. Conectar resolves and
 * connects under a single deadline, disables Nagle and drains stale input. EnviaString writes
 * chunk by chunk with pacing, while LeString and BytesParaLer combine socket data with bytes the
 * channel already holds. Desconectar shuts down and closes the socket.
 */
#include "posprinter/TPdvDeviceTCP.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/error.hpp>

namespace asio = boost::asio;
using asio::ip::tcp;

void TPdvDeviceTCP::SepararHostPorta(const std::string& porta, std::string& host,
                                     std::string& tcpPorta) {
    // The first four characters are skipped whatever they are, and the rest is cut to 255;
    // "TCP:impressora:9101" gives host "impressora" and port "9101", "TCP:impressora" gives port
    // "9100".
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
    std::string host;
    std::string tcpPorta;
    SepararHostPorta(porta, host, tcpPorta);
    GravarLog("TPdvDeviceTCP.Conectar - Host: " + host + ", Porta: " + tcpPorta);

    // Name resolution and connection share one deadline: the timeout.
    asio::io_context& io = FCanal.Io();
    tcp::socket& socket = FCanal.Fluxo();
    // Starts as timed_out, so a run that ends before either handler sets it reads as a timeout.
    boost::system::error_code ec = asio::error::timed_out;
    bool pronto = false;
    tcp::resolver resolver(io);
    resolver.async_resolve(host, tcpPorta, [&](boost::system::error_code e, auto resultados) {
        if (e) {
            ec = e;
            pronto = true;
            return;
        }
        asio::async_connect(socket, resultados, [&](boost::system::error_code e2, const auto&) {
            ec = e2;
            pronto = true;
        });
    });
    io.restart();
    // At least 1 ms, so a zero or negative timeout still lets handlers that are already ready run.
    io.run_for(std::chrono::milliseconds(std::max(timeOutMilissegundos, 1)));
    if (!pronto) {
        resolver.cancel();
        boost::system::error_code ignorado;
        socket.close(ignorado);
        io.restart();
        // Runs the cancelled handlers to completion before the resolver, flag and error code they
        // capture by reference go out of scope.
        io.run();
        // Replaces whatever error the cancelled handlers wrote, so the message says the deadline
        // passed.
        ec = asio::error::timed_out;
    }
    if (ec) {
        boost::system::error_code ignorado;
        socket.close(ignorado);
        throw EPdvDeviceException(ec.message());
    }
    // Nagle's algorithm is switched off so short command sequences leave at once.
    socket.set_option(tcp::no_delay(true));
    Limpar();
}

void TPdvDeviceTCP::Desconectar(bool ignorarErros) {
    TPdvDeviceClass::Desconectar(ignorarErros);
    FCanal.DescartarPendentes();
    if (!FCanal.Aberto()) {
        return;
    }
    boost::system::error_code ec;
    FCanal.Fluxo().shutdown(tcp::socket::shutdown_both, ec);
    // Only the close's error decides; the shutdown result is overwritten.
    FCanal.Fluxo().close(ec);
    if (ec && !ignorarErros) {
        throw EPdvDeviceException(ec.message());
    }
}

int TPdvDeviceTCP::BytesParaLer() {
    if (!FCanal.Aberto()) {
        return 0;
    }
    boost::system::error_code ec;
    const size_t n = FCanal.Fluxo().available(ec);
    // An error from available counts as zero bytes waiting in the socket.
    return static_cast<int>((ec ? 0 : n) + FCanal.Pendentes());
}

void TPdvDeviceTCP::EnviaString(std::string_view dados) {
    if (!FCanal.Aberto()) {
        throw EPdvDeviceException(
            std::string(asio::error::make_error_code(asio::error::not_connected).message()));
    }
    const size_t pedaco = Ajustes().Pedaco(dados.size());
    posprinter::LimiteBanda banda;
    // 1000 bytes with a piece of 256 go out as 256, 256, 256 and 232, each written whole within
    // the timeout.
    for (size_t posicao = 0; posicao < dados.size(); posicao += pedaco) {
        const std::string_view trecho = dados.substr(posicao, pedaco);
        FCanal.EscreverTudo(trecho, Ajustes().TimeOutMilissegundos);
        banda.Enviados(trecho.size(), Ajustes().MaxBandwidth);
        posprinter::Pausa(Ajustes().SendBytesInterval);
    }
}

std::string TPdvDeviceTCP::LeString(int timeOutMilissegundos, int numBytes,
                                    const std::string& terminador) {
    if (!FCanal.Aberto()) {
        return {};
    }
    return FCanal.Ler(timeOutMilissegundos, numBytes, terminador);
}

void TPdvDeviceTCP::Limpar() {
    FCanal.DescartarPendentes();
    if (!FCanal.Aberto()) {
        return;
    }
    // Drops what the printer sent before: whatever is waiting in the socket now.
    boost::system::error_code ec;
    char buffer[1024];
    // Stops on the first error or as soon as nothing is waiting.
    while (FCanal.Fluxo().available(ec) > 0 && !ec) {
        FCanal.Fluxo().read_some(asio::buffer(buffer), ec);
    }
}
