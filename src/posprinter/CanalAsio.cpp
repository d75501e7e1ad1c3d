/*
 * Performs blocking, deadline-bound writes and reads on an Asio serial port or TCP socket. Each
 * call starts one asynchronous operation whose handler sets a local flag, then runs the io_context
 * until the flag is set or the deadline passes. On timeout, Executar cancels the operation and
 * waits for its handler to run. Bytes read beyond what one Ler call returns stay in pendente_ for
 * the next call, and LimiteBanda paces writes to a byte rate.
 */
#include "posprinter/CanalAsio.h"

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <thread>

#include "posprinter/TPdvDeviceTypes.h"

namespace posprinter {

// enviados_ counts every byte since inicio_, and sending them at the given rate should take
// devido. For example, 1000 bytes at 500 B/s are due at 2 s, so if 0.5 s have passed the call
// sleeps 1.5 s.
void LimiteBanda::Enviados(size_t n, int bytesPorSegundo) {
    enviados_ += n;
    if (bytesPorSegundo <= 0) {
        return;
    }
    const auto devido = std::chrono::microseconds(
        static_cast<long long>(enviados_ * 1'000'000ULL / static_cast<unsigned>(bytesPorSegundo)));
    const auto passado = std::chrono::steady_clock::now() - inicio_;
    if (devido > passado) {
        std::this_thread::sleep_for(devido - passado);
    }
}

template <class TFluxo>
CanalAsio<TFluxo>::~CanalAsio() {
    boost::system::error_code ignorado;
    fluxo_.close(ignorado);
}

template <class TFluxo>
void CanalAsio<TFluxo>::Executar(const bool& pronto, std::chrono::steady_clock::time_point prazo) {
    // A run that ran out of work or was stopped leaves the context stopped, and restart lets
    // run_one_until work again.
    io_.restart();
    while (!pronto && !io_.stopped()) {
        // run_one_until returns 0 both when the deadline passes and when the context has no work
        // left, so the clock decides whether to stop.
        if (io_.run_one_until(prazo) == 0 && std::chrono::steady_clock::now() >= prazo) {
            break;
        }
    }
    // The handler writes to the caller's local variables, so after cancelling, the context runs
    // with no deadline until that handler has run, and only then may those variables go out of
    // scope.
    if (!pronto) {
        boost::system::error_code ignorado;
        fluxo_.cancel(ignorado);
        io_.restart();
        while (!pronto && io_.run_one() > 0) {
        }
    }
}

template <class TFluxo>
size_t CanalAsio<TFluxo>::EscreverAlguns(std::string_view dados, int timeoutMs,
                                         boost::system::error_code& ec) {
    bool pronto = false;
    size_t escritos = 0;
    ec.clear();
    fluxo_.async_write_some(boost::asio::buffer(dados.data(), dados.size()),
                            [&](boost::system::error_code e, size_t n) {
                                ec = e;
                                escritos = n;
                                pronto = true;
                            });
    Executar(pronto,
             std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 1)));
    // A write that was cancelled with nothing written is reported as a timeout rather than as an
    // abort.
    if (ec == boost::asio::error::operation_aborted && escritos == 0) {
        ec = boost::asio::error::timed_out;
    }
    return escritos;
}

template <class TFluxo>
void CanalAsio<TFluxo>::EscreverTudo(std::string_view dados, int timeoutMs) {
    while (!dados.empty()) {
        boost::system::error_code ec;
        const size_t n = EscreverAlguns(dados, timeoutMs, ec);
        // An error that still came with bytes written keeps that progress; the next pass reports
        // the error if it happens again.
        if (ec && n == 0) {
            throw EPdvDeviceException(ec.message());
        }
        dados.remove_prefix(n);
    }
}

template <class TFluxo>
std::string CanalAsio<TFluxo>::Ler(int timeoutMs, int numBytes, const std::string& terminador) {
    const auto prazo =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 1));
    // numBytes takes precedence over the terminator, and with neither, any pending byte is enough.
    const auto satisfeito = [&]() -> bool {
        if (numBytes >= 1) {
            return pendente_.size() >= static_cast<size_t>(numBytes);
        }
        if (!terminador.empty()) {
            return pendente_.find(terminador) != std::string::npos;
        }
        return !pendente_.empty();
    };
    char buffer[4096];
    while (!satisfeito() && std::chrono::steady_clock::now() < prazo) {
        bool pronto = false;
        boost::system::error_code ec;
        size_t lidos = 0;
        fluxo_.async_read_some(boost::asio::buffer(buffer),
                               [&](boost::system::error_code e, size_t n) {
                                   ec = e;
                                   lidos = n;
                                   pronto = true;
                               });
        Executar(pronto, prazo);
        // Bytes are kept even when an error comes with them.
        pendente_.append(buffer, lidos);
        if (ec && ec != boost::asio::error::operation_aborted && lidos == 0) {
            break;  // closed or failed: hand out what came
        }
    }
    std::string resultado;
    // With pendente_ "AB\r\nC" and terminator "\r\n", the result is "AB" and "C" stays pending.
    // When no terminator has arrived by the deadline, all pending bytes are returned.
    if (numBytes >= 1) {
        const size_t n = std::min(pendente_.size(), static_cast<size_t>(numBytes));
        resultado = pendente_.substr(0, n);
        pendente_.erase(0, n);
    } else if (!terminador.empty()) {
        const size_t pos = pendente_.find(terminador);
        if (pos == std::string::npos) {
            resultado.swap(pendente_);
        } else {
            resultado = pendente_.substr(0, pos);
            pendente_.erase(0, pos + terminador.size());
        }
    } else {
        resultado.swap(pendente_);
    }
    return resultado;
}

// The template's members are defined in this file, so these two stream types are instantiated here
// for callers in other files.
template class CanalAsio<boost::asio::serial_port>;
template class CanalAsio<boost::asio::ip::tcp::socket>;

}  // namespace posprinter
