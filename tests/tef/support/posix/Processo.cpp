/*
 * Starts, stops and inspects child processes on POSIX for tests. Processo spawns a program by its
 * path with the current environment. Parar, Espera and the destructor reap it at most once, and
 * keep the outcome in FTerminado and FFim so that later calls return the same Fim. Parar asks with
 * SIGTERM, polls for the exit and falls back to SIGKILL and a blocking wait. The free functions
 * act on any pid: a stop request, a liveness check that treats a zombie as ended, the pid of a
 * process already reaped, and killing the caller at once.
 */
#include "tef/support/Processo.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "support/Eventually.h"

extern char** environ;

namespace tefsupport {

namespace {

// Reads a waitpid status. codigo is the exit code only after a normal exit and -1 otherwise, and
// morto is set only for death by SIGKILL, so a child ended by SIGTERM has both saiu and morto
// false.
Fim DoStatus(int status) {
    Fim fim;
    fim.saiu = WIFEXITED(status);
    fim.codigo = fim.saiu ? WEXITSTATUS(status) : -1;
    fim.morto = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    return fim;
}

}  // namespace

Processo::Processo(const std::vector<std::string>& args) {
    // posix_spawn wants non-const char pointers, so they point into this local copy, which lives
    // until the call returns.
    std::vector<std::string> copia = args;
    std::vector<char*> argv;
    for (std::string& a : copia) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    // argv[0] is used as a path with no PATH search; a nonzero result means no child exists and no
    // pid is kept.
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("cannot start " + args.at(0));
    }
    FId = pid;
}

// A child still running is killed and reaped, so it does not stay a zombie.
Processo::~Processo() {
    if (!FTerminado) {
        ::kill(FId, SIGKILL);
        Espera();
    }
}

Fim Processo::Parar(int limiteMs) {
    if (FTerminado) {
        return FFim;
    }
    ::kill(FId, SIGTERM);
    int status = 0;
    // Polls every 5 ms until limiteMs. A successful waitpid inside the lambda has already consumed
    // the child's status, so FTerminado must be set here and Espera must not wait again.
    if (support::Eventually([&] { return ::waitpid(FId, &status, WNOHANG) == FId; },
                            std::chrono::milliseconds(limiteMs), std::chrono::milliseconds(5))) {
        FTerminado = true;
        FFim = DoStatus(status);
        return FFim;
    }
    ::kill(FId, SIGKILL);
    // After SIGKILL the blocking Espera records a Fim with morto set.
    return Espera();
}

Fim Processo::Espera() {
    if (!FTerminado) {
        int status = 0;
        ::waitpid(FId, &status, 0);
        FTerminado = true;
        FFim = DoStatus(status);
    }
    return FFim;
}

void PedeParada(int pid) {
    ::kill(pid, SIGTERM);
}

bool ProcessoVivo(int pid) {
    // Signal 0 only checks that the pid exists and may be signalled; a failure counts as not
    // alive.
    if (::kill(pid, 0) != 0) {
        return false;
    }
    // Not our child: once it ends it may stay a zombie until its new parent reaps it.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string texto;
    std::getline(stat, texto);
    // The state letter follows ") " after the command name, which may itself hold parentheses,
    // hence the last one; an unreadable or short line counts as alive.
    const size_t fecha = texto.rfind(')');
    return fecha == std::string::npos || fecha + 2 >= texto.size() || texto[fecha + 2] != 'Z';
}

int IdDeProcessoTerminado() {
    // The child exits at once and is reaped below, so the pid returned names no running process.
    const pid_t morto = ::fork();
    if (morto == 0) {
        ::_exit(0);
    }
    if (morto < 0) {
        throw std::runtime_error("fork failed");
    }
    ::waitpid(morto, nullptr, 0);
    return morto;
}

void MorreAgora() {
    ::raise(SIGKILL);
    ::_exit(137);
}

}  // namespace tefsupport
