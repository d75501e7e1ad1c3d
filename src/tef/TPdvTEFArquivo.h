#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tef/TPdvInformacao.h"
#include "tef/TPdvTEFLinha.h"

// The lines of one exchange file, kept sorted without regard to letter case (so fields come out
// in ascending key order, ending with 999-999), each line at most once ignoring case. Text is
// UTF-8 here and Windows-1252 with CR LF on disk.
class TPdvTEFArquivo {
  public:
    // Larger files are refused by LeArquivo: no exchange file comes near it, and a runaway file
    // must not be read whole into memory.
    static constexpr std::size_t kTamanhoMaximo = 1024 * 1024;

    void Clear() { FConteudo.clear(); }
    int Count() const { return static_cast<int>(FConteudo.size()); }
    const std::vector<std::string>& Conteudo() const { return FConteudo; }
    // The lines joined by CR LF (for the log).
    std::string Texto() const;

    // Line `indice` (0-based) parsed into the list's one reusable line object: the reference
    // stays valid, and holds that line, only until the next Linha or LeLinha call on this list.
    const TPdvTEFLinha& Linha(int indice) const;

    // Index of the first line that begins with the key and " = " (case-sensitive), or -1.
    int AchaLinha(int Identificacao, int Sequencia) const;
    // The field parsed; an absent field reads as a single blank (so texts read " " and numbers
    // and dates 0). Same reuse rule as Linha.
    const TPdvTEFLinha& LeLinha(int Identificacao, int Sequencia) const;
    const TPdvInformacao& LeInformacao(int Identificacao, int Sequencia) const;

    // Replaces the field: every line of its key goes; then, when `Informacao` is not empty, the
    // line key + " = " + Informacao is added. The value is brought to what Windows-1252 can hold
    // (other characters become "?") and a line break in it becomes a blank, so a value can never
    // add a line of its own to the file.
    void GravaInformacao(int Identificacao, int Sequencia, const std::string& Informacao);
    void GravaInformacao(int Identificacao, int Sequencia, const TPdvInformacao& Informacao);
    void GravaInformacao(const std::string& Chave, const std::string& Informacao);

    // Adds a raw line (as read from a file), keeping the order; false when an equal line (ignoring
    // case) is already there.
    bool AdicionaLinha(std::string linha);

    // Writes every line followed by CR LF in Windows-1252, replacing the file as a whole: the
    // text goes to a fresh file in the same folder, which is then renamed over `NomeArquivo`, so
    // a reader never sees half a file. With `DoFlushToDisk` the data and the rename reach the
    // disk before this returns. An empty list leaves an existing file untouched. Throws
    // EPdvTEFArquivo when the file cannot be written.
    // A new file gets `modo` (less the process's umask): exchange files are for the gateway program
    // to read, backup copies for this program alone.
    void GravarArquivo(const std::string& NomeArquivo, bool DoFlushToDisk = false,
                       unsigned modo = 0666) const;

    // Empties the list and loads the file: Windows-1252 unless it begins with a UTF-8 or UTF-16
    // byte-order mark; lines end with CR LF, LF or CR. Throws EPdvTEFArquivo
    // "Arquivo: %s não encontrado" when there is no such file (a folder does not count), and
    // EPdvTEFArquivo for a file that cannot be read or is larger than kTamanhoMaximo; the list is
    // then empty.
    void LeArquivo(const std::string& NomeArquivo);

    // Empties the list and loads the bytes of a file, as LeArquivo does after reading it.
    void CarregaBytes(std::string_view bytes);

  private:
    std::vector<std::string> FConteudo;
    mutable TPdvTEFLinha FLinha;
};

namespace tef {

// An entry at `caminho` that is not a folder (what the exchange waits for). A dangling link
// does not exist.
bool ArquivoExiste(const std::string& caminho);

// The bytes of `NomeArquivo`, with the errors of TPdvTEFArquivo::LeArquivo.
std::string LeBytesArquivo(const std::string& NomeArquivo);

// The folder of `caminho` ("." for a bare name).
std::string PastaDe(const std::string& caminho);
// Flushes the entries of `pasta` (a rename, a new link) to disk; a failure is ignored.
void SincronizaPasta(const std::string& pasta);

// `bytes` of a text file as UTF-8: Windows-1252 unless a UTF-8 or UTF-16 byte-order mark begins
// them (the mark itself is dropped).
std::string DecodificaTexto(std::string_view bytes);

}  // namespace tef
