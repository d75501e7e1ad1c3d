/*
 * Holds two small helpers of the device-file code: a sleep that skips spans of zero or less, and
 * the text of an errno value.
 */
#include "posprinter/ArquivoDispositivo.h"

#include <chrono>
#include <system_error>
#include <thread>

namespace posprinter {

void Pausa(int milissegundos) {
    if (milissegundos > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milissegundos));
    }
}

std::string TextoErro(int erro) {
    return std::error_code(erro, std::generic_category()).message();
}

}  // namespace posprinter
