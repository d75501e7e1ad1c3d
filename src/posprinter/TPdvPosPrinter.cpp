/*
 * Drives a receipt printer through an interchangeable model object. Text and buffered lines are
 * joined, converted to the code page, given the model's line feed and passed through the tag
 * processor, whose callbacks come back into TraduzirTag and TraduzirTagBloco. The resulting bytes
 * are sent to the device, with the model's init command put in front whenever the printer is not
 * yet initialised. The owned or external model reached through FPosPrinter shares FEstado with
 * this class: tag translation updates fonts, alignment, page mode and barcode, QR and logo
 * settings, and Colunas reads them back. A model is chosen with SetModelo, and Ativar opens the
 * device and configures that model.
 */
#include "posprinter/TPdvPosPrinter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "core/AsciiText.h"
#include "platform/DateTimeFormat.h"
#include "posprinter/CodigoPagina.h"
#include "posprinter/CriarModelo.h"
#include "posprinter/ImagemBmp.h"
#include "posprinter/TabelaTags.h"

// OnChange fires after every add, so BufferMudou may print the whole buffer inside this call once
// the count passes FLinhasBuffer.
void TPdvPosBuffer::Add(std::string linha) {
    FLinhas.push_back(std::move(linha));
    if (OnChange) {
        OnChange();
    }
}

// Clearing an already empty buffer sends no change notice.
void TPdvPosBuffer::Clear() {
    if (FLinhas.empty()) {
        return;
    }
    FLinhas.clear();
    if (OnChange) {
        OnChange();
    }
}

// Hands the lines to the caller by swapping, leaving the buffer empty without calling OnChange, so
// taking the lines to print never re-enters BufferMudou.
std::vector<std::string> TPdvPosBuffer::Extrair() {
    std::vector<std::string> linhas;
    linhas.swap(FLinhas);
    return linhas;
}

// Notifies even when the new list is empty or equal to the old one.
void TPdvPosBuffer::Assign(std::vector<std::string> linhas) {
    FLinhas = std::move(linhas);
    if (OnChange) {
        OnChange();
    }
}

namespace {

using F = TPdvPosTipoFonte;

// A whole decimal number (blanks around it allowed); false when there is none.
bool Inteiro(std::string_view texto, int& valor) {
    // At most 10 characters after trimming, sign included, so stoll cannot overflow long long;
    // values outside the int32 range are then refused.
    texto = core::TrimControls(texto);
    if (texto.empty() || texto.size() > 10) {
        return false;
    }
    // The sign is optional, but a lone "+" or "-" fails the next check, as does any non-digit such
    // as in "12a".
    size_t i = texto[0] == '-' || texto[0] == '+' ? 1 : 0;
    if (i == texto.size() || texto.find_first_not_of("0123456789", i) != std::string_view::npos) {
        return false;
    }
    const long long v = std::stoll(std::string(texto));
    if (v < INT32_MIN || v > INT32_MAX) {
        return false;
    }
    valor = static_cast<int>(v);
    return true;
}

// "0" false, any other number true, or the words True and False in any case.
bool Verdade(std::string_view texto, bool& valor) {
    // Numbers are tried first, so " 2 " gives true; only then the words true and false.
    int n = 0;
    if (Inteiro(texto, n)) {
        valor = n != 0;
        return true;
    }
    const std::string palavra = core::LowerAscii(core::TrimControls(texto));
    if (palavra == "true" || palavra == "false") {
        valor = palavra == "true";
        return true;
    }
    return false;
}

// A text that is not a number leaves destino unchanged, so a block tag with bad content keeps the
// previous setting.
void SeInteiro(std::string_view texto, int& destino) {
    int v = 0;
    if (Inteiro(texto, v)) {
        destino = v;
    }
}

// Every attribute goes back to normal; font B survives only when asked and when it was already on.
void ZerarFonte(TPdvPosFonteStatus& fonte, bool manterFonteB) {
    const bool fonteB = fonte.Contem(F::ftFonteB);
    fonte = TPdvPosFonteStatus{F::ftNormal};
    if (manterFonteB && fonteB) {
        fonte.Incluir(F::ftFonteB);
    }
}

}  // namespace

// Indexed by the enum's value, so the order of these names must follow the order of
// TPdvPosPrinterModelo.
const char* TPdvPosPrinter::NomeModelo(TPdvPosPrinterModelo modelo) {
    static const char* const kNomes[] = {
        "ppTexto",       "ppEscPosEpson", "ppEscBematech", "ppEscDaruma",  "ppEscVox",
        "ppEscDiebold",  "ppEscEpsonP2",  "ppCustomPos",   "ppEscPosStar", "ppEscZJiang",
        "ppEscGPrinter", "ppEscDatecs",   "ppEscSunmi",    "ppExterno"};
    return kNomes[static_cast<int>(modelo)];
}

// Starts with a 300 ms device timeout and an owned plain-text model. Consultar is handed to the
// shared state so models can query the device, and the buffer and tag processor callbacks all
// capture this object.
TPdvPosPrinter::TPdvPosPrinter() {
    FDevice.SetTimeOutMilissegundos(300);
    FModeloProprio = posprinter::CriarModelo(TPdvPosPrinterModelo::ppTexto, &FEstado);
    FPosPrinter = FModeloProprio.get();
    FEstado.Consultar = [this](std::string_view consulta, int bytes) {
        return Consultar(consulta, bytes);
    };
    FBuffer.OnChange = [this] { BufferMudou(); };
    FTagProcessor.OnTraduzirTag = [this](const std::string& tag, std::string& traducao) {
        TraduzirTag(tag, traducao);
    };
    FTagProcessor.OnTraduzirTagBloco = [this](const std::string& tag, const std::string& conteudo,
                                              std::string& traducao) {
        TraduzirTagBloco(tag, conteudo, traducao);
    };
    FTagProcessor.OnAdicionarBlocoResposta = [this](const std::string& bloco) {
        FPosPrinter->AdicionarBlocoResposta(bloco);
    };
    RegistrarTags();
}

// OnChange is cleared first so closing cannot start a buffer flush; any exception from Desativar
// is swallowed because a destructor must not throw.
TPdvPosPrinter::~TPdvPosPrinter() {
    FBuffer.OnChange = nullptr;
    try {
        Desativar();
    } catch (...) {
    }
}

// Each row of the tag table becomes one tag of the processor, with its help text and type.
void TPdvPosPrinter::RegistrarTags() {
    for (const posprinter::LinhaTag& linha : posprinter::TabelaTags()) {
        FTagProcessor.AddTag(linha.Tag, std::string(linha.Ajuda), linha.Tipo);
    }
}

// Zero is allowed; the upper bound is kMaxColunas.
void TPdvPosPrinter::SetColunasFonteNormal(int colunas) {
    FColunasFonteNormal = std::clamp(colunas, 0, kMaxColunas);
}

// Stored in the shared state, kept within 0..255.
void TPdvPosPrinter::SetEspacoEntreLinhas(int espaco) {
    FEstado.EspacoEntreLinhas = std::clamp(espaco, 0, 255);
}

void TPdvPosPrinter::SetLinhasEntreCupons(int linhas) {
    FLinhasEntreCupons = std::clamp(linhas, 0, kMaxLinhasEntreCupons);
}

void TPdvPosPrinter::SetArqLOG(const std::string& arq) {
    FArqLOG = arq;
    FDevice.SetArqLOG(arq);
}

void TPdvPosPrinter::SetConfigQRCode(const TPdvPosConfigQRCode& cfg) {
    FEstado.ConfigQRCode = posprinter::Limitado(cfg);
}

// Truncated division: with 48 normal columns and a ratio of 0.75, condensed gives 64 columns; with
// a ratio of 2.0, expanded gives 24.
int TPdvPosPrinter::ColunasFonteCondensada() const {
    return static_cast<int>(FColunasFonteNormal / FPosPrinter->RazaoColunaFonte.Condensada);
}

int TPdvPosPrinter::ColunasFonteExpandida() const {
    return static_cast<int>(FColunasFonteNormal / FPosPrinter->RazaoColunaFonte.Expandida);
}

// Condensed wins when both condensed and expanded are on.
int TPdvPosPrinter::Colunas() const {
    if (FEstado.FonteStatus.Contem(F::ftCondensado)) {
        return ColunasFonteCondensada();
    }
    if (FEstado.FonteStatus.Contem(F::ftExpandido)) {
        return ColunasFonteExpandida();
    }
    return FColunasFonteNormal;
}

const std::vector<std::string>& TPdvPosPrinter::TagsNaoSuportadas() const {
    return FPosPrinter->TagsNaoSuportadas;
}

// An OnGravarLog handler that sets tratado keeps the line out of the file, and nothing is written
// when FArqLOG is empty.
void TPdvPosPrinter::GravarLog(const std::string& linha, bool comPrefixo) {
    bool tratado = false;
    if (OnGravarLog) {
        OnGravarLog(linha, tratado);
    }
    if (tratado || FArqLOG.empty()) {
        return;
    }
    std::string texto =
        comPrefixo ? "-- " + platform::FormatDateTime("dd/mm hh:nn:ss:zzz") + " - " + linha : linha;
    texto += "\n";
    core::AppendLogLine(FArqLOG, texto, posprinter::kRegrasLog);
}

// Choosing the current model does nothing; any other choice closes an active printer first.
void TPdvPosPrinter::SetModelo(TPdvPosPrinterModelo modelo) {
    if (modelo == FModelo) {
        return;
    }
    if (FAtivo) {
        Desativar();
    }
    if (Rastreando()) {
        GravarLog(std::string("SetModelo(") + NomeModelo(modelo) + ")");
    }
    // Without an assigned external model this raises after the printer has already been
    // deactivated, and FModelo and FPosPrinter keep their old values. Otherwise the external model
    // gets the shared state and the owned model is freed.
    if (modelo == TPdvPosPrinterModelo::ppExterno) {
        if (FModeloExterno == nullptr) {
            throw EPosPrinterException("Nenhum Modelo Externo atribuído");
        }
        FModeloExterno->SetEstado(&FEstado);
        FPosPrinter = FModeloExterno;
        FModeloProprio.reset();
    } else {
        FModeloProprio = posprinter::CriarModelo(modelo, &FEstado);
        FPosPrinter = FModeloProprio.get();
    }
    // Only reached when the switch succeeded.
    FModelo = modelo;
}

void TPdvPosPrinter::Ativar() {
    if (FAtivo) {
        return;
    }
    if (Rastreando()) {
        const std::string traco(80, '-');
        std::string bloco = traco + "\nATIVAR - " +
                            platform::FormatDateTime("dd/mm/yy hh:nn:ss:zzz") +
                            "\n - Modelo: " + FPosPrinter->ModeloStr() +
                            "\n - TimeOut: " + std::to_string(FDevice.TimeOutMilissegundos()) +
                            "\n - Porta: " + FDevice.Porta() +
                            "\n - Tipo: " + posprinter::NomeTipo(FDevice.DeviceType());
        if (FDevice.DeviceType() == TPdvDeviceType::dtSerial) {
            bloco += "\n - Params: " + FDevice.ParamsString();
        }
        GravarLog(bloco + "\n" + traco, false);
    }
    // A hook device always raises; the text after the first ':' of the port names the brand in the
    // message.
    if (FDevice.DeviceType() == TPdvDeviceType::dtHook) {
        // No vendor printer library exists on this platform.
        const size_t doisPontos = FDevice.Porta().find(':');
        if (doisPontos == std::string::npos) {
            throw EPosPrinterException("Nenhuma biblioteca de modo USB encontrada");
        }
        throw EPosPrinterException("Marca " + FDevice.Porta().substr(doisPontos + 1) +
                                   ", não tem suporte em modo USB");
    }
    // Tipo 2 or 3 means the port has no printer on it.
    int tipo = 0;
    int protocolo = 0;
    FDevice.DetectarTipoEProtocoloDispositivoUSB(tipo, protocolo);
    if (tipo == 2 || tipo == 3) {
        throw EPosPrinterException("Porta: " + FDevice.Porta() +
                                   " não está conectada a uma Impressora");
    }
    // A detected protocol from 1 up to just below ppExterno is taken as a model value; for
    // example, 1 selects ppEscPosEpson. SetModelo does not deactivate here, since FAtivo is still
    // false.
    if (protocolo > 0 && protocolo < static_cast<int>(TPdvPosPrinterModelo::ppExterno)) {
        SetModelo(static_cast<TPdvPosPrinterModelo>(protocolo));
    }
    // Configurar runs only after FAtivo is set. FInicializada is cleared so the next send puts the
    // init command in front.
    FDevice.Ativar();
    FAtivo = true;
    FPosPrinter->Configurar();
    FInicializada = false;
}

// Closing an inactive printer does nothing; the printer counts as uninitialised again afterwards.
void TPdvPosPrinter::Desativar() {
    if (!FAtivo) {
        return;
    }
    if (Rastreando()) {
        const std::string traco(80, '-');
        GravarLog(traco + "\nDESATIVAR - " + platform::FormatDateTime("dd/mm/yy hh:nn:ss:zzz") +
                      "\n" + traco,
                  false);
    }
    FDevice.Desativar();
    FAtivo = false;
    FInicializada = false;
}

// Opens the printer on demand only when FControlePorta is on; otherwise an inactive printer is an
// error.
void TPdvPosPrinter::VerificarAtivo() {
    if (FAtivo) {
        return;
    }
    if (!FControlePorta) {
        throw EPosPrinterException("Não está Ativo");
    }
    Ativar();
}

void TPdvPosPrinter::Imprimir(const std::string& texto, bool pulaLinha, bool decodificarTags,
                              bool codificarPagina, int copias) {
    // The buffer is emptied however this call ends.
    const std::vector<std::string> linhas = FBuffer.Extrair();
    // The printer is activated and checked only after the buffer is taken. The first problem
    // found, in the order lid, paper, offline, error, raises, and nothing is printed.
    VerificarAtivo();
    if (FVerificarImpressora) {
        {  // status
            const TPdvPosStatus st = LerStatusImpressora();
            const char* problema = st.TampaAberta ? "com Tampa Aberta"
                                   : st.SemPapel  ? "Sem Papel"
                                   : st.OffLine   ? "Desligada"
                                   : st.Erro      ? "em Erro"
                                                  : nullptr;
            if (problema != nullptr) {
                throw EPosPrinterException(std::string("Impressora ") + problema);
            }
        }
    }
    // Buffered lines are joined by the model's line feed, with none between the last line and
    // texto: lines "A" and "B" with texto "C" give "A", feed, "BC".
    const std::string& pulo = FPosPrinter->Cmd.PuloDeLinha;
    std::string dados;
    for (size_t i = 0; i < linhas.size(); ++i) {
        if (i > 0) {
            dados += pulo;
        }
        dados += linhas[i];
    }
    dados += texto;
    if (Rastreando()) {
        GravarLog("Imprimir, Copias:" + std::to_string(copias) +
                  ", DecodificarTags:" + (decodificarTags ? "SIM" : "NAO") + ", TraduzirTags:" +
                  (TraduzirTags() ? "SIM" : "NAO") + "\n" + posprinter::BytesLegiveis(dados));
    }
    // Either the chosen code page or plain ANSI; the translated tags are inserted later, so their
    // command bytes never pass through this conversion.
    dados = codificarPagina ? posprinter::ConverterPagina(dados, FEstado.PaginaDeCodigo)
                            : posprinter::TextoAnsi(dados);

    // Every line end becomes the model's line feed.
    const auto trocar = [&dados](std::string_view de, const std::string& para) {
        if (dados.find(de) == std::string::npos) {
            return;
        }
        std::string out;
        out.reserve(dados.size());
        size_t inicio = 0;
        for (size_t pos; (pos = dados.find(de, inicio)) != std::string::npos;
             inicio = pos + de.size()) {
            out.append(dados, inicio, pos - inicio);
            out += para;
        }
        out.append(dados, inicio, std::string::npos);
        dados.swap(out);
    };
    // CRLF pairs are replaced before single CR and LF so that, for a model whose feed is LF, each
    // pair becomes one feed and not two.
    if (pulo != "\r\n") {
        trocar("\r\n", pulo);
    }
    if (pulo != "\r") {
        trocar("\r", pulo);
    }
    if (pulo != "\n") {
        trocar("\n", pulo);
    }
    // The closing feed is added after the conversion, so it is already in the model's form.
    if (pulaLinha) {
        dados += pulo;
    }
    // The model may change the text just before and just after the tag processor runs.
    if (decodificarTags) {
        FPosPrinter->AntesDecodificar(dados);
        dados = FTagProcessor.DecodificarTagsFormatacao(dados);
        FPosPrinter->DepoisDecodificar(dados);
    }
    // Each copy is a separate send, so the init prefix and the closing of the port apply to each
    // copy; a count of zero or less sends nothing.
    for (int i = 0; i < copias; ++i) {
        EnviarStringDevice(dados);
    }
}

void TPdvPosPrinter::ImprimirLinha(const std::string& texto) {
    Imprimir(texto, true, true, true, 1);
}

// Lines still in the buffer are printed first, so the command lands after them.
void TPdvPosPrinter::ImprimirCmd(const std::string& bytes) {
    if (FBuffer.Count() > 0) {
        Imprimir();
    }
    VerificarAtivo();
    EnviarStringDevice(bytes);
}

// Pauses 500 ms after sending the cut command.
void TPdvPosPrinter::CortarPapel(bool parcial) {
    ImprimirCmd(parcial ? FPosPrinter->Cmd.CorteParcial : FPosPrinter->Cmd.CorteTotal);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

// Zero means the configured lines between receipts; other counts are clamped, so a negative count
// becomes 0.
void TPdvPosPrinter::PularLinhas(int numLinhas) {
    ImprimirCmd(FPosPrinter->ComandoPuloLinhas(
        numLinhas == 0 ? FLinhasEntreCupons : std::clamp(numLinhas, 0, kMaxLinhasEntreCupons)));
}

// Also pauses 500 ms after sending the drawer command.
void TPdvPosPrinter::AbrirGaveta(int numGaveta) {
    ImprimirCmd(FPosPrinter->ComandoGaveta(numGaveta));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

// Zera goes out without an init prefix, because EnviarStringDevice does not prefix the Zera
// command. The font is fully cleared, font B included, and Inicializar then sends the init
// command, which EnviarStringDevice finds in the bytes and so does not double.
void TPdvPosPrinter::Zerar() {
    ImprimirCmd(FPosPrinter->Cmd.Zera);
    FInicializada = false;
    ZerarFonte(FEstado.FonteStatus, false);
    Inicializar();
}

// Marks the printer initialised so later sends skip the prefix.
void TPdvPosPrinter::Inicializar() {
    ImprimirCmd(FPosPrinter->ComandoInicializa());
    FInicializada = true;
}

// Unlike Zerar, font B is kept and no init is sent now; the next send gets the init prefix.
void TPdvPosPrinter::Reset() {
    ImprimirCmd(FPosPrinter->Cmd.Zera);
    FInicializada = false;
    ZerarFonte(FEstado.FonteStatus, true);
}

void TPdvPosPrinter::RetornarTags(std::vector<std::string>& lista, bool incluiAjuda) const {
    FTagProcessor.RetornarTags(lista, incluiAjuda);
}

// The list is wrapped so that it resets and centres, prints tag names as text inside ignorar_tags,
// and ends with a full cut. Assign may already flush the buffer through BufferMudou, in which case
// Imprimir prints an empty text.
void TPdvPosPrinter::ImprimirTags() {
    std::vector<std::string> linhas;
    RetornarTags(linhas, true);
    linhas.insert(linhas.begin(), "</zera><c><ignorar_tags>");
    linhas.push_back("</ignorar_tags>");
    linhas.push_back("</corte_total>");
    FBuffer.Assign(std::move(linhas));
    Imprimir();
}

// Opens a closed port itself, whether or not the printer was activated.
void TPdvPosPrinter::EnviarStringDevice(std::string bytes) {
    if (bytes.empty()) {
        return;
    }
    if (!FDevice.Ativo()) {
        if (Rastreando()) {
            GravarLog("Ativando a porta: " + FDevice.Porta());
        }
        FDevice.Ativar();
    }
    // The printer counts as initialised when the model has no init command or the bytes already
    // contain it; otherwise the init is put in front, except for a lone Zera command.
    if (!FInicializada) {
        const std::string inicio = FPosPrinter->ComandoInicializa();
        FInicializada = inicio.empty() || bytes.find(inicio) != std::string::npos;
        if (!FInicializada && bytes != FPosPrinter->Cmd.Zera) {
            if (Rastreando()) {
                GravarLog("EnviarStringDevice - Inicializando: " +
                          posprinter::BytesLegiveis(inicio));
            }
            bytes.insert(0, inicio);
            FInicializada = true;
        }
    }
    // Runs when this method leaves, by return or exception. With FControlePorta it closes the port
    // after every send, and for non-serial devices it forces a new init prefix on the next send.
    struct FecharPorta {
        TPdvPosPrinter& p;
        ~FecharPorta() {
            if (!p.FControlePorta) {
                return;
            }
            if (p.Rastreando()) {
                p.GravarLog("Desativando a porta: " + p.FDevice.Porta());
            }
            p.FDevice.Desativar();
            if (p.FDevice.DeviceType() != TPdvDeviceType::dtSerial) {
                p.FInicializada = false;
            }
        }
    } fechar{*this};
    // A handler that sets tratado takes the bytes instead of the device.
    bool tratado = false;
    if (OnEnviarStringDevice) {
        OnEnviarStringDevice(bytes, tratado);
    }
    if (tratado) {
        if (Rastreando()) {
            GravarLog("OnEnviarStringDevice(" + posprinter::BytesLegiveis(bytes) + ")");
        }
        return;
    }
    if (Rastreando()) {
        GravarLog("EnviarStringDevice(" + posprinter::BytesLegiveis(bytes) + ")");
    }
    FDevice.EnviaString(bytes);
}

// Flushes only when a limit is set and the count is above it: with FLinhasBuffer at 10, the 11th
// line prints all 11. FImprimindoBuffer blocks a nested flush, and the guard clears it even when
// Imprimir throws.
void TPdvPosPrinter::BufferMudou() {
    if (FLinhasBuffer <= 0 || FBuffer.Count() <= static_cast<size_t>(FLinhasBuffer) ||
        FImprimindoBuffer) {
        return;
    }
    if (Rastreando()) {
        GravarLog("Esvaziando Buffer: " + std::to_string(FBuffer.Count()) + " linhas");
    }
    FImprimindoBuffer = true;
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{FImprimindoBuffer};
    Imprimir();
}

// File, parallel and raw-printer ports cannot be read, so the query raises. Otherwise pending
// input is cleared before the query is sent.
std::string TPdvPosPrinter::Consultar(std::string_view consulta, int bytes) {
    const TPdvDeviceType tipo = FDevice.DeviceType();
    if (tipo == TPdvDeviceType::dtFile || tipo == TPdvDeviceType::dtParallel ||
        tipo == TPdvDeviceType::dtRawPrinter) {
        throw EPosPrinterException(std::string("Leitura de Informações não disponível na porta: ") +
                                   posprinter::NomeTipo(tipo));
    }
    if (!FDevice.Ativo()) {
        FDevice.Ativar();
    }
    FDevice.Limpar();
    FDevice.EnviaString(consulta);
    // A positive count reads exactly that many bytes; otherwise the read is given a one-byte NUL
    // string as its third argument.
    return bytes >= 1 ? FDevice.LeString(0, bytes) : FDevice.LeString(0, 0, std::string(1, '\0'));
}

// The model fills every status field.
TPdvPosStatus TPdvPosPrinter::LerStatusImpressora() {
    TPdvPosStatus status;
    FPosPrinter->LerStatus(status);
    return status;
}

std::string TPdvPosPrinter::LerInfoImpressora() {
    return FPosPrinter->LerInfo();
}

// A tag the model does not support gives no bytes and leaves the state unchanged. The model's own
// translation wins; otherwise the table effect is used, and a tag missing from the table gives no
// bytes.
void TPdvPosPrinter::TraduzirTag(const std::string& tag, std::string& traducao) {
    TPdvPosPrinterClass& m = *FPosPrinter;
    if (!m.SuportaTag(tag)) {
        traducao.clear();
        return;
    }
    const posprinter::LinhaTag* linha = posprinter::AcharLinhaTag(tag);
    if (!m.TraduzirTag(tag, traducao)) {
        traducao = linha != nullptr ? Traducao(linha->Efeito) : std::string();
    }
    // The state follows the table effect even when the model translated the tag itself, so Colunas
    // and the alignment stay in step.
    if (linha != nullptr) {
        AtualizarEstado(linha->Efeito);
    }
    if (Rastreando()) {
        GravarLog("TraduzirTag(" + tag + ") -> " + posprinter::BytesLegiveis(traducao));
    }
}

// Builds the bytes of a plain tag from the model's fixed commands and command methods.
std::string TPdvPosPrinter::Traducao(const posprinter::EfeitoTag& efeito) {
    using A = posprinter::AcaoTag;
    TPdvPosPrinterClass& m = *FPosPrinter;
    const TPdvPosComandos& cmd = m.Cmd;
    // Always feeds the lines between receipts; the cut bytes follow only when FCortaPapel is on.
    const auto corte = [&](TPdvPosTipoCorte tipo) {
        std::string bytes = m.ComandoPuloLinhas(FLinhasEntreCupons);
        if (FCortaPapel) {
            bytes += tipo == TPdvPosTipoCorte::ctParcial ? cmd.CorteParcial : cmd.CorteTotal;
        }
        return bytes;
    };
    // A rule as wide as the current column count: 48 columns give 48 dashes, and a negative count
    // gives an empty rule.
    const auto linha = [&](char c) {
        return std::string(static_cast<size_t>(std::max(Colunas(), 0)), c);
    };
    switch (efeito.Acao) {
        case A::Fonte:
            return m.ComandoFonte(efeito.Atributo, efeito.Liga == posprinter::Ligar::Sim);
        case A::Atributo:
        // Both actions read a TPdvPosComandos member through the pointer stored in the effect.
        case A::Comando:
            return cmd.*efeito.Comando;
        case A::FonteNormal:
            return cmd.FonteNormal;
        case A::AlinharEsquerda:
            return cmd.AlinhadoEsquerda;
        case A::AlinharCentro:
            return cmd.AlinhadoCentro;
        case A::AlinharDireita:
            return cmd.AlinhadoDireita;
        case A::LinhaSimples:
            return linha('-');
        case A::LinhaDupla:
            return linha('=');
        case A::PularLinhas:
            return m.ComandoPuloLinhas(FLinhasEntreCupons);
        case A::Logo:
            return FEstado.ConfigLogo.IgnorarLogo ? std::string() : m.ComandoLogo();
        case A::Corte:
            return corte(FTipoCorte);
        case A::CorteParcial:
            return corte(TPdvPosTipoCorte::ctParcial);
        case A::CorteTotal:
            return corte(TPdvPosTipoCorte::ctTotal);
        case A::AbrirGaveta:
            return m.ComandoGaveta(1);
        case A::Zerar:
            return cmd.Zera + m.ComandoInicializa();
        case A::PularUmaLinha:
            return m.ComandoPuloLinhas(1);
        case A::RetornoDeCarro:
            return "\r";
        case A::Reset:
            return cmd.Zera;
        case A::LigarModoPagina:
            return cmd.LigaModoPagina;
        case A::DesligarModoPagina:
            // The page is printed before page mode is switched off.
            return cmd.ImprimePagina + cmd.DesligaModoPagina;
        case A::ConfigurarModoPagina:
            return m.ComandoConfiguraModoPagina();
        default:
            return {};
    }
}

// Mirrors in FEstado the effect of a plain tag so later column counts and alignment match the
// printer.
void TPdvPosPrinter::AtualizarEstado(const posprinter::EfeitoTag& efeito) {
    using A = posprinter::AcaoTag;
    switch (efeito.Acao) {
        case A::Fonte:
        case A::Atributo:
            FEstado.FonteStatus.Mudar(efeito.Atributo, efeito.Liga == posprinter::Ligar::Sim);
            break;
        case A::FonteNormal:
            ZerarFonte(FEstado.FonteStatus, false);
            break;
        case A::AlinharEsquerda:
            FEstado.Alinhamento = TPdvPosTipoAlinhamento::alEsquerda;
            break;
        case A::AlinharCentro:
            FEstado.Alinhamento = TPdvPosTipoAlinhamento::alCentro;
            break;
        case A::AlinharDireita:
            FEstado.Alinhamento = TPdvPosTipoAlinhamento::alDireita;
            break;
        case A::LigarModoPagina:
        case A::DesligarModoPagina:
            FModoPagina = efeito.Acao == A::LigarModoPagina;
            break;
        // Both keep font B; only Zerar counts as initialised, since its bytes end with the init
        // command.
        case A::Zerar:
        case A::Reset:
            ZerarFonte(FEstado.FonteStatus, true);
            FInicializada = efeito.Acao == A::Zerar;
            break;
        default:
            break;
    }
}

// A tag the model does not support passes its content through unchanged. The model's own
// translation wins, and a tag missing from the table gives no bytes.
void TPdvPosPrinter::TraduzirTagBloco(const std::string& tag, const std::string& conteudo,
                                      std::string& traducao) {
    TPdvPosPrinterClass& m = *FPosPrinter;
    traducao = conteudo;
    if (!m.SuportaTag(tag)) {
        return;
    }
    if (!m.TraduzirTagBloco(tag, conteudo, traducao)) {
        const posprinter::LinhaTag* linha = posprinter::AcharLinhaTag(tag);
        traducao = linha != nullptr ? TraducaoBloco(tag, linha->Efeito, conteudo) : std::string();
    }
    if (Rastreando()) {
        GravarLog("TraduzirTagBloco(" + tag + ", " + posprinter::BytesLegiveis(conteudo) + ") -> " +
                  posprinter::BytesLegiveis(traducao));
    }
}

// Builds the bytes of a block tag from its content, or stores the content as a setting and prints
// nothing.
std::string TPdvPosPrinter::TraducaoBloco(const std::string& tag,
                                          const posprinter::EfeitoTag& efeito,
                                          const std::string& conteudo) {
    using A = posprinter::AcaoTag;
    TPdvPosPrinterClass& m = *FPosPrinter;
    const auto colunas = static_cast<size_t>(std::max(Colunas(), 0));
    // Content as wide as the columns or wider is cut to the column count. For centring, the odd
    // extra space goes to the right: "abc" in 10 columns leaves 7, so 3 spaces come before and 4
    // after.
    const auto alinhar = [&](TPdvPosTipoAlinhamento como) {
        if (conteudo.size() >= colunas) {
            return conteudo.substr(0, colunas);
        }
        const size_t falta = colunas - conteudo.size();
        switch (como) {
            case TPdvPosTipoAlinhamento::alEsquerda:
                return conteudo + std::string(falta, ' ');
            case TPdvPosTipoAlinhamento::alDireita:
                return std::string(falta, ' ') + conteudo;
            case TPdvPosTipoAlinhamento::alCentro:
                break;
        }
        return std::string(falta / 2, ' ') + conteudo + std::string(falta - falta / 2, ' ');
    };
    TPdvPosConfigModoPagina& pagina = FEstado.ConfigModoPagina;
    TPdvPosConfigLogo& logo = FEstado.ConfigLogo;
    // Works on a copy with one field changed and stores it through SetConfigQRCode, so the same
    // limits apply as to a direct setting.
    const auto configurarQrCode = [&](int TPdvPosConfigQRCode::*campo) {
        TPdvPosConfigQRCode qr = FEstado.ConfigQRCode;
        SeInteiro(conteudo, qr.*campo);
        SetConfigQRCode(qr);
    };
    bool verdade = false;
    // Settings blocks print nothing: they fall through to the empty answer at the end.
    switch (efeito.Acao) {
        case A::TextoEsquerda:
            return alinhar(TPdvPosTipoAlinhamento::alEsquerda);
        case A::TextoCentro:
            return alinhar(TPdvPosTipoAlinhamento::alCentro);
        case A::TextoDireita:
            return alinhar(TPdvPosTipoAlinhamento::alDireita);
        case A::QrCode:
            return m.ComandoQrCode(conteudo);
        case A::CodBarras:
            // The content is first adjusted for the tag's barcode type, then handed to the model.
            return m.ComandoCodBarras(tag, TPdvPosPrinterClass::AjustarCodBarras(tag, conteudo));
        case A::AbrirGavetaNumero: {
            // Content that is not a number opens drawer 1.
            int gaveta = 1;
            SeInteiro(conteudo, gaveta);
            return m.ComandoGaveta(gaveta);
        }
        case A::Imagem: {
            const posprinter::Raster r = posprinter::RasterDoConteudo(conteudo);
            return m.ComandoImprimirImagemRasterStr(r.Dados, r.Largura, r.Altura);
        }
        // Content "10,20" positions at x 10 and y 20; "15" gives x 15 and y 0, and a part that is
        // not a number stays 0.
        case A::PosicionarModoPagina: {
            const size_t virgula = conteudo.find(',');
            int x = 0;
            int y = 0;
            SeInteiro(std::string_view(conteudo).substr(0, virgula), x);
            if (virgula != std::string::npos) {
                SeInteiro(std::string_view(conteudo).substr(virgula + 1), y);
            }
            return m.ComandoPosicionaModoPagina(x, y);
        }
        // Content that is neither a number nor true or false leaves the setting unchanged.
        case A::BarraMostrar:
            if (Verdade(conteudo, verdade)) {
                FEstado.ConfigBarras.MostrarCodigo = verdade;
            }
            break;
        case A::BarraLargura:
            SeInteiro(conteudo, FEstado.ConfigBarras.LarguraLinha);
            break;
        case A::BarraAltura:
            SeInteiro(conteudo, FEstado.ConfigBarras.Altura);
            break;
        case A::QrCodeTipo:
            configurarQrCode(&TPdvPosConfigQRCode::Tipo);
            break;
        case A::QrCodeLargura:
            configurarQrCode(&TPdvPosConfigQRCode::LarguraModulo);
            break;
        case A::QrCodeError:
            configurarQrCode(&TPdvPosConfigQRCode::ErrorLevel);
            break;
        case A::ModoPaginaDirecao: {
            int direcao = 0;
            SeInteiro(conteudo, direcao);
            // The direction is clamped to 0..3, and content that is not a number gives direction
            // 0.
            pagina.Direcao = static_cast<TPdvPosDirecao>(std::clamp(direcao, 0, 3));
            break;
        }
        case A::ModoPaginaEsquerda:
            SeInteiro(conteudo, pagina.Esquerda);
            break;
        case A::ModoPaginaTopo:
            SeInteiro(conteudo, pagina.Topo);
            break;
        case A::ModoPaginaLargura:
            SeInteiro(conteudo, pagina.Largura);
            break;
        case A::ModoPaginaAltura:
            SeInteiro(conteudo, pagina.Altura);
            break;
        case A::ModoPaginaEspaco:
            SeInteiro(conteudo, pagina.EspacoEntreLinhas);
            break;
        // A true value means print, so it is stored inverted as IgnorarLogo.
        case A::LogoImprimir:
            if (Verdade(conteudo, verdade)) {
                logo.IgnorarLogo = !verdade;
            }
            break;
        case A::LogoKeyCode1:
            SeInteiro(conteudo, logo.KeyCode1);
            break;
        case A::LogoKeyCode2:
            SeInteiro(conteudo, logo.KeyCode2);
            break;
        case A::LogoFatorX:
            SeInteiro(conteudo, logo.FatorX);
            break;
        case A::LogoFatorY:
            SeInteiro(conteudo, logo.FatorY);
            break;
        default:
            break;
    }
    return {};
}
