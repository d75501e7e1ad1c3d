/*
 * Keeps an exchange file's lines in a sorted vector and moves them to and from disk. Lines are
 * ordered and deduplicated with ASCII letters folded, so AdicionaLinha inserts by binary search
 * and AchaLinha finds a key's lines as one run. GravaInformacao erases a key's lines and adds the
 * new one through that same insertion. Reading runs LeBytesArquivo, then DecodificaTexto to UTF-8,
 * then CarregaBytes to split the lines. Writing converts back to Windows-1252 and writes to a
 * uniquely named temporary file renamed over the target. Linha and LeLinha parse into one shared
 * mutable TPdvTEFLinha, so each call overwrites the previous result.
 */
#include "tef/TPdvTEFArquivo.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <random>

#include "platform/CodePage.h"
#include "platform/FileIo.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "tef/EPdvTEF.h"

namespace {

char Minuscula(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Case-insensitive order of the lines (ASCII letters folded, other bytes by value).
bool MenorSemCaixa(std::string_view a, std::string_view b) {
    // Compares folded bytes up to the shorter length; a prefix orders before any longer string, so
    // "a" comes before "AB".
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(Minuscula(a[i]));
        const auto cb = static_cast<unsigned char>(Minuscula(b[i]));
        if (ca != cb) {
            return ca < cb;
        }
    }
    return a.size() < b.size();
}

bool IgualSemCaixa(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (Minuscula(a[i]) != Minuscula(b[i])) {
            return false;
        }
    }
    return true;
}

bool ComecaSemCaixa(std::string_view texto, std::string_view prefixo) {
    return texto.size() >= prefixo.size() &&
           IgualSemCaixa(texto.substr(0, prefixo.size()), prefixo);
}

bool SoAscii(std::string_view texto) {
    return std::all_of(texto.begin(), texto.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// What a field can hold: Windows-1252 text on one line.
std::string ValorDeCampo(std::string_view valor) {
    // Non-ASCII text is converted to Windows-1252 and back, leaving only what that code page can
    // hold.
    std::string texto =
        SoAscii(valor) ? std::string(valor) : platform::Cp1252ToUtf8(platform::Utf8ToCp1252(valor));
    std::replace(texto.begin(), texto.end(), '\r', ' ');
    std::replace(texto.begin(), texto.end(), '\n', ' ');
    return texto;
}

// Writes cp as 1 to 4 UTF-8 bytes chosen by its range; for example, U+00E9 becomes C3 A9.
void AnexaUtf8(std::string& saida, std::uint32_t cp) {
    if (cp < 0x80) {
        saida += static_cast<char>(cp);
    } else if (cp < 0x800) {
        saida += static_cast<char>(0xC0 | (cp >> 6));
        saida += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        saida += static_cast<char>(0xE0 | (cp >> 12));
        saida += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        saida += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        saida += static_cast<char>(0xF0 | (cp >> 18));
        saida += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        saida += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        saida += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Utf16ParaUtf8(std::string_view bytes, bool bigEndian) {
    std::string saida;
    const auto unidade = [&](size_t i) -> std::uint32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    size_t i = 0;
    // Reads 2-byte units while two bytes remain; an odd last byte is dropped.
    while (i + 1 < bytes.size()) {
        std::uint32_t cp = unidade(i);
        i += 2;
        // A high surrogate joins a following low one: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < bytes.size()) {
            const std::uint32_t baixo = unidade(i);
            if (baixo >= 0xDC00 && baixo <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (baixo - 0xDC00);
                i += 2;
            }
        }
        // A surrogate left unpaired becomes U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AnexaUtf8(saida, cp);
    }
    return saida;
}

// Builds a dot-prefixed name in the target's own folder, so the later rename stays within that
// folder. The process id, a shared counter and a random number keep concurrent writers apart; for
// example, "/x/RESP.001" gives "/x/.RESP.001.<pid>.<n>.<r>".
std::string NomeTemporario(const std::string& caminho) {
    static std::atomic<unsigned> contador{0};
    static thread_local std::mt19937 aleatorio{std::random_device{}()};
    const size_t barra = platform::LastSeparator(caminho);
    const std::string pasta =
        barra == std::string::npos ? std::string() : caminho.substr(0, barra + 1);
    const std::string nome = barra == std::string::npos ? caminho : caminho.substr(barra + 1);
    return pasta + "." + nome + "." + std::to_string(platform::CurrentProcessId()) + "." +
           std::to_string(contador++) + "." + std::to_string(aleatorio() % 1000000);
}

[[noreturn]] void ErroGravacao(const std::string& nome) {
    throw EPdvTEFArquivo("Erro ao gravar o arquivo:\r\n" + nome);
}

}  // namespace

namespace tef {

bool ArquivoExiste(const std::string& caminho) {
    if (caminho.empty()) {
        return false;
    }
    const platform::EntryKind tipo = platform::StatusOf(caminho).kind;
    // An empty path is never a file; any kind other than missing or folder counts.
    return tipo != platform::EntryKind::Missing && tipo != platform::EntryKind::Folder;
}

std::string DecodificaTexto(std::string_view bytes) {
    // The byte-order mark decides the decoding and is cut off; without one, pure ASCII is already
    // UTF-8 and is kept as it is.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        return std::string(bytes.substr(3));
    }
    if (bytes.substr(0, 2) == "\xFF\xFE") {
        return Utf16ParaUtf8(bytes.substr(2), false);
    }
    if (bytes.substr(0, 2) == "\xFE\xFF") {
        return Utf16ParaUtf8(bytes.substr(2), true);
    }
    return SoAscii(bytes) ? std::string(bytes) : platform::Cp1252ToUtf8(bytes);
}

}  // namespace tef

std::string TPdvTEFArquivo::Texto() const {
    std::string texto;
    // Separators go only between lines, so there is no trailing CR LF, unlike GravarArquivo.
    for (size_t i = 0; i < FConteudo.size(); ++i) {
        if (i > 0) {
            texto += "\r\n";
        }
        texto += FConteudo[i];
    }
    return texto;
}

const TPdvTEFLinha& TPdvTEFArquivo::Linha(int indice) const {
    // vector::at throws std::out_of_range for a too-large index, and also for a negative one,
    // which wraps to a huge size_t.
    FLinha.SetLinha(FConteudo.at(static_cast<size_t>(indice)));
    return FLinha;
}

bool TPdvTEFArquivo::AdicionaLinha(std::string linha) {
    // A binary search with the same case-folded order keeps FConteudo sorted, and the element
    // found is the only candidate for a case-insensitive duplicate.
    const auto pos = std::lower_bound(
        FConteudo.begin(), FConteudo.end(), linha,
        [](const std::string& a, const std::string& b) { return MenorSemCaixa(a, b); });
    if (pos != FConteudo.end() && IgualSemCaixa(*pos, linha)) {
        return false;
    }
    FConteudo.insert(pos, std::move(linha));
    return true;
}

int TPdvTEFArquivo::AchaLinha(int Identificacao, int Sequencia) const {
    // The " = " suffix keeps a key from matching a longer key that begins with it.
    const std::string prefixo = NomeCampo(Identificacao, Sequencia) + " = ";
    // Lines that begin with the prefix, ignoring case, stand together from its lower bound on.
    auto it = std::lower_bound(
        FConteudo.begin(), FConteudo.end(), prefixo,
        [](const std::string& a, const std::string& b) { return MenorSemCaixa(a, b); });
    for (; it != FConteudo.end() && ComecaSemCaixa(*it, prefixo); ++it) {
        // Within the run, only a line whose prefix has exactly the same letter case counts.
        if (it->compare(0, prefixo.size(), prefixo) == 0) {
            return static_cast<int>(it - FConteudo.begin());
        }
    }
    return -1;
}

const TPdvTEFLinha& TPdvTEFArquivo::LeLinha(int Identificacao, int Sequencia) const {
    const int indice = AchaLinha(Identificacao, Sequencia);
    FLinha.SetLinha(indice >= 0 ? FConteudo[static_cast<size_t>(indice)]
                                : NomeCampo(Identificacao, Sequencia) + " =  ");
    return FLinha;
}

const TPdvInformacao& TPdvTEFArquivo::LeInformacao(int Identificacao, int Sequencia) const {
    return LeLinha(Identificacao, Sequencia).Informacao();
}

void TPdvTEFArquivo::GravaInformacao(const std::string& Chave, const std::string& Informacao) {
    const std::string prefixo = Chave + " = ";
    // Erasure compares with letter case, as AchaLinha's final test does, not with the folded
    // order.
    std::erase_if(FConteudo, [&](const std::string& linha) {
        return linha.compare(0, prefixo.size(), prefixo) == 0;
    });
    // An empty value only deletes, so a field is never written with nothing after " = ".
    if (!Informacao.empty()) {
        AdicionaLinha(prefixo + ValorDeCampo(Informacao));
    }
}

void TPdvTEFArquivo::GravaInformacao(int Identificacao, int Sequencia,
                                     const std::string& Informacao) {
    GravaInformacao(NomeCampo(Identificacao, Sequencia), Informacao);
}

void TPdvTEFArquivo::GravaInformacao(int Identificacao, int Sequencia,
                                     const TPdvInformacao& Informacao) {
    GravaInformacao(NomeCampo(Identificacao, Sequencia), Informacao.AsString());
}

void TPdvTEFArquivo::GravarArquivo(const std::string& NomeArquivo, bool DoFlushToDisk,
                                   unsigned modo) const {
    // An empty list still writes an empty file when none exists yet.
    if (FConteudo.empty() && tef::ArquivoExiste(NomeArquivo)) {
        return;
    }
    std::string texto;
    for (const std::string& linha : FConteudo) {
        texto += linha;
        texto += "\r\n";
    }
    // ASCII text is written as it is; any other text is converted to Windows-1252 as a whole.
    const std::string bytes = SoAscii(texto) ? texto : platform::Utf8ToCp1252(texto);

    std::string temporario;
    platform::FileDescriptor fd;
    // O_EXCL never reuses an existing file. A name collision (EEXIST) retries with a new name, up
    // to 100 times, and any other error stops at once.
    for (int tentativa = 0; tentativa < 100 && !fd.valid(); ++tentativa) {
        temporario = NomeTemporario(NomeArquivo);
        fd = platform::OpenFile(temporario, O_WRONLY | O_CREAT | O_EXCL, modo);
        if (!fd.valid() && errno != EEXIST) {
            break;
        }
    }
    if (!fd.valid()) {
        ErroGravacao(NomeArquivo);
    }
    bool ok = platform::WriteAll(fd.get(), bytes);
    if (ok && DoFlushToDisk) {
        ok = platform::FlushFile(fd.get());
    }
    // Close always runs, and its failure counts even when the write had already failed.
    ok = fd.Close() && ok;
    if (!ok || !platform::RenameFile(temporario, NomeArquivo, DoFlushToDisk)) {
        // The temporary file is removed, so a failed write leaves only the old file in place.
        platform::RemoveFile(temporario);
        ErroGravacao(NomeArquivo);
    }
    if (DoFlushToDisk) {
        // The rename itself is made durable through the folder.
        tef::SincronizaPasta(tef::PastaDe(NomeArquivo));
    }
}

// Lines break at CR LF, LF or CR; an empty line between two breaks is kept, but only once, since
// duplicates are refused.
void TPdvTEFArquivo::CarregaBytes(std::string_view bytes) {
    Clear();
    const std::string texto = tef::DecodificaTexto(bytes);
    size_t inicio = 0;
    size_t i = 0;
    while (i < texto.size()) {
        const char c = texto[i];
        if (c == '\r' || c == '\n') {
            AdicionaLinha(texto.substr(inicio, i - inicio));
            // CR LF counts as one break, and a CR as the very last byte counts as one break too.
            i += c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n' ? 2 : 1;
            inicio = i;
        } else {
            ++i;
        }
    }
    // A last line without a line end is still added.
    if (inicio < texto.size()) {
        AdicionaLinha(texto.substr(inicio));
    }
}

std::string tef::LeBytesArquivo(const std::string& NomeArquivo) {
    platform::FileDescriptor fd =
        platform::OpenFile(NomeArquivo, O_RDONLY | platform::kOpenNonBlocking);
    const platform::EntryStatus estado =
        fd.valid() ? platform::StatusOf(fd.get()) : platform::EntryStatus{};
    if (estado.kind == platform::EntryKind::Missing || estado.kind == platform::EntryKind::Folder) {
        const int erro = errno;
        // A folder cannot be opened as a file on Windows: it is no file there either.
        const bool ausente =
            fd.valid() ? estado.kind == platform::EntryKind::Folder
                       : (erro == ENOENT || erro == ENOTDIR ||
                          platform::StatusOf(NomeArquivo).kind == platform::EntryKind::Folder);
        if (ausente || NomeArquivo.empty()) {
            throw EPdvTEFArquivo("Arquivo: " + NomeArquivo + " não encontrado");
        }
        throw EPdvTEFArquivo("Erro ao ler o arquivo:\r\n" + NomeArquivo);
    }
    const auto grande = [&] {
        throw EPdvTEFArquivo("Arquivo: " + NomeArquivo + " maior que o limite de " +
                             std::to_string(TPdvTEFArquivo::kTamanhoMaximo) + " bytes");
    };
    // Only a regular file is read; any other kind that exists is a read error.
    if (estado.kind != platform::EntryKind::File) {
        throw EPdvTEFArquivo("Erro ao ler o arquivo:\r\n" + NomeArquivo);
    }
    // A size above the limit is refused before any byte is read.
    if (estado.size > TPdvTEFArquivo::kTamanhoMaximo) {
        grande();
    }
    // Read until the end, but never more than one byte past the limit: the file may grow while
    // it is read.
    std::string bytes;
    bytes.reserve(static_cast<size_t>(estado.size));
    char bloco[65536];
    size_t lidos = 0;
    while (lidos <= TPdvTEFArquivo::kTamanhoMaximo) {
        const auto n = ::read(fd.get(), bloco, sizeof bloco);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw EPdvTEFArquivo("Erro ao ler o arquivo:\r\n" + NomeArquivo);
        }
        if (n == 0) {
            break;
        }
        bytes.append(bloco, static_cast<size_t>(n));
        lidos += static_cast<size_t>(n);
    }
    // The size is checked again against what was actually read, which catches a file that grew
    // after its status was taken.
    if (lidos > TPdvTEFArquivo::kTamanhoMaximo) {
        grande();
    }
    return bytes;
}

std::string tef::PastaDe(const std::string& caminho) {
    const size_t barra = platform::LastSeparator(caminho);
    if (barra == std::string::npos) {
        return ".";
    }
    // The root keeps its separator ("/", "C:\\").
    const bool raiz = barra == 0 || (barra == 2 && caminho[1] == ':');
    // For example, "a/b/c" gives "a/b" and "/a" gives "/".
    return caminho.substr(0, raiz ? barra + 1 : barra);
}

void tef::SincronizaPasta(const std::string& pasta) {
    platform::SyncFolder(pasta);
}

void TPdvTEFArquivo::LeArquivo(const std::string& NomeArquivo) {
    // Cleared first, so the list is empty if reading throws.
    Clear();
    CarregaBytes(tef::LeBytesArquivo(NomeArquivo));
}
