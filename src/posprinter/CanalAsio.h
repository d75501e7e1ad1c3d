#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/system/error_code.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "posprinter/ArquivoDispositivo.h"

namespace posprinter {

// Deadline reads and writes on an Asio stream (serial port or TCP socket) driven from the
// calling thread: every operation runs the stream's own io_context for at most its
// timeout and cancels what is still pending, so a peer that stops reading or answering
// cannot hold the caller for ever.
class CanalAsio {
  public:
    using Escrita = std::function<void(std::string_view,
                                       std::function<void(boost::system::error_code, size_t)>)>;
    using Leitura =
        std::function<void(char*, size_t, std::function<void(boost::system::error_code, size_t)>)>;

    CanalAsio(boost::asio::io_context& io, Escrita escrever, Leitura ler,
              std::function<void()> cancelar)
        : io_(io),
          escrever_(std::move(escrever)),
          ler_(std::move(ler)),
          cancelar_(std::move(cancelar)) {}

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

    boost::asio::io_context& io_;
    Escrita escrever_;
    Leitura ler_;
    std::function<void()> cancelar_;
    std::string pendente_;
};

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
