/*
 * Keeps a journal of payment states as a tab-separated text file, with one line appended per
 * change, plus an in-memory map from id to each payment's latest record. On first use, Abrir opens
 * the file, creating it owner-only if needed, and reads it: it cuts a torn last line, turns
 * running payments into interrupted ones and sets the next id. Each public call takes the mutex
 * and calls Abrir. It builds a record with Novo or copies one from Existente, then passes it to
 * Gravar, which appends and flushes the line before updating the map. When the file passes the
 * bound, Compactar rewrites it atomically and reopens it.
 */
#include "tef/DiarioPagamentos.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/AsciiText.h"
#include "core/Md5.h"
#include "platform/FileIo.h"
#include "platform/Paths.h"

namespace tef {

namespace {

// The first field of every line: the line's format.
constexpr std::string_view kFormato = "P1";
// The format tag plus the eleven fields Linha writes: id, state, status, amount, start, end, key,
// message, network, NSU, authorisation code.
constexpr std::size_t kCampos = 12;

// Read both ways by linear scans. A state missing here is written as "", and a word missing here
// makes LeLinha drop the whole line.
constexpr struct {
    EstadoPagamento estado;
    const char* nome;
} kEstados[] = {
    {EstadoPagamento::EmAndamento, "EM_ANDAMENTO"},
    {EstadoPagamento::Aprovado, "APROVADO"},
    {EstadoPagamento::ConfirmacaoPendente, "CONFIRMACAO_PENDENTE"},
    {EstadoPagamento::NaoProcessado, "NAO_PROCESSADO"},
    {EstadoPagamento::Recusado, "RECUSADO"},
    {EstadoPagamento::Interrompido, "INTERROMPIDO"},
};

// Exact, case-sensitive match; an unknown word gives nothing, so the line it came from is skipped.
std::optional<EstadoPagamento> EstadoDoNome(std::string_view nome) {
    for (const auto& e : kEstados) {
        if (nome == e.nome) {
            return e.estado;
        }
    }
    return std::nullopt;
}

// Not settled yet: never dropped from the file, and what a recovery may settle.
bool EmAberto(EstadoPagamento estado) {
    return estado == EstadoPagamento::EmAndamento || estado == EstadoPagamento::Interrompido ||
           estado == EstadoPagamento::ConfirmacaoPendente;
}

// Now, in local time with its offset: 2026-12-13T01:32:05-03:00.
std::string Agora() {
    const std::time_t agora = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&agora, &local);
    char texto[40];
    const std::size_t n = std::strftime(texto, sizeof texto, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string resultado(texto, n);
    // strftime's %z gives "-0300", and inserting ':' before its last two characters makes
    // "-03:00". If strftime fails, n is 0 and the string stays empty, which this size check leaves
    // alone.
    if (resultado.size() > 2) {
        resultado.insert(resultado.size() - 2, ":");
    }
    return resultado;
}

// `texto` cut to kTextoMaximo bytes, never inside a UTF-8 character.
std::string Cortado(const std::string& texto) {
    if (texto.size() <= DiarioPagamentos::kTextoMaximo) {
        return texto;
    }
    std::size_t fim = DiarioPagamentos::kTextoMaximo;
    // Steps back while the byte at fim is a UTF-8 continuation byte (10xxxxxx), so the cut lands
    // on a character's lead byte and substr drops the whole partial character. Example: a two-byte
    // character at 1023–1024 gives fim 1023 and a 1023-byte result.
    while (fim > 0 && (static_cast<unsigned char>(texto[fim]) & 0xC0) == 0x80) {
        --fim;
    }
    return texto.substr(0, fim);
}

// The key a document number is kept under: the number itself, or its digest when it is too long
// to keep.
std::string Chave(const std::string& numeroNf) {
    if (numeroNf.size() <= DiarioPagamentos::kTextoMaximo) {
        return numeroNf;
    }
    // Every over-long number becomes a fixed-size key, and Consultar computes the same key to
    // compare.
    return "\x01md5:" + core::Md5Hex(numeroNf);
}

// Escapes the backslash itself, tab, LF and CR, so no field ever contains the tab LeLinha splits
// on or the line end Abrir splits on.
void Escapa(std::string& linha, std::string_view texto) {
    for (const char c : texto) {
        switch (c) {
            case '\\':
                linha += "\\\\";
                break;
            case '\t':
                linha += "\\t";
                break;
            case '\n':
                linha += "\\n";
                break;
            case '\r':
                linha += "\\r";
                break;
            default:
                linha += c;
        }
    }
}

// Reverses Escapa. A lone backslash at the end or an unknown escape gives nothing, and the whole
// line is then dropped.
std::optional<std::string> Desescapa(std::string_view campo) {
    std::string texto;
    texto.reserve(campo.size());
    for (std::size_t i = 0; i < campo.size(); ++i) {
        if (campo[i] != '\\') {
            texto += campo[i];
            continue;
        }
        // Moves to the character after the backslash.
        if (++i == campo.size()) {
            return std::nullopt;
        }
        switch (campo[i]) {
            case '\\':
                texto += '\\';
                break;
            case 't':
                texto += '\t';
                break;
            case 'n':
                texto += '\n';
                break;
            case 'r':
                texto += '\r';
                break;
            default:
                return std::nullopt;
        }
    }
    return texto;
}

// Callers pass an errno saved before any later call, such as Fechar, could overwrite it.
std::runtime_error Erro(const std::string& arquivo, const std::string& oque, int erro) {
    return std::runtime_error("Diário de pagamentos " + arquivo + ": " + oque + ": " +
                              std::strerror(erro));
}

}  // namespace

const char* NomeEstado(EstadoPagamento estado) {
    for (const auto& e : kEstados) {
        if (e.estado == estado) {
            return e.nome;
        }
    }
    return "";
}

namespace {

// Fields in the order LeLinha reads them. The amount goes through Currency::ToString, which
// LeLinha reads back with Currency::Parse.
template <class Registro>
std::string Linha(const Registro& r) {
    std::string linha(kFormato);
    const auto campo = [&linha](std::string_view texto) {
        linha += '\t';
        Escapa(linha, texto);
    };
    campo(std::to_string(r.id));
    campo(NomeEstado(r.estado));
    campo(r.status ? "1" : "0");
    campo(r.valor.ToString());
    campo(r.inicio);
    campo(r.fim);
    campo(r.chave);
    campo(r.mensagem);
    campo(r.rede);
    campo(r.nsu);
    campo(r.cAut);
    linha += '\n';
    return linha;
}

// One line without its end; nothing when it is not a whole line of this format.
template <class Registro>
std::optional<Registro> LeLinha(std::string_view linha) {
    std::vector<std::string_view> campos;
    for (std::size_t inicio = 0;;) {
        const std::size_t tab = linha.find('\t', inicio);
        // With no further tab, tab is npos and substr takes the rest of the line. Adjacent tabs
        // give empty fields, which are kept.
        campos.push_back(linha.substr(inicio, tab - inicio));
        if (tab == std::string_view::npos) {
            break;
        }
        inicio = tab + 1;
    }
    // Any count other than twelve, or another format tag, rejects the line.
    if (campos.size() != kCampos || campos[0] != kFormato) {
        return std::nullopt;
    }
    Registro r;
    // Digits only, at most 19 of them: a number that always fits.
    if (campos[1].size() > 19 ||
        campos[1].find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    const auto id = core::ParseInteger<std::uint64_t>(campos[1]);
    if (!id) {
        return std::nullopt;
    }
    r.id = *id;
    const auto estado = EstadoDoNome(campos[2]);
    // Status must be exactly "0" or "1".
    if (!estado || (campos[3] != "0" && campos[3] != "1")) {
        return std::nullopt;
    }
    r.estado = *estado;
    r.status = campos[3] == "1";
    try {
        r.valor = Currency::Parse(campos[4]);
    } catch (const std::exception&) {
        // An amount that Currency::Parse rejects drops the line.
        return std::nullopt;
    }
    // The seven text fields, in the order Linha writes them, occupy campos[5] to campos[11].
    std::string* textos[] = {&r.inicio, &r.fim, &r.chave, &r.mensagem, &r.rede, &r.nsu, &r.cAut};
    for (std::size_t i = 0; i < std::size(textos); ++i) {
        auto texto = Desescapa(campos[5 + i]);
        if (!texto) {
            return std::nullopt;
        }
        *textos[i] = std::move(*texto);
    }
    // Novo always sets a start time, so a record without one is not a journal line.
    if (r.inicio.empty()) {
        return std::nullopt;
    }
    return r;
}

}  // namespace

// No I/O here; the file is opened by the first call that needs it.
DiarioPagamentos::DiarioPagamentos(std::string arquivo, std::size_t limite)
    : FArquivo(std::move(arquivo)), FLimite(limite) {}

DiarioPagamentos::~DiarioPagamentos() {
    Fechar();
}

void DiarioPagamentos::Fechar() {
    FDescritor.Close();
}

void DiarioPagamentos::Abrir() {
    if (FDescritor.valid()) {
        return;
    }
    // Never through a link planted in its place; made owner-only, and its name on disk.
    constexpr int kModo = O_RDWR | O_APPEND | platform::kOpenNoFollow;
    // O_CREAT with O_EXCL tells whether this open created the file. On EEXIST it opens the
    // existing file without creating it.
    bool criado = true;
    platform::FileDescriptor arquivo = platform::OpenFile(FArquivo, kModo | O_CREAT | O_EXCL, 0600);
    if (!arquivo.valid() && errno == EEXIST) {
        criado = false;
        arquivo = platform::OpenFile(FArquivo, kModo);
    }
    if (!arquivo.valid()) {
        throw Erro(FArquivo, "não pôde ser aberto", errno);
    }
    // errno is cleared so a StatusOf failure that sets errno can be told apart from a file of
    // another kind, which is reported as EINVAL.
    errno = 0;
    if (platform::StatusOf(arquivo.get()).kind != platform::EntryKind::File) {
        const int erro = errno;
        throw Erro(FArquivo, "não é um arquivo comum", erro == 0 ? EINVAL : erro);
    }
    // Restricted even when the file already existed, since it may have been made with wider
    // permissions.
    if (!platform::RestrictToOwner(arquivo.get())) {
        throw Erro(FArquivo, "não pôde ser restrito ao dono", errno);
    }
    if (criado) {
        const std::size_t barra = platform::LastSeparator(FArquivo);
        // Syncs the folder holding the new name, or "." when the path has no separator, so the new
        // entry survives a crash.
        platform::SyncFolder(barra == std::string::npos ? "." : FArquivo.substr(0, barra + 1));
    }
    const int fd = arquivo.get();
    FDescritor = std::move(arquivo);
    // After Compactar, or after a reopen that follows a successful write, the map is already
    // current and the file is not read again.
    if (FLido) {
        return;
    }

    std::string conteudo;
    char bloco[65536];
    // Read from the start (appends go to the end whatever the position).
    for (;;) {
        // A fresh descriptor starts at offset 0, so this reads the whole file. Reads cut by a
        // signal are retried.
        const auto n = ::read(fd, bloco, sizeof bloco);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int erro = errno;
            Fechar();
            throw Erro(FArquivo, "não pôde ser lido", erro);
        }
        if (n == 0) {
            break;
        }
        conteudo.append(bloco, static_cast<std::size_t>(n));
    }
    // A last line without its end was being written when the program stopped: it never counted,
    // and what is appended next must begin a line of its own.
    const std::size_t inteiras = conteudo.rfind('\n') + 1;  // 0 when there is no line end
    if (inteiras < conteudo.size()) {
        if (!platform::TruncateFile(fd, inteiras) || !platform::FlushFile(fd)) {
            const int erro = errno;
            Fechar();
            throw Erro(FArquivo, "a linha incompleta do fim não pôde ser cortada", erro);
        }
        conteudo.resize(inteiras);
    }
    std::map<Id, Registro> registros;
    // Lines are applied in file order, so a later line for the same id replaces an earlier one.
    // Lines that fail to parse are skipped, but their bytes still count in FTamanho.
    for (std::size_t inicio = 0; inicio < conteudo.size();) {
        const std::size_t fim = std::min(conteudo.find('\n', inicio), conteudo.size());
        if (auto r = LeLinha<Registro>(std::string_view(conteudo).substr(inicio, fim - inicio))) {
            // What ran when the program stopped runs no more.
            if (r->estado == EstadoPagamento::EmAndamento) {
                // Changed in memory only; the file gets it at that payment's next change or at a
                // compaction.
                r->estado = EstadoPagamento::Interrompido;
                r->mensagem = kMensagemInterrompido;
            }
            registros[r->id] = std::move(*r);
        }
        inicio = fim + 1;
    }
    FRegistros = std::move(registros);
    // The map is ordered by id, so rbegin holds the largest. Example: ids 3 and 7 give 8 as the
    // next id.
    FProximo = FRegistros.empty() ? 1 : FRegistros.rbegin()->first + 1;
    FTamanho = conteudo.size();
    FLido = true;
    // A file read that is already past the bound is compacted at once.
    if (FTamanho > FLimite) {
        Compactar();
    }
}

void DiarioPagamentos::Gravar(const Registro& registro) {
    Abrir();
    const std::string linha = Linha(registro);
    // The map changes only after the line is written and flushed, so it never holds a state the
    // file lacks.
    if (!platform::WriteAll(FDescritor.get(), linha) || !platform::FlushFile(FDescritor.get())) {
        const int erro = errno;
        // Whatever part reached the file is no line.
        if (!platform::TruncateFile(FDescritor.get(), FTamanho)) {
            // Together with the descriptor closed below, this makes the next Abrir rebuild the
            // whole map from the file.
            FLido = false;  // read again, the torn line cut, at the next call
        }
        Fechar();
        throw Erro(FArquivo, "não pôde ser gravado", erro == 0 ? EIO : erro);
    }
    FTamanho += linha.size();
    FRegistros[registro.id] = registro;
    if (FTamanho > FLimite) {
        Compactar();
    }
}

void DiarioPagamentos::Compactar() {
    // The newest payments that fit in half the bound, and every one not yet settled.
    std::vector<const Registro*> mantidos;
    std::size_t total = 0;
    for (auto it = FRegistros.rbegin(); it != FRegistros.rend(); ++it) {
        const std::size_t tamanho = Linha(it->second).size();
        // A skipped record does not stop the scan, so an older, shorter line can still fit. Open
        // records add to the total and can crowd out settled ones. Example: with a bound of 1000
        // and 300-byte settled lines, only the newest is kept, since 600 > 500.
        if (EmAberto(it->second.estado) || total + tamanho <= FLimite / 2) {
            mantidos.push_back(&it->second);
            total += tamanho;
        }
    }
    std::string conteudo;
    conteudo.reserve(total);
    // Written oldest first, so ids ascend in the new file as they do in appends.
    for (auto it = mantidos.rbegin(); it != mantidos.rend(); ++it) {
        conteudo += Linha(**it);
    }
    if (!platform::AtomicReplaceFile(FArquivo, conteudo, 0600)) {
        // FTamanho is left over the bound, so the next Gravar's check calls Compactar again.
        return;  // the file stays as it is, and is tried again at the next change
    }
    std::map<Id, Registro> restantes;
    for (const Registro* r : mantidos) {
        restantes.emplace(r->id, *r);
    }
    FRegistros = std::move(restantes);
    FTamanho = conteudo.size();
    // The old descriptor refers to the replaced file. FLido stays true, so Abrir reopens the file
    // without reading it.
    Fechar();
    try {
        Abrir();
    } catch (const std::exception&) {
        // Opened again at the next change, which reports it.
    }
}

// Callers copy the result and change the copy, so the map itself changes only in Gravar once the
// write succeeds.
DiarioPagamentos::Registro& DiarioPagamentos::Existente(Id id) {
    Abrir();
    const auto it = FRegistros.find(id);
    if (it == FRegistros.end()) {
        throw std::runtime_error("Diário de pagamentos " + FArquivo + ": pagamento " +
                                 std::to_string(id) + " desconhecido");
    }
    return it->second;
}

DiarioPagamentos::Registro DiarioPagamentos::Novo(const std::string& numeroNf, Currency valor,
                                                  EstadoPagamento estado,
                                                  const std::string& mensagem) {
    Abrir();
    Registro r;
    // The id is taken even if the following Gravar fails, in which case that id is never used.
    r.id = FProximo++;
    r.estado = estado;
    r.valor = valor;
    r.inicio = Agora();
    r.chave = Chave(numeroNf);
    r.mensagem = Cortado(mensagem);
    return r;
}

DiarioPagamentos::Id DiarioPagamentos::Iniciar(const std::string& numeroNf, Currency valor) {
    const std::lock_guard<std::mutex> guarda(FGuarda);
    const Registro r = Novo(numeroNf, valor, EstadoPagamento::EmAndamento, kMensagemEmAndamento);
    Gravar(r);
    return r.id;
}

void DiarioPagamentos::Recusar(const std::string& numeroNf, Currency valor,
                               const std::string& mensagem) {
    const std::lock_guard<std::mutex> guarda(FGuarda);
    Registro r = Novo(numeroNf, valor, EstadoPagamento::Recusado, mensagem);
    // A refusal starts and ends at the same moment.
    r.fim = r.inicio;
    Gravar(r);
}

void DiarioPagamentos::Aprovar(Id id, const std::string& rede, const std::string& nsu,
                               const std::string& cAut) {
    const std::lock_guard<std::mutex> guarda(FGuarda);
    // The state stays as it was (running), and only network, NSU and code are added. After a
    // restart these let Recuperar match the interrupted payment by NSU.
    Registro r = Existente(id);
    r.rede = Cortado(rede);
    r.nsu = Cortado(nsu);
    r.cAut = Cortado(cAut);
    Gravar(r);
}

void DiarioPagamentos::Concluir(Id id, EstadoPagamento estado, const TRetornoTef& retorno) {
    const std::lock_guard<std::mutex> guarda(FGuarda);
    Registro r = Existente(id);
    r.estado = estado;
    r.status = retorno.Status;
    r.mensagem = Cortado(retorno.Mensagem);
    r.rede = Cortado(retorno.Rede);
    r.nsu = Cortado(retorno.NSU);
    r.cAut = Cortado(retorno.cAut);
    r.fim = Agora();
    Gravar(r);
}

void DiarioPagamentos::Recuperar(const std::vector<TransacaoRecuperada>& transacoes,
                                 bool nadaPendente) {
    const std::lock_guard<std::mutex> guarda(FGuarda);
    Abrir();
    // Takes the record by value and writes it through Gravar. The settled state is no longer open,
    // so a payment cannot be matched twice.
    const auto liquida = [this](Registro r, const TransacaoRecuperada* t) {
        r.fim = Agora();
        if (t != nullptr && t->Confirmada) {
            r.estado = EstadoPagamento::Aprovado;
            r.status = true;
            r.mensagem = kMensagemAprovado;
            r.rede = Cortado(t->Rede);
            r.nsu = Cortado(t->NSU);
            // Keeps the authorisation code already known when the recovery reports none.
            r.cAut = t->cAut.empty() ? r.cAut : Cortado(t->cAut);
        } else {
            r.estado = EstadoPagamento::NaoProcessado;
            r.status = false;
            r.mensagem = kMensagemNaoProcessado;
            r.rede.clear();
            r.nsu.clear();
            r.cAut.clear();
        }
        Gravar(r);
    };
    // Confirmations first: an undo of a transaction no payment knows says nothing of a payment
    // that never learnt its NSU, and one that got no confirmation is settled below anyway.
    for (const bool confirmadas : {true, false}) {
        for (const TransacaoRecuperada& t : transacoes) {
            if (t.Confirmada != confirmadas || t.NSU.empty()) {
                continue;
            }
            Registro* alvo = nullptr;
            // Newest first, ending at the first match. The target must be interrupted or pending
            // confirmation, with the same cut NSU and either no network or the same one.
            for (auto it = FRegistros.rbegin(); it != FRegistros.rend() && alvo == nullptr; ++it) {
                Registro& r = it->second;
                if (r.estado != EstadoPagamento::EmAndamento && EmAberto(r.estado) &&
                    r.nsu == Cortado(t.NSU) && (r.rede.empty() || r.rede == Cortado(t.Rede))) {
                    alvo = &r;
                }
            }
            if (alvo == nullptr && confirmadas) {
                // Ascending ids, so this is the oldest interrupted payment without an NSU.
                for (auto& [id, r] : FRegistros) {
                    if (r.estado == EstadoPagamento::Interrompido && r.nsu.empty()) {
                        alvo = &r;
                        break;
                    }
                }
            }
            if (alvo != nullptr) {
                liquida(*alvo, &t);
            }
        }
    }
    if (!nadaPendente) {
        return;
    }
    // Gravar may compact and replace the map, so the ids are collected before settling and each is
    // looked up again.
    std::vector<Id> interrompidos;
    for (const auto& [id, r] : FRegistros) {
        if (r.estado == EstadoPagamento::Interrompido) {
            interrompidos.push_back(id);
        }
    }
    for (const Id id : interrompidos) {
        const auto it = FRegistros.find(id);
        if (it != FRegistros.end()) {
            liquida(it->second, nullptr);
        }
    }
}

std::optional<TPagamentoTef> DiarioPagamentos::Consultar(const std::string& numeroNf) {
    const std::lock_guard<std::mutex> guarda(FGuarda);
    Abrir();
    const std::string chave = Chave(numeroNf);
    const Registro* achado = nullptr;
    // Newest id first. Example: id 3 refused and id 2 approved for the same key returns id 2; if
    // only refusals match, the newest refusal is returned.
    for (auto it = FRegistros.rbegin(); it != FRegistros.rend(); ++it) {
        if (it->second.chave != chave) {
            continue;
        }
        if (it->second.estado != EstadoPagamento::Recusado) {
            achado = &it->second;
            break;
        }
        if (achado == nullptr) {
            achado = &it->second;
        }
    }
    if (achado == nullptr) {
        return std::nullopt;
    }
    TPagamentoTef p;
    // Takes the caller's number rather than the stored key, which may be a digest.
    p.NumeroNf = numeroNf;
    p.Estado = NomeEstado(achado->estado);
    p.Status = achado->status;
    p.Mensagem = achado->mensagem;
    p.Rede = achado->rede;
    p.NSU = achado->nsu;
    p.cAut = achado->cAut;
    p.Valor = achado->valor;
    p.Inicio = achado->inicio;
    p.Fim = achado->fim;
    return p;
}

}  // namespace tef
