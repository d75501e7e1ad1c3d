#pragma once

#include <functional>
#include <string>

namespace tefsupport {

// The message of the E that `passo` throws, or "(nothing thrown)".
template <class E>
std::string Mensagem(const std::function<void()>& passo) {
    try {
        passo();
    } catch (const E& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

}  // namespace tefsupport
