#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/serial_port.hpp>
#include <boost/system/error_code.hpp>

#include <chrono>
#include <string>
#include <string_view>

#include "posprinter/ArquivoDispositivo.h"

namespace posprinter {

// An Asio stream (a serial port or a TCP socket) with its own io_context, read and written
// from the calling thread with deadlines: every operation runs the io_context for at most
// its timeout and cancels what is still pending, so a peer that stops reading or answering
// cannot hold the caller for ever. The stream is closed when the channel goes.
template <class TFluxo>
class CanalAsio {
  public:
    CanalAsio() = default;
    ~CanalAsio();
    CanalAsio(const CanalAsio&) = delete;
    CanalAsio& operator=(const CanalAsio&) = delete;

    boost::asio::io_context& Io() { return io_; }
    TFluxo& Fluxo() { return fluxo_; }
    bool Aberto() const { return fluxo_.is_open(); }

    // Writes what the peer takes of `dados` within the timeout; `ec` is timed_out when it
    // took nothing in time.
    size_t EscreverAlguns(std::string_view dados, int timeoutMs, boost::system::error_code& ec);
    // Writes all of `dados`, each piece within the timeout; raises on an error or a stall.
    void EscreverTudo(std::string_view dados, int timeoutMs);

    // With `numBytes` of 1 or more, up to that many bytes; else with a terminator, the bytes
    // before it (the terminator is consumed); else what arrives within the timeout.
    std::string Ler(int timeoutMs, int numBytes, const std::string& terminador);
    // Bytes received and not yet handed out.
    size_t Pendentes() const { return pendente_.size(); }
    void DescartarPendentes() { pendente_.clear(); }

  private:
    // Runs the io_context until `pronto` or the deadline; cancels on the deadline.
    void Executar(const bool& pronto, std::chrono::steady_clock::time_point prazo);

    boost::asio::io_context io_;
    TFluxo fluxo_{io_};
    std::string pendente_;
};

extern template class CanalAsio<boost::asio::serial_port>;
extern template class CanalAsio<boost::asio::ip::tcp::socket>;

// Keeps a send rate at or below `bytesPorSegundo` (0: no limit) by pausing after each piece.
class LimiteBanda {
  public:
    void Inicio() { inicio_ = std::chrono::steady_clock::now(), enviados_ = 0; }
    void Enviados(size_t n, int bytesPorSegundo);

  private:
    std::chrono::steady_clock::time_point inicio_ = std::chrono::steady_clock::now();
    size_t enviados_ = 0;
};

}  // namespace posprinter
