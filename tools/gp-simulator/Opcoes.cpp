/*
 * Reads the simulator's options from the command line and from its settings file into an Opcoes.
 * AplicaOpcao is the one place where a name and its value are checked and stored. LeConfiguracao
 * calls it for each file line, and the command-line parser calls it for each argument, using
 * OpcaoComValor to know which names consume the next argument. Flags take an empty value as true,
 * integers are bounded per option, amounts go through LeCentavos, and relative paths for the
 * journal, request copies and pid file are placed under Opcoes::pasta, so pasta must be set before
 * those options are applied.
 */
#include "Opcoes.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>

namespace {

// Removes leading and trailing whitespace; an all-blank string gives an empty one.
std::string Apara(const std::string& texto) {
    size_t inicio = 0;
    size_t fim = texto.size();
    while (inicio < fim && std::isspace(static_cast<unsigned char>(texto[inicio]))) {
        ++inicio;
    }
    while (fim > inicio && std::isspace(static_cast<unsigned char>(texto[fim - 1]))) {
        --fim;
    }
    return texto.substr(inicio, fim - inicio);
}

std::optional<int> LeInteiro(const std::string& texto, int minimo, int maximo) {
    int valor = 0;
    // from_chars takes a leading minus but no plus sign or blanks. The whole text must be used and
    // fall within [minimo, maximo], so "5x", "" and, for copies, "3" all fail.
    const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    if (r.ec != std::errc() || r.ptr != texto.data() + texto.size() || valor < minimo ||
        valor > maximo) {
        return std::nullopt;
    }
    return valor;
}

std::optional<bool> LeBooleano(const std::string& texto) {
    // An empty value is true, so a flag written alone on the command line, or as a bare name in
    // the file, switches it on.
    if (texto.empty() || texto == "1" || texto == "true" || texto == "yes") {
        return true;
    }
    if (texto == "0" || texto == "false" || texto == "no") {
        return false;
    }
    return std::nullopt;
}

std::string NaPasta(const Opcoes& opcoes, const std::string& caminho) {
    std::filesystem::path nome(caminho);
    // Empty and rooted paths are kept as given, and so is any path when no folder is set. Others
    // are joined under pasta with this system's separators: journal "log/j.txt" with pasta
    // "/tmp/gw" gives "/tmp/gw/log/j.txt".
    if (caminho.empty() || nome.has_root_directory() || opcoes.pasta.empty()) {
        return caminho;
    }
    return (std::filesystem::path(opcoes.pasta) / nome.make_preferred()).string();
}

}  // namespace

const char* const kAjuda =
    "Usage: gp-simulator [options] FOLDER\n"
    "       gp-simulator            (serves the folder it was started from, with the options of\n"
    "                                its gp-simulator.conf there)\n"
    "\n"
    "Acts as the TEF gateway program on FOLDER: answers every FOLDER/req/intpos.001 with\n"
    "FOLDER/resp/intpos.sts and, for ADM, CRT, CHQ, CNC, PRE and CDP, FOLDER/resp/intpos.001.\n"
    "\n"
    "  --decline                 decline every sale\n"
    "  --decline-above AMOUNT    decline sales above AMOUNT (25.90)\n"
    "  --decline-amount AMOUNT   decline sales of exactly AMOUNT (repeatable)\n"
    "  --decline-receipt         a decline carries a receipt too\n"
    "  --decline-cancel          refuse every cancellation (CNC)\n"
    "  --copies N                receipt copies of an approval: 0, 1 or 2 (2)\n"
    "  --delay MS                wait before writing each file (0)\n"
    "  --no-status               answer nothing: no status, no response\n"
    "  --wrong-id-status         answer with a status file of another ID\n"
    "  --wrong-id-response       write a response of another ID first, then the right one\n"
    "  --slow-response MS        write the response in place in two halves, MS apart\n"
    "  --slow-sale MS            acknowledge a sale (CRT) MS late\n"
    "  --ignore HEADER           journal requests with HEADER and never answer them (repeatable)\n"
    "  --ignore-repeats          do not answer a header and number answered before\n"
    "  --sale-response KIND      the response of a sale: junk, no-trailer, wrong-id-forever (one\n"
    "                            of another number, written again whenever it is removed) or\n"
    "                            vanish (its first two lines, removed at once)\n"
    "  --sale-field KEY=VALUE    replace a field in the response of a sale (003-000=500; "
    "repeatable)\n"
    "  --journal FILE            append one line per request: HEADER ID NSU AMOUNT FINALIZATION\n"
    "                            (tab-separated, as received)\n"
    "  --save-requests DIR       keep a copy of every request, NNNN-HEADER.001\n"
    "  --pid-file FILE           write the process id once serving\n"
    "  --poll MS                 how often the request file is looked for at the longest (20);\n"
    "                            a change in the folder is answered at once\n"
    "  --no-notify               look only every --poll MS, without notifications of changes\n"
    "  --nsu-start N             first NSU handed out\n"
    "In gp-simulator.conf the same names stand without dashes, one \"name = value\" a line.\n"
    "SIGTERM or SIGINT ends it.\n";

// Reads digits, then optionally a dot or comma with at most two decimals. "25.9" gives 2590
// because one decimal is scaled by ten, and "25." gives 2500. A sign, a blank, a third decimal or
// anything after the number gives nullopt.
std::optional<std::int64_t> LeCentavos(const std::string& texto) {
    std::int64_t reais = 0;
    std::int64_t centavos = 0;
    size_t i = 0;
    size_t digitos = 0;
    for (; i < texto.size() && std::isdigit(static_cast<unsigned char>(texto[i])); ++i, ++digitos) {
        // Stops once reais passes 10^12, before the next digit is added, so reais * 100 stays far
        // inside int64_t.
        if (reais > 1000000000000) {
            return std::nullopt;
        }
        reais = reais * 10 + (texto[i] - '0');
    }
    if (digitos == 0) {
        return std::nullopt;
    }
    if (i < texto.size() && (texto[i] == '.' || texto[i] == ',')) {
        ++i;
        int casas = 0;
        for (; i < texto.size() && std::isdigit(static_cast<unsigned char>(texto[i])); ++i) {
            if (++casas > 2) {
                return std::nullopt;
            }
            centavos = centavos * 10 + (texto[i] - '0');
        }
        if (casas == 1) {
            centavos *= 10;
        }
    }
    if (i != texto.size()) {
        return std::nullopt;
    }
    return reais * 100 + centavos;
}

// Names listed here take the next argument as their value; every other name is applied with an
// empty value, which only flags accept.
bool OpcaoComValor(const std::string& nome) {
    return nome == "decline-above" || nome == "decline-amount" || nome == "copies" ||
           nome == "delay" || nome == "slow-response" || nome == "journal" ||
           nome == "save-requests" || nome == "pid-file" || nome == "poll" || nome == "nsu-start" ||
           nome == "slow-sale" || nome == "ignore" || nome == "sale-response" ||
           nome == "sale-field";
}

bool AplicaOpcao(Opcoes& opcoes, const std::string& nome, const std::string& valor) {
    // A value that is no known boolean leaves the field as it was and reports failure; the integer
    // helper below does the same for an unparsable or out-of-range number.
    const auto flag = [&](bool& campo) {
        const auto b = LeBooleano(valor);
        if (b) {
            campo = *b;
        }
        return b.has_value();
    };
    const auto inteiro = [&](int& campo, int minimo, int maximo) {
        const auto n = LeInteiro(valor, minimo, maximo);
        if (n) {
            campo = *n;
        }
        return n.has_value();
    };
    if (nome == "decline")
        return flag(opcoes.recusarSempre);
    if (nome == "decline-receipt")
        return flag(opcoes.comprovanteNaRecusa);
    if (nome == "decline-cancel")
        return flag(opcoes.recusarCancelamento);
    if (nome == "no-status")
        return flag(opcoes.semStatus);
    if (nome == "wrong-id-status")
        return flag(opcoes.statusIdErrado);
    if (nome == "wrong-id-response")
        return flag(opcoes.respostaIdErrada);
    if (nome == "copies")
        return inteiro(opcoes.vias, 0, 2);
    if (nome == "delay")
        return inteiro(opcoes.atrasoMs, 0, 600000);
    if (nome == "slow-response")
        return inteiro(opcoes.respostaLentaMs, 0, 600000);
    if (nome == "poll")
        return inteiro(opcoes.intervaloMs, 1, 10000);
    if (nome == "slow-sale")
        return inteiro(opcoes.atrasoStatusVendaMs, 0, 600000);
    if (nome == "ignore-repeats")
        return flag(opcoes.ignorarRepetidas);
    if (nome == "no-notify")
        return flag(opcoes.semNotificacao);
    // Each value adds a header to the set, so the option can be repeated and duplicates collapse.
    if (nome == "ignore") {
        if (valor.empty()) {
            return false;
        }
        opcoes.ignorar.insert(valor);
        return true;
    }
    if (nome == "sale-response") {
        if (valor != "junk" && valor != "no-trailer" && valor != "wrong-id-forever" &&
            valor != "vanish") {
            return false;
        }
        opcoes.respostaVenda = valor;
        return true;
    }
    if (nome == "sale-field") {
        const size_t igual = valor.find('=');
        // The key must be exactly seven characters, like 003-000, so the first '=' must sit at
        // index 7. "003-000=500" stores the key "003-000" and the value "500", and the value may
        // be empty.
        if (igual != 7) {
            return false;
        }
        opcoes.camposVenda.emplace_back(valor.substr(0, 7), valor.substr(8));
        return true;
    }
    if (nome == "decline-above" || nome == "decline-amount") {
        const auto centavos = LeCentavos(valor);
        if (!centavos) {
            return false;
        }
        // Only the last decline-above counts, while each decline-amount adds one more amount.
        if (nome == "decline-above") {
            opcoes.recusarAcima = *centavos;
        } else {
            opcoes.recusarValores.insert(*centavos);
        }
        return true;
    }
    if (nome == "nsu-start") {
        int n = 0;
        // Parsed through a local int because nsuInicial is an optional int64_t; the bounds are 0
        // to 999999999.
        if (!inteiro(n, 0, 999999999)) {
            return false;
        }
        opcoes.nsuInicial = n;
        return true;
    }
    // Only path options remain past here; an empty path is refused, and an unknown name falls
    // through to false.
    if (valor.empty()) {
        return false;
    }
    if (nome == "journal") {
        opcoes.diario = NaPasta(opcoes, valor);
    } else if (nome == "save-requests") {
        opcoes.pastaRequisicoes = NaPasta(opcoes, valor);
    } else if (nome == "pid-file") {
        opcoes.arquivoPid = NaPasta(opcoes, valor);
    } else {
        return false;
    }
    return true;
}

std::vector<std::string> LeConfiguracao(Opcoes& opcoes, const std::string& arquivo) {
    std::vector<std::string> ruins;
    // A missing or unreadable file reads no lines, so the options stay as they were.
    std::ifstream entrada(arquivo);
    std::string linha;
    while (std::getline(entrada, linha)) {
        const size_t comentario = linha.find('#');
        // Everything from the first '#' is dropped, including a '#' meant as part of a value.
        const std::string texto = Apara(linha.substr(0, comentario));
        if (texto.empty()) {
            continue;
        }
        const size_t igual = texto.find('=');
        const std::string nome = Apara(texto.substr(0, igual));
        // A line without '=' is a bare name with an empty value, which only flags accept.
        const std::string valor = igual == std::string::npos ? "" : Apara(texto.substr(igual + 1));
        if (!AplicaOpcao(opcoes, nome, valor)) {
            // The whole original line, comment included, is returned so that the caller can report
            // it as written.
            ruins.push_back(linha);
        }
    }
    return ruins;
}
