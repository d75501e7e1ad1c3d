#include "Sistema.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

namespace gp {

std::atomic<bool> gParar{false};

namespace {

std::wstring Largo(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring largo(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), largo.data(), n);
    return largo;
}

void AoSinal(int) {
    gParar = true;
}

BOOL WINAPI AoEvento(DWORD) {
    gParar = true;
    return TRUE;
}

}  // namespace

// Besides the console's events, an event named after the process id, which whoever started us
// may set to ask us to stop (a program without a console gets no control events).
void InstalaParada() {
    std::signal(SIGINT, AoSinal);
    std::signal(SIGTERM, AoSinal);
    ::SetConsoleCtrlHandler(AoEvento, TRUE);
    const std::wstring nome =
        L"Local\\gp-simulator.parar." + std::to_wstring(::GetCurrentProcessId());
    if (HANDLE evento = ::CreateEventW(nullptr, TRUE, FALSE, nome.c_str()); evento != nullptr) {
        std::thread([evento] {
            ::WaitForSingleObject(evento, INFINITE);
            gParar = true;
        }).detach();
    }
}

int IdProcesso() {
    return static_cast<int>(::GetCurrentProcessId());
}

bool Renomeia(const std::string& de, const std::string& para) {
    return ::MoveFileExW(Largo(de).c_str(), Largo(para).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool LeComIdentidade(const std::string& caminho, std::string& bytes, std::string& identidade) {
    // Every kind of sharing: the system may rename over it or delete it while it is read here.
    HANDLE arquivo = ::CreateFileW(Largo(caminho).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (arquivo == INVALID_HANDLE_VALUE) {
        return false;
    }
    // The file's number on its volume changes when another file is renamed over it, the time of
    // its last change when it is written in place. Not the volume's serial number: one folder is
    // on one volume, and Wine reports 0 for it now and then.
    BY_HANDLE_FILE_INFORMATION info{};
    bool ok = ::GetFileInformationByHandle(arquivo, &info) != 0 && info.nNumberOfLinks > 0;
    bytes.clear();
    char bloco[4096];
    for (DWORD n = 0;
         ok && (ok = ::ReadFile(arquivo, bloco, sizeof bloco, &n, nullptr) != 0) && n > 0;) {
        bytes.append(bloco, n);
    }
    ::CloseHandle(arquivo);
    identidade = std::to_string(info.nFileIndexHigh) + "." + std::to_string(info.nFileIndexLow) +
                 ":" + std::to_string(info.ftLastWriteTime.dwHighDateTime) + "." +
                 std::to_string(info.ftLastWriteTime.dwLowDateTime);
    return ok;
}

// Windows: the folder is looked at again after each short sleep.
Vigia::Vigia(const std::string&, bool) {}

Vigia::~Vigia() = default;

void Vigia::Espera(int ms) {
    const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!gParar) {
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
            fim - std::chrono::steady_clock::now());
        if (resta.count() <= 0) {
            return;
        }
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::min<std::int64_t>(resta.count(), 10)));
    }
}

}  // namespace gp
