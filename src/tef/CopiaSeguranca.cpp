#include "tef/CopiaSeguranca.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/Paths.h"
#include "tef/EPdvTEF.h"
#include "tef/TPdvTEFArquivo.h"

namespace tef {

namespace {

bool Existe(const std::string& caminho) {
    struct stat st {};
    return ::lstat(caminho.c_str(), &st) == 0;
}

}  // namespace

std::string NomeCopiaSeguranca(const std::string& nomeGP, int numero, const std::string& sufixo) {
    char digitos[8];
    std::snprintf(digitos, sizeof digitos, "%03d", numero);
    return "Pdv_" + nomeGP + "_" + digitos + sufixo;
}

std::vector<std::string> ListaCopiasSeguranca(const std::string& pasta, const std::string& nomeGP,
                                              const std::string& sufixo) {
    std::vector<std::string> copias;
    DIR* dir = ::opendir(pasta.c_str());
    if (dir == nullptr) {
        return copias;
    }
    const std::string prefixo = "Pdv_" + nomeGP + "_";
    while (const dirent* entrada = ::readdir(dir)) {
        const std::string nome = entrada->d_name;
        if (nome.size() < prefixo.size() + sufixo.size() || nome.rfind(prefixo, 0) != 0 ||
            nome.compare(nome.size() - sufixo.size(), sufixo.size(), sufixo) != 0) {
            continue;
        }
        const std::string caminho = platform::JoinPath({pasta, nome});
        struct stat st {};
        if (::stat(caminho.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            copias.push_back(caminho);
        }
    }
    ::closedir(dir);
    std::sort(copias.begin(), copias.end());
    return copias;
}

std::string PrimeiraCopiaLivre(const std::string& pasta, const std::string& nomeGP,
                               const std::string& sufixo) {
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
    const std::string temporario = platform::JoinPath(
        {pasta, ".nova-copia." + std::to_string(::getpid()) + "." + std::to_string(contador++)});
    conteudo.GravarArquivo(temporario, true);
    bool gravado = ::link(temporario.c_str(), nome.c_str()) == 0;
    int erro = gravado ? 0 : errno;
    if (!gravado && erro != EEXIST) {
        // A file system without hard links: a rename that refuses to replace.
        gravado = ::renameat2(AT_FDCWD, temporario.c_str(), AT_FDCWD, nome.c_str(),
                              RENAME_NOREPLACE) == 0;
        erro = gravado ? 0 : errno;
    }
    ::unlink(temporario.c_str());
    if (gravado) {
        SincronizaPasta(pasta);
        return true;
    }
    if (erro == EEXIST) {
        return false;
    }
    throw EPdvTEFArquivo("Erro ao gravar o arquivo:\r\n" + nome);
}

std::string IsolaArquivo(const std::string& arquivo) {
    for (int n = 1; n <= 1000; ++n) {
        const std::string destino = arquivo + ".invalido" + (n == 1 ? "" : "." + std::to_string(n));
        if (::renameat2(AT_FDCWD, arquivo.c_str(), AT_FDCWD, destino.c_str(), RENAME_NOREPLACE) ==
            0) {
            SincronizaPasta(PastaDe(arquivo));
            return destino;
        }
        if (errno == EEXIST) {
            continue;
        }
        if (errno == EINVAL && !Existe(destino) &&
            ::rename(arquivo.c_str(), destino.c_str()) == 0) {
            return destino;  // a file system that cannot refuse to replace
        }
        break;
    }
    throw EPdvTEFArquivo("Erro ao renomear o arquivo:\r\n" + arquivo);
}

}  // namespace tef
