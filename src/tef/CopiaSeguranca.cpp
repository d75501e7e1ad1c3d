/*
 * Manages backup copy files in one folder. NomeCopiaSeguranca builds the names,
 * ListaCopiasSeguranca lists those that are this user's regular files, and PrimeiraCopiaLivre
 * finds the lowest free number. GravaSemSubstituir writes to a temporary and renames it without
 * replacing, so a name taken between PrimeiraCopiaLivre's check and the write makes it return
 * false rather than overwrite. IsolaArquivo moves a file aside under an ".invalido" name, and
 * RemoveTemporariosOrfaos deletes the temporaries left by processes that no longer run.
 */
#include "tef/CopiaSeguranca.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/FileIo.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "tef/EPdvTEF.h"
#include "tef/TPdvTEFArquivo.h"

namespace tef {

namespace {

bool Existe(const std::string& caminho) {
    // Any entry, including a folder or a link, counts as taken, so PrimeiraCopiaLivre never offers
    // such a name.
    return platform::StatusOf(caminho, false).kind != platform::EntryKind::Missing;
}

}  // namespace

std::string NomeCopiaSeguranca(const std::string& nomeGP, int numero, const std::string& sufixo) {
    char digitos[8];
    // The number is zero-padded to three digits, so 7 gives "007".
    std::snprintf(digitos, sizeof digitos, "%03d", numero);
    return "Pdv_" + nomeGP + "_" + digitos + sufixo;
}

std::vector<std::string> ListaCopiasSeguranca(const std::string& pasta, const std::string& nomeGP,
                                              const std::string& sufixo,
                                              std::vector<std::string>* recusados) {
    std::vector<std::string> copias;
    const std::string prefixo = "Pdv_" + nomeGP + "_";
    for (const std::string& nome : platform::FolderEntries(pasta)) {
        // The length test comes first, so the suffix comparison never starts before the beginning
        // of the name.
        if (nome.size() < prefixo.size() + sufixo.size() || nome.rfind(prefixo, 0) != 0 ||
            nome.compare(nome.size() - sufixo.size(), sufixo.size(), sufixo) != 0) {
            continue;
        }
        const std::string caminho = platform::JoinPath({pasta, nome});
        const platform::EntryStatus estado = platform::StatusOf(caminho, false);
        // An entry that vanished between the listing and this check is skipped, and is not
        // reported as refused.
        if (estado.kind == platform::EntryKind::Missing) {
            continue;
        }
        if (estado.kind == platform::EntryKind::File && estado.ownedByThisUser) {
            copias.push_back(caminho);
        } else if (recusados != nullptr) {
            recusados->push_back(caminho);
        }
    }
    // Zero-padded numbers make name order numeric order: "_002" sorts before "_010".
    std::sort(copias.begin(), copias.end());
    if (recusados != nullptr) {
        std::sort(recusados->begin(), recusados->end());
    }
    return copias;
}

namespace {

// The process id in a temporary name of ours, or 0: ".nova-copia.<pid>.<n>" and
// "." + name + ".<pid>.<n>.<r>" (digits only).
int PidDoTemporario(const std::string& nome) {
    if (nome.empty() || nome[0] != '.') {
        return 0;
    }
    std::vector<std::string> partes;
    size_t inicio = 1;
    // The text after the leading dot is split at each dot; ".nova-copia.1234.5" gives
    // "nova-copia", "1234" and "5", so the pid is 1234.
    for (size_t ponto; (ponto = nome.find('.', inicio)) != std::string::npos; inicio = ponto + 1) {
        partes.push_back(nome.substr(inicio, ponto - inicio));
    }
    partes.push_back(nome.substr(inicio));
    const auto digitos = [](const std::string& s) {
        return !s.empty() && s.size() < 10 &&
               std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    size_t indice = 0;
    if (partes.size() == 3 && partes[0] == "nova-copia") {
        indice = 1;
    } else if (partes.size() >= 4 && digitos(partes[partes.size() - 1]) &&
               digitos(partes[partes.size() - 2])) {
        // For ".resp.tef.1234.7.9" the parts are resp, tef, 1234, 7 and 9, the index is 5 - 3 = 2,
        // and the pid is 1234.
        indice = partes.size() - 3;
    } else {
        return 0;
    }
    if (!digitos(partes[indice]) || !digitos(partes[indice + 1])) {
        return 0;
    }
    // At most nine digits were accepted, so the value fits in an int.
    return static_cast<int>(std::stol(partes[indice]));
}

}  // namespace

std::vector<std::string> RemoveTemporariosOrfaos(const std::string& pasta) {
    std::vector<std::string> removidos;
    for (const std::string& nome : platform::FolderEntries(pasta)) {
        const int pid = PidDoTemporario(nome);
        // A pid of zero means the name is not a temporary of this program; the current process is
        // skipped even though it still runs.
        if (pid <= 0 || pid == platform::CurrentProcessId() || platform::ProcessRunning(pid)) {
            continue;  // not one of ours, or its process still runs
        }
        const std::string caminho = platform::JoinPath({pasta, nome});
        const platform::EntryStatus estado = platform::StatusOf(caminho, false);
        // Only this user's regular files are deleted, and a name is reported only when its removal
        // succeeded.
        if (estado.kind == platform::EntryKind::File && estado.ownedByThisUser &&
            platform::RemoveFile(caminho)) {
            removidos.push_back(nome);
        }
    }
    std::sort(removidos.begin(), removidos.end());
    return removidos;
}

std::string PrimeiraCopiaLivre(const std::string& pasta, const std::string& nomeGP,
                               const std::string& sufixo) {
    // The lowest gap wins: with 001 and 003 present, 002 is returned.
    for (int numero = 1; numero <= kMaximoCopiasSeguranca; ++numero) {
        const std::string caminho =
            platform::JoinPath({pasta, NomeCopiaSeguranca(nomeGP, numero, sufixo)});
        if (!Existe(caminho)) {
            return caminho;
        }
    }
    return {};
}

bool GravaSemSubstituir(const TPdvTEFArquivo& conteudo, const std::string& nome) {
    const std::string pasta = PastaDe(nome);
    // Written whole and flushed under a name no listing matches, then linked to its own name,
    // which fails rather than replace a file that took the name meanwhile.
    static std::atomic<unsigned> contador{0};
    // The process id and an atomic counter make the name unique across threads and processes; the
    // leading dot keeps it out of the "Pdv_" listing.
    const std::string temporario =
        platform::JoinPath({pasta, ".nova-copia." + std::to_string(platform::CurrentProcessId()) +
                                       "." + std::to_string(contador++)});
    conteudo.GravarArquivo(temporario, true, kModoCopia);
    const bool gravado = platform::RenameNoReplace(temporario, nome);
    // errno is read right after the rename, before RemoveFile can change it.
    const int erro = gravado ? 0 : errno;
    if (!gravado) {
        platform::RemoveFile(temporario);
    }
    if (gravado) {
        SincronizaPasta(pasta);
        return true;
    }
    // A name already taken is an expected result; any other rename error is thrown.
    if (erro == EEXIST) {
        return false;
    }
    throw EPdvTEFArquivo("Erro ao gravar o arquivo:\r\n" + nome);
}

namespace {

// Renames `arquivo` to `base` + ".invalido" (or ".invalido.2", ...), never over another file;
// empty when it cannot be renamed there.
std::string RenomeiaParaInvalido(const std::string& arquivo, const std::string& base) {
    // EEXIST moves on to the next suffix, and any other error stops the search.
    for (int n = 1; n <= 1000; ++n) {
        const std::string destino = base + ".invalido" + (n == 1 ? "" : "." + std::to_string(n));
        if (platform::RenameNoReplace(arquivo, destino)) {
            // Both folders are synced because the rename changes an entry in each.
            SincronizaPasta(PastaDe(destino));
            SincronizaPasta(PastaDe(arquivo));
            return destino;
        }
        if (errno == EEXIST) {
            continue;
        }
        break;
    }
    return {};
}

}  // namespace

std::string IsolaArquivo(const std::string& arquivo, const std::string& pasta) {
    // With no folder given, or with the file already in that folder, the file is renamed in place.
    if (!pasta.empty() && PastaDe(arquivo) != pasta) {
        // Into the given folder; where it cannot go (another file system), beside itself.
        const size_t barra = platform::LastSeparator(arquivo);
        const std::string nome = barra == std::string::npos ? arquivo : arquivo.substr(barra + 1);
        if (std::string destino = RenomeiaParaInvalido(arquivo, platform::JoinPath({pasta, nome}));
            !destino.empty()) {
            return destino;
        }
    }
    // This also serves as the fallback when the move into the other folder failed.
    if (std::string destino = RenomeiaParaInvalido(arquivo, arquivo); !destino.empty()) {
        return destino;
    }
    throw EPdvTEFArquivo("Erro ao renomear o arquivo:\r\n" + arquivo);
}

}  // namespace tef
