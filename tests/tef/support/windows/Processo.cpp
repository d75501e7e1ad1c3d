/*
 * Gives the same process helpers on Windows. Processo joins its arguments into one command line,
 * starts the program with CreateProcessW, keeps the process handle in FHandle and closes the
 * thread handle at once. Parar first sets the simulator's named stop event, waits up to limiteMs,
 * and terminates the process with kCodigoMorto if it is still running. Espera, Parar and the
 * destructor record the exit code once in FFim, and only the destructor closes the handle. The
 * free functions open processes by id to check or stop them, start a copy of this test program to
 * get the id of an ended process, and end the caller with kCodigoMorto.
 */
#include "tef/support/Processo.h"

#include <stdexcept>

#include "platform/windows/Wide.h"

namespace tefsupport {

namespace {

// The exit code of a process ended from outside (or by MorreAgora), as a shell reports SIGKILL.
constexpr DWORD kCodigoMorto = 137;

// One argument as the C runtime reads it back: quoted, a quote escaped, and the backslashes
// before a quote, or before the closing one, doubled.
void Anexa(std::wstring& linha, const std::wstring& arg) {
    if (!linha.empty()) {
        linha += L' ';
    }
    // An argument with no blank, tab, newline, vertical tab or quote goes in bare; an empty one
    // still gets quotes so that it is not lost.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        linha += arg;
        return;
    }
    linha += L'"';
    size_t barras = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++barras;
            continue;
        }
        // Backslashes are counted until the next other character: before a quote they are doubled
        // plus one to escape it, elsewhere they are kept as they are. For example, the three
        // characters a\" become "a\\\"".
        linha.append(c == L'"' ? barras * 2 + 1 : barras, L'\\');
        barras = 0;
        linha += c;
    }
    linha.append(barras * 2, L'\\');
    linha += L'"';
}

// Windows gives only an exit code, so a process that exits with 137 on its own is also reported as
// morto, and saiu is always the opposite of morto.
Fim DoCodigo(DWORD codigo) {
    Fim fim;
    fim.morto = codigo == kCodigoMorto;
    fim.saiu = !fim.morto;
    fim.codigo = static_cast<int>(codigo);
    return fim;
}

}  // namespace

Processo::Processo(const std::vector<std::string>& args) {
    std::wstring linha;
    for (const std::string& a : args) {
        Anexa(linha, platform::windows::Wide(a));
    }
    STARTUPINFOW inicio{};
    inicio.cb = sizeof inicio;
    PROCESS_INFORMATION info{};
    // The program path is the first argument. linha is passed as a writable buffer because
    // CreateProcessW may change it. No handles are inherited, and the environment and current
    // folder are this process's own.
    if (::CreateProcessW(platform::windows::Wide(args.at(0)).c_str(), linha.data(), nullptr,
                         nullptr, FALSE, 0, nullptr, nullptr, &inicio, &info) == 0) {
        throw std::runtime_error("cannot start " + args.at(0));
    }
    ::CloseHandle(info.hThread);
    FId = static_cast<int>(info.dwProcessId);
    FHandle = reinterpret_cast<std::intptr_t>(info.hProcess);
}

Processo::~Processo() {
    // Killed with the same code DoCodigo reads as morto, then reaped before the handle is closed.
    if (!FTerminado) {
        ::TerminateProcess(reinterpret_cast<HANDLE>(FHandle), kCodigoMorto);
        Espera();
    }
    ::CloseHandle(reinterpret_cast<HANDLE>(FHandle));
}

Fim Processo::Parar(int limiteMs) {
    if (FTerminado) {
        return FFim;
    }
    PedeParada(FId);
    // WAIT_OBJECT_0 means the process ended within limiteMs. A timeout or a failed wait leads to
    // TerminateProcess, and Espera collects the code in either case.
    if (::WaitForSingleObject(reinterpret_cast<HANDLE>(FHandle), static_cast<DWORD>(limiteMs)) !=
        WAIT_OBJECT_0) {
        ::TerminateProcess(reinterpret_cast<HANDLE>(FHandle), kCodigoMorto);
    }
    return Espera();
}

Fim Processo::Espera() {
    if (!FTerminado) {
        const auto processo = reinterpret_cast<HANDLE>(FHandle);
        ::WaitForSingleObject(processo, INFINITE);
        DWORD codigo = 0;
        ::GetExitCodeProcess(processo, &codigo);
        FTerminado = true;
        // GetExitCodeProcess is read only after the infinite wait, so it cannot return the
        // still-running code.
        FFim = DoCodigo(codigo);
    }
    return FFim;
}

// The simulator waits on an event named after its process id (a program without a console gets
// no control events).
void PedeParada(int pid) {
    // "Local\\" puts the name in this session's namespace. When no such event exists, nothing is
    // signalled, and Parar ends the process only once its timeout has passed.
    const std::wstring nome = L"Local\\gp-simulator.parar." + std::to_wstring(pid);
    if (HANDLE evento = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, nome.c_str()); evento != nullptr) {
        ::SetEvent(evento);
        ::CloseHandle(evento);
    }
}

bool ProcessoVivo(int pid) {
    HANDLE processo = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (processo == nullptr) {
        return false;
    }
    // A zero wait returns WAIT_TIMEOUT only while the process runs; an id that cannot be opened
    // counts as not alive.
    const bool vivo = ::WaitForSingleObject(processo, 0) == WAIT_TIMEOUT;
    ::CloseHandle(processo);
    return vivo;
}

int IdDeProcessoTerminado() {
    // This test program itself, running no test.
    wchar_t proprio[MAX_PATH * 4];
    const DWORD n = ::GetModuleFileNameW(nullptr, proprio, MAX_PATH * 4);
    // The path is quoted so that blanks in it stay one argument.
    std::wstring linha = L"\"" + std::wstring(proprio, n) + L"\" --gtest_filter=-*";
    STARTUPINFOW inicio{};
    inicio.cb = sizeof inicio;
    PROCESS_INFORMATION info{};
    if (::CreateProcessW(proprio, linha.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                         nullptr, &inicio, &info) == 0) {
        throw std::runtime_error("cannot start a process");
    }
    ::WaitForSingleObject(info.hProcess, INFINITE);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    // Both handles are closed after the process has ended, so the id returned belongs to a process
    // that no longer runs.
    return static_cast<int>(info.dwProcessId);
}

void MorreAgora() {
    ::TerminateProcess(::GetCurrentProcess(), kCodigoMorto);
    ::ExitProcess(kCodigoMorto);
}

}  // namespace tefsupport
