// gp-simulator: a stand-in for the TEF gateway program, for tests, benchmarks and demonstrations.
// It watches FOLDER/req/intpos.001 and answers as a gateway program does: a status file for every
// request and a response file, with a receipt, for the operations that read one. It reads the
// request file and leaves it in place. Every file is
// written under a temporary name and renamed, except a "slow" response, which is written in place
// in two halves as some gateway programs do.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Opcoes.h"
#include "Sistema.h"

namespace {

using gp::gParar;
using gp::Vigia;

using Campos = std::map<std::string, std::string>;

// Sleeps `ms`, waking early when asked to stop. False when it was asked to stop.
bool Dorme(int ms) {
    // Sleeps in steps of at most 10 ms so that a stop request is seen within about that time. A
    // zero or negative ms returns true at once, unless a stop was already asked for.
    const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!gParar) {
        const auto agora = std::chrono::steady_clock::now();
        if (agora >= fim) {
            return true;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            fim - agora, std::chrono::milliseconds(10)));
    }
    return false;
}

bool Existe(const std::string& caminho) {
    std::error_code erro;
    // An error while checking counts as the file not existing.
    return std::filesystem::exists(caminho, erro);
}

// Written under a temporary name in the same folder, then renamed into place.
bool GravaAtomico(const std::string& caminho, const std::string& bytes) {
    const std::filesystem::path destino(caminho);
    // The temporary file sits in the same folder, so the rename stays on one file system;
    // resp/intpos.sts is first written as resp/.intpos.sts.gp-simulator.
    const std::string temporario =
        (destino.parent_path() / ("." + destino.filename().string() + ".gp-simulator")).string();
    // Renamed whole, not flushed: a gateway's status and response files need no durability here,
    // and a flush would make every answer of this stand-in as slow as the disk.
    bool ok = false;
    {
        std::ofstream saida(temporario, std::ios::binary | std::ios::trunc);
        ok = saida && saida.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        saida.close();
        // Checked again after close, so that a failure to write the last buffered bytes also
        // counts.
        ok = ok && saida;
    }
    // On any failure the temporary file is removed, so that no partial file stays behind, and
    // false is returned.
    if (!ok || !gp::Renomeia(temporario, caminho)) {
        std::error_code erro;
        std::filesystem::remove(temporario, erro);
        return false;
    }
    return true;
}

void AnexaLinha(const std::string& arquivo, const std::string& linha) {
    // Opened and closed for each line, so a line already appended stays in the file even if the
    // process is killed later.
    std::ofstream saida(arquivo, std::ios::binary | std::ios::app);
    saida << linha << "\n";
}

// The fields of a request: "NNN-SSS = value" lines, any line end.
Campos LeCampos(const std::string& bytes) {
    Campos campos;
    std::string linha;
    // Splits a finished line at the first " = ". A line of exactly nine characters ending in " ="
    // stores its seven-character key with an empty value, and any other line is ignored. A
    // repeated key keeps its first value, because emplace does not overwrite.
    const auto fecha = [&] {
        const size_t igual = linha.find(" = ");
        if (igual != std::string::npos) {
            campos.emplace(linha.substr(0, igual), linha.substr(igual + 3));
        } else if (linha.size() >= 9 && linha.substr(7) == " =") {
            campos.emplace(linha.substr(0, 7), "");
        }
        linha.clear();
    };
    for (const char c : bytes) {
        // CR and LF each end a line, so a CRLF leaves an empty line between them, which fecha
        // ignores.
        if (c == '\r' || c == '\n') {
            fecha();
        } else {
            linha += c;
        }
    }
    // The last line may have no line end.
    fecha();
    return campos;
}

std::string Campo(const Campos& campos, const std::string& chave) {
    const auto it = campos.find(chave);
    return it == campos.end() ? std::string() : it->second;
}

// UTF-8 (the source text) to Windows-1252 for the Latin-1 letters the receipts use.
std::string ParaCp1252(const std::string& texto) {
    std::string saida;
    for (size_t i = 0; i < texto.size(); ++i) {
        const auto c = static_cast<unsigned char>(texto[i]);
        // Only two-byte sequences led by 0xC3 are mapped, to 0xC0 plus the low six bits of the
        // second byte: 0xC3 0xA7 (ç) becomes 0xE7. ASCII passes through unchanged, and any other
        // byte becomes '?'.
        if (c == 0xC3 && i + 1 < texto.size()) {
            saida += static_cast<char>(0xC0 + (static_cast<unsigned char>(texto[++i]) & 0x3F));
        } else if (c < 0x80) {
            saida += static_cast<char>(c);
        } else {
            saida += '?';
        }
    }
    return saida;
}

std::string Dois(int n) {
    char texto[8];
    // Two digits of n modulo 100, zero-padded: 7 gives "07" and 123 gives "23".
    std::snprintf(texto, sizeof texto, "%02d", n % 100);
    return texto;
}

std::string Reais(std::int64_t centavos) {
    // 2590 cents gives "25,90", and 5 cents gives "0,05".
    return std::to_string(centavos / 100) + "," + Dois(static_cast<int>(centavos % 100));
}

class Simulador {
  public:
    explicit Simulador(Opcoes opcoes) : FOpcoes(std::move(opcoes)) {
        // Without --nsu-start, the first NSU is 100000 plus the current time modulo 900000, so it
        // has six digits and changes from run to run.
        FNsu = FOpcoes.nsuInicial ? *FOpcoes.nsuInicial
                                  : static_cast<std::int64_t>(std::time(nullptr) % 900000) + 100000;
    }

    // Creates req/ and resp/ (and the folder for request copies), and writes the pid file only
    // once the folders are usable. It then loops: read the request together with its identity,
    // answer each new complete request once, and otherwise wait on the req/ watcher for at most
    // intervaloMs. Returns 1 when the folders cannot be used, and 0 once asked to stop.
    int Servir() {
        std::error_code erro;
        std::filesystem::create_directories(Caminho("req"), erro);
        std::filesystem::create_directories(Caminho("resp"), erro);
        if (!FOpcoes.pastaRequisicoes.empty()) {
            std::filesystem::create_directories(FOpcoes.pastaRequisicoes, erro);
        }
        if (!Existe(Caminho("req")) || !Existe(Caminho("resp"))) {
            std::cerr << "gp-simulator: cannot use the folder " << FOpcoes.pasta << "\n";
            return 1;
        }
        if (!FOpcoes.arquivoPid.empty()) {
            GravaAtomico(FOpcoes.arquivoPid, std::to_string(gp::IdProcesso()) + "\n");
        }
        const std::string requisicao = Caminho("req/intpos.001");
        // Both watchers exist before the first Atender, because AguardaSumir waits on FVigiaResp.
        FVigiaReq = std::make_unique<Vigia>(Caminho("req"), !FOpcoes.semNotificacao);
        FVigiaResp = std::make_unique<Vigia>(Caminho("resp"), !FOpcoes.semNotificacao);
        while (!gParar) {
            std::string bytes;
            std::string identidade;
            if (gp::LeComIdentidade(requisicao, bytes, identidade)) {
                const Campos campos = LeCampos(bytes);
                // The request stays where it is (the system deletes it); a file not seen before is
                // a new request. One written in place may still be growing: only a complete one
                // is taken.
                const std::string assinatura = identidade + ":" + bytes;
                // The 999-999 trailer marks a complete request. Keying on identity plus bytes
                // skips the same file read again, but answers a new file with the same bytes, or
                // the same file rewritten with other bytes.
                if (assinatura != FUltimaAtendida && campos.count("999-999") != 0) {
                    FUltimaAtendida = assinatura;
                    Atender(campos, bytes);
                    // Looks again at once instead of waiting, in case the next request is already
                    // there.
                    continue;
                }
            }
            FVigiaReq->Espera(FOpcoes.intervaloMs);
        }
        return 0;
    }

  private:
    // `nome` below the gateway folder ("req/intpos.001"), with this system's separators.
    std::string Caminho(const std::string& nome) const {
        return (std::filesystem::path(FOpcoes.pasta) / std::filesystem::path(nome).make_preferred())
            .string();
    }

    void Atender(const Campos& req, const std::string& bytes) {
        const std::string header = Campo(req, "000-000");
        const std::string id = Campo(req, "001-000");
        // Counts every request received, answered or not, so saved copies are numbered from 0001.
        ++FRecebidas;
        if (!FOpcoes.diario.empty()) {
            AnexaLinha(FOpcoes.diario, header + "\t" + id + "\t" + Campo(req, "012-000") + "\t" +
                                           Campo(req, "003-000") + "\t" + Campo(req, "027-000"));
        }
        if (!FOpcoes.pastaRequisicoes.empty()) {
            char nome[32];
            // "%04d-" names the third request's copy, for example, 0003-CRT.001.
            std::snprintf(nome, sizeof nome, "%04d-", FRecebidas);
            GravaAtomico(
                (std::filesystem::path(FOpcoes.pastaRequisicoes) / (nome + header + ".001"))
                    .string(),
                bytes);
        }
        // The journal line and the copy are written before this check, so requests that are
        // ignored or left unanswered are still recorded.
        if (FOpcoes.semStatus || FOpcoes.ignorar.count(header) != 0) {
            return;
        }
        // A gateway program that takes a repeated number for a request it has answered already.
        if (FOpcoes.ignorarRepetidas && !FRespondidas.insert(header + "\t" + id).second) {
            return;
        }
        const std::string sts = Caminho("resp/intpos.sts");
        const std::string idStatus = FOpcoes.statusIdErrado ? OutroId(id) : id;
        // A CRT waits atrasoMs plus atrasoStatusVendaMs, and other headers wait only atrasoMs; a
        // stop during the wait leaves the request unanswered.
        if (!Dorme(FOpcoes.atrasoMs + (header == "CRT" ? FOpcoes.atrasoStatusVendaMs : 0))) {
            return;
        }
        GravaAtomico(sts,
                     "000-000 = " + header + "\r\n001-000 = " + idStatus + "\r\n999-999 = 0\r\n");
        // After a status of another ID no response follows, and only the six headers accepted by
        // LeResposta get a response at all.
        if (FOpcoes.statusIdErrado || !LeResposta(header)) {
            return;
        }
        // The response comes once the system has taken the status, as after a PIN-pad dialogue.
        AguardaSumir(sts, 10000);
        const std::string resp = Caminho("resp/intpos.001");
        if (FOpcoes.respostaIdErrada) {
            if (!Dorme(FOpcoes.atrasoMs)) {
                return;
            }
            // The response of another ID is written first and given up to 30 s to be removed
            // before the right one follows.
            GravaAtomico(resp, Resposta(req, OutroId(id)));
            AguardaSumir(resp, 30000);
        }
        if (!Dorme(FOpcoes.atrasoMs)) {
            return;
        }
        std::string texto = Resposta(req, id);
        if (header == "CRT" && !FOpcoes.respostaVenda.empty()) {
            // Hostile sale responses replace the normal writing, so --slow-response does not apply
            // to them.
            RespostaDeVendaRuim(req, id, texto);
            return;
        }
        if (FOpcoes.respostaLentaMs > 0) {
            EscreveEmDuasMetades(resp, texto);
        } else {
            GravaAtomico(resp, texto);
        }
    }

    // The hostile responses of --sale-response.
    void RespostaDeVendaRuim(const Campos& req, const std::string& id, const std::string& texto) {
        const std::string resp = Caminho("resp/intpos.001");
        const std::string& tipo = FOpcoes.respostaVenda;
        if (tipo == "junk") {
            // The explicit length keeps the embedded zero byte and the bytes after it.
            GravaAtomico(resp, std::string("\x01\x02 nada disso\r\n\xff\xfe\x00lixo", 22));
        } else if (tipo == "no-trailer") {
            // Cuts at the last 999-999, which Resposta always writes, leaving the response without
            // its trailer line.
            GravaAtomico(resp, texto.substr(0, texto.rfind("999-999")));
        } else if (tipo == "vanish") {
            // Only its header and identity, so that the system, whenever it looks, sees a
            // response still being written, never an approval; then it is gone.
            std::size_t fim = texto.find("\r\n");
            // Keeps everything up to and including the second CRLF, that is, the 000-000 and
            // 001-000 lines that Resposta always writes first.
            fim = fim == std::string::npos ? fim : texto.find("\r\n", fim + 2);
            GravaAtomico(resp, texto.substr(0, fim == std::string::npos ? fim : fim + 2));
            std::error_code erro;
            std::filesystem::remove(resp, erro);
        } else if (tipo == "wrong-id-forever") {
            const std::string outra = Resposta(req, OutroId(id));
            // Puts the wrong response back each time it is removed, until the request file is gone
            // or a stop is asked for.
            while (!gParar) {
                if (!Existe(resp)) {
                    GravaAtomico(resp, outra);
                }
                if (!Existe(Caminho("req/intpos.001"))) {
                    return;  // the system gave up the request
                }
                Dorme(20);
            }
        }
    }

    static bool LeResposta(const std::string& header) {
        return header == "ADM" || header == "CRT" || header == "CHQ" || header == "CNC" ||
               header == "PRE" || header == "CDP";
    }

    static std::string OutroId(const std::string& id) {
        // Adds 1000 to the number, so "42" becomes "1042" and a non-numeric ID becomes "1000".
        return std::to_string(std::atoll(id.c_str()) + 1000);
    }

    void AguardaSumir(const std::string& arquivo, int limiteMs) {
        const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(limiteMs);
        // Ends as soon as the file is gone, a stop is asked for, or limiteMs has passed, whichever
        // comes first.
        while (Existe(arquivo) && !gParar && std::chrono::steady_clock::now() < fim) {
            FVigiaResp->Espera(10);
        }
    }

    void EscreveEmDuasMetades(const std::string& arquivo, const std::string& texto) {
        // Written in place, so readers can see the file before it is complete. The first half is
        // flushed, the second follows after the pause, and the stream is closed on return.
        std::ofstream saida(arquivo, std::ios::binary | std::ios::trunc);
        if (!saida) {
            return;
        }
        const size_t metade = texto.size() / 2;
        saida << texto.substr(0, metade) << std::flush;  // the first half where readers see it
        Dorme(FOpcoes.respostaLentaMs);
        saida << texto.substr(metade);
    }

    // Only CNC, CRT, CHQ and PRE can be declined. CNC depends on recusarCancelamento alone, and
    // the others on any of the three decline options: with --decline-above 25.90, a request of
    // 2591 cents is declined and one of 2590 is not.
    bool Recusa(const std::string& header, std::int64_t centavos) const {
        if (header == "CNC") {
            return FOpcoes.recusarCancelamento;
        }
        if (header != "CRT" && header != "CHQ" && header != "PRE") {
            return false;
        }
        return FOpcoes.recusarSempre || FOpcoes.recusarValores.count(centavos) != 0 ||
               (FOpcoes.recusarAcima && centavos > *FOpcoes.recusarAcima);
    }

    std::string Resposta(const Campos& req, const std::string& id) {
        const std::string header = Campo(req, "000-000");
        // 003-000 is read as whole cents, and a missing field gives 0.
        const std::int64_t centavos = std::atoll(Campo(req, "003-000").c_str());
        const bool recusada = Recusa(header, centavos);
        // Every response takes a new NSU, the responses of another ID included.
        const std::string nsu = std::to_string(FNsu++);
        // Two digits of the next NSU modulo 97, then the last four digits of this one: NSU 123456
        // gives "73" followed by "3456".
        const std::string autorizacao =
            Dois(static_cast<int>(FNsu % 97)) + nsu.substr(nsu.size() - 4);

        const std::time_t agora = std::time(nullptr);
        std::tm t{};
        localtime_r(&agora, &t);
        // The date is DDMMYYYY and the time HHMMSS; 015-000 joins the date's DDMM with the time.
        const std::string data =
            Dois(t.tm_mday) + Dois(t.tm_mon + 1) + std::to_string(t.tm_year + 1900);
        const std::string hora = Dois(t.tm_hour) + Dois(t.tm_min) + Dois(t.tm_sec);

        std::vector<std::pair<std::string, std::string>> campos = {{"000-000", header},
                                                                   {"001-000", id}};
        // Empty values are left out, so a CNC has no 011-000 and a decline has no 013-000.
        const auto poe = [&](const std::string& chave, const std::string& valor) {
            if (!valor.empty()) {
                campos.emplace_back(chave, valor);
            }
        };
        poe("002-000", Campo(req, "002-000"));
        poe("003-000", Campo(req, "003-000"));
        poe("004-000", "0");
        if (header == "CDP") {
            poe("007-000", "12345678909");
        }
        poe("009-000", recusada ? "5" : "0");
        poe("010-000", "SIMULADOR");
        poe("011-000", header == "CNC" ? "" : "10");
        poe("012-000", nsu);
        poe("013-000", recusada ? "" : autorizacao);
        poe("015-000", data.substr(0, 4) + hora);
        poe("022-000", data);
        poe("023-000", hora);
        if (header == "CNC") {
            poe("025-000", Campo(req, "012-000"));
        }
        poe("027-000", "FIN" + nsu);

        std::vector<std::string> via1;
        std::vector<std::string> via2;
        // A decline gets one copy with --decline-receipt and none without it, an approval gets the
        // --copies count, and CDP never gets a receipt.
        const int vias = recusada ? (FOpcoes.comprovanteNaRecusa ? 1 : 0) : FOpcoes.vias;
        if (vias > 0 && header != "CDP") {
            via1 = Comprovante(header, recusada, "VIA DO CLIENTE", nsu, autorizacao, centavos, data,
                               hora);
            if (vias > 1) {
                via2 = Comprovante(header, recusada, "VIA DO ESTABELECIMENTO", nsu, autorizacao,
                                   centavos, data, hora);
            }
            // 028-000 holds the line count of one copy, while the 029 fields number the lines of
            // both copies in a row: two six-line copies give 029-001 through 029-012.
            poe("028-000", std::to_string(via1.size()));
            int seq = 1;
            for (const auto* via : {&via1, &via2}) {
                for (const std::string& linha : *via) {
                    campos.emplace_back("029-" +
                                            std::string(seq < 10    ? "00"
                                                        : seq < 100 ? "0"
                                                                    : "") +
                                            std::to_string(seq),
                                        "\"" + linha + "\"");
                    ++seq;
                }
            }
        }
        poe("030-000", recusada ? "TRANSAÇÃO NEGADA" : "TRANSAÇÃO APROVADA");
        poe("040-000", "VISA");
        if (header == "CRT") {
            // A sale field replaces every field with its key, or is appended before the trailer
            // when there is none.
            for (const auto& [chave, valor] : FOpcoes.camposVenda) {
                bool trocado = false;
                for (auto& campo : campos) {
                    if (campo.first == chave) {
                        campo.second = valor;
                        trocado = true;
                    }
                }
                if (!trocado) {
                    campos.emplace_back(chave, valor);
                }
            }
        }
        // The trailer always comes last, after any replaced or added sale fields.
        campos.emplace_back("999-999", "0");

        std::string texto;
        for (const auto& [chave, valor] : campos) {
            texto += chave + " = " + valor + "\r\n";
        }
        // The whole text is converted at once, so accented status text and receipt lines leave as
        // CP1252.
        return ParaCp1252(texto);
    }

    static std::vector<std::string> Comprovante(const std::string& header, bool recusada,
                                                const std::string& via, const std::string& nsu,
                                                const std::string& autorizacao,
                                                std::int64_t centavos, const std::string& data,
                                                const std::string& hora) {
        const std::string titulo = header == "CNC"   ? "CANCELAMENTO"
                                   : header == "ADM" ? "RELATÓRIO ADMINISTRATIVO"
                                   : recusada        ? "TRANSAÇÃO NEGADA"
                                                     : "CARTÃO DE CRÉDITO";
        // Six lines for each copy, with the date shown as DD/MM/YYYY and the time as HH:MM.
        return {"        SIMULADOR TEF",
                "      " + via,
                titulo,
                "DATA: " + data.substr(0, 2) + "/" + data.substr(2, 2) + "/" + data.substr(4) +
                    "  " + hora.substr(0, 2) + ":" + hora.substr(2, 2),
                "NSU: " + nsu + "   AUT: " + (recusada ? std::string("-") : autorizacao),
                "VALOR:   R$ " + Reais(centavos)};
    }

    Opcoes FOpcoes;
    // Only the last request answered is remembered, which is enough because a new file or new
    // bytes change it.
    std::string FUltimaAtendida;
    std::set<std::string> FRespondidas;  // header and number of every request answered
    std::unique_ptr<Vigia> FVigiaReq, FVigiaResp;
    std::int64_t FNsu = 0;
    int FRecebidas = 0;
};

}  // namespace

int main(int argc, char** argv) {
    Opcoes opcoes;
    std::vector<std::string> argumentos(argv + 1, argv + argc);
    if (argumentos.empty()) {
        // Started as the gateway program is started (no arguments): serve the folder of the path
        // we were started by, so that a link to us placed in a gateway folder serves that folder.
        const std::string proprio = argc > 0 ? argv[0] : "";
        // Without arguments, the folder is that of argv[0], or the current folder when argv[0] has
        // no folder part.
        const std::filesystem::path pasta = std::filesystem::path(proprio).parent_path();
        opcoes.pasta = pasta.empty() ? std::filesystem::current_path().string() : pasta.string();
    } else {
        opcoes.pasta = argumentos.back();
        argumentos.pop_back();
        // --help is only recognised as the last argument, because that position is taken as the
        // folder.
        if (opcoes.pasta == "--help" || opcoes.pasta == "-h") {
            std::cout << kAjuda;
            return 0;
        }
    }
    const std::string configuracao =
        (std::filesystem::path(opcoes.pasta) / kArquivoConfiguracao).string();
    // The settings file is read first, so command-line options applied after it override it; lines
    // it cannot use are reported but do not stop the program.
    for (const std::string& linha : LeConfiguracao(opcoes, configuracao)) {
        std::cerr << "gp-simulator: " << configuracao << ": not understood: " << linha << "\n";
    }
    for (size_t i = 0; i < argumentos.size(); ++i) {
        const std::string& arg = argumentos[i];
        // Each remaining argument must start with "--"; a value option takes the next argument
        // even when that one starts with "--".
        if (arg.rfind("--", 0) != 0) {
            std::cerr << "gp-simulator: unexpected argument " << arg << "\n" << kAjuda;
            return 2;
        }
        const std::string nome = arg.substr(2);
        std::string valor;
        if (OpcaoComValor(nome)) {
            if (i + 1 >= argumentos.size()) {
                std::cerr << "gp-simulator: " << arg << " needs a value\n";
                return 2;
            }
            valor = argumentos[++i];
        }
        if (!AplicaOpcao(opcoes, nome, valor)) {
            std::cerr << "gp-simulator: bad option " << arg << (valor.empty() ? "" : " " + valor)
                      << "\n"
                      << kAjuda;
            return 2;
        }
    }

    // The stop handlers are installed only after parsing, just before serving begins.
    gp::InstalaParada();

    return Simulador(std::move(opcoes)).Servir();
}
