#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

// How the simulated gateway program behaves, from its command line and its settings file.
struct Opcoes {
    std::string pasta;  // the gateway folder, holding req/ and resp/

    bool recusarSempre = false;
    std::optional<std::int64_t> recusarAcima;  // cents
    std::set<std::int64_t> recusarValores;     // cents
    bool comprovanteNaRecusa = false;
    bool recusarCancelamento = false;  // refuse every cancellation (CNC)

    int atrasoMs = 0;               // before each file written
    bool semStatus = false;         // answer nothing at all
    bool statusIdErrado = false;    // answer with a status of another ID
    bool respostaIdErrada = false;  // a response of another ID before the right one
    int vias = 2;                   // receipt copies in an approval: 0, 1 or 2
    int respostaLentaMs = 0;        // write the response in two halves with this pause
    int atrasoStatusVendaMs = 0;    // a sale (CRT) is acknowledged this late
    std::set<std::string> ignorar;  // headers journalled and never answered
    bool ignorarRepetidas = false;  // a header and number answered before are not answered again
    // What the response of a sale is: "" a proper one; "junk" bytes that are no exchange file;
    // "no-trailer" a proper one without its 999-999 line; "wrong-id-forever" one of another
    // number, written again whenever it is removed; "vanish" a proper one removed at once.
    std::string respostaVenda;
    // Fields replaced in the response of a sale ("003-000" -> "500").
    std::vector<std::pair<std::string, std::string>> camposVenda;

    std::string diario;            // one line per request received
    std::string pastaRequisicoes;  // a copy of every request received
    std::string arquivoPid;        // our process id, written once we serve
    int intervaloMs = 20;          // how often req/intpos.001 is looked for
    std::optional<std::int64_t> nsuInicial;
};

// The name of the settings file read from the gateway folder.
inline constexpr const char* kArquivoConfiguracao = "gp-simulator.conf";

// "25.90", "25,90" or "25" as cents; std::nullopt when it is not an amount.
std::optional<std::int64_t> LeCentavos(const std::string& texto);

// Applies one option (name without the leading "--"); false when the name or value is not known.
bool AplicaOpcao(Opcoes& opcoes, const std::string& nome, const std::string& valor);
// Whether the option takes a value.
bool OpcaoComValor(const std::string& nome);

// Reads "name = value" lines ("#" starts a comment; a flag may stand alone or say 1/0); relative
// paths are taken from the gateway folder. A missing file changes nothing. Returns the lines it
// could not use.
std::vector<std::string> LeConfiguracao(Opcoes& opcoes, const std::string& arquivo);

extern const char* const kAjuda;
