#include "posprinter/TPdvPosPrinter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/DateTimeFormat.h"
#include "posprinter/CodigoPagina.h"
#include "posprinter/CriarModelo.h"
#include "posprinter/ImagemBmp.h"

void TPdvPosBuffer::Add(std::string linha) {
    FLinhas.push_back(std::move(linha));
    if (OnChange) {
        OnChange();
    }
}

void TPdvPosBuffer::Clear() {
    if (FLinhas.empty()) {
        return;
    }
    FLinhas.clear();
    if (OnChange) {
        OnChange();
    }
}

std::vector<std::string> TPdvPosBuffer::Extrair() {
    std::vector<std::string> linhas;
    linhas.swap(FLinhas);
    return linhas;
}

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
    texto = posprinter::TrimBytes(texto);
    if (texto.empty() || texto.size() > 10) {
        return false;
    }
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
    int n = 0;
    if (Inteiro(texto, n)) {
        valor = n != 0;
        return true;
    }
    const std::string palavra = posprinter::LowerAscii(posprinter::TrimBytes(texto));
    if (palavra == "true" || palavra == "false") {
        valor = palavra == "true";
        return true;
    }
    return false;
}

void SeInteiro(std::string_view texto, int& destino) {
    int v = 0;
    if (Inteiro(texto, v)) {
        destino = v;
    }
}

void ZerarFonte(TPdvPosFonteStatus& fonte, bool manterFonteB) {
    const bool fonteB = fonte.Contem(F::ftFonteB);
    fonte = TPdvPosFonteStatus{F::ftNormal};
    if (manterFonteB && fonteB) {
        fonte.Incluir(F::ftFonteB);
    }
}

const std::vector<std::string> kTagsCodBarras = {
    "<ean8>",     "<ean13>",    "<std>",      "<inter>", "<code11>",  "<code39>",
    "<code93>",   "<code128>",  "<upca>",     "<upce>",  "<codabar>", "<msi>",
    "<code128a>", "<code128b>", "<code128c>", "<qrcode>"};

}  // namespace

const char* TPdvPosPrinter::NomeModelo(TPdvPosPrinterModelo modelo) {
    static const char* const kNomes[] = {
        "ppTexto",       "ppEscPosEpson", "ppEscBematech", "ppEscDaruma",  "ppEscVox",
        "ppEscDiebold",  "ppEscEpsonP2",  "ppCustomPos",   "ppEscPosStar", "ppEscZJiang",
        "ppEscGPrinter", "ppEscDatecs",   "ppEscSunmi",    "ppExterno"};
    return kNomes[static_cast<int>(modelo)];
}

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

TPdvPosPrinter::~TPdvPosPrinter() {
    FBuffer.OnChange = nullptr;
    try {
        Desativar();
    } catch (...) {
    }
}

void TPdvPosPrinter::RegistrarTags() {
    auto& p = FTagProcessor;
    p.AddTags({"<e>",
               "</e>",
               "<a>",
               "</a>",
               "<n>",
               "</n>",
               "<s>",
               "</s>",
               "<c>",
               "</c>",
               "<i>",
               "</i>",
               "</fn>",
               "</fa>",
               "</fb>",
               "<in>",
               "</in>",
               "</ae>",
               "</ce>",
               "</ad>",
               "</linha_simples>",
               "</linha_dupla>",
               "</pular_linhas>",
               "</logo>",
               "</corte>",
               "</corte_parcial>",
               "</corte_total>",
               "</abre_gaveta>",
               "</beep>",
               "</zera>",
               "</lf>",
               "</cr>",
               "</reset>"},
              {"Liga Expandido",
               "Desliga Expandido",
               "Liga Altura Dupla",
               "Desliga Altura Dupla",
               "Liga Negrito",
               "Desliga Negrito",
               "Liga Sublinhado",
               "Desliga Sublinhado",
               "Liga Condensado",
               "Desliga Condensado",
               "Liga Italico",
               "Desliga Italico",
               "Fonte Normal",
               "Liga Fonte Tipo A (normal)",
               "Liga Fonte Tipo B (condensada)",
               "Liga Fonte Invertida (Fundo Preto)",
               "Desliga Fonte Invertida",
               "Liga Alinhamento a Esquerda",
               "Liga Alinhamento ao Centro",
               "Liga Alinhamento a Direita",
               "Imprime Linha Simples",
               "Imprime Linha Dupla",
               "Pula N Linhas de acordo com propriedade do componente",
               "Imprime Logotipo já gravado na Impressora (use utilitário do "
               "fabricante)",
               "Efetua Corte, conforme configuração de \"TipoCorte\"",
               "Efetua Corte Parcial no Papel (não disponivel em alguns modelos)",
               "Efetua Corte Total no papel",
               "Aciona a abertura da Gaveta de Dinheiro",
               "Emite um Beep na Impressora (não disponivel em alguns modelos)",
               "Reseta as configurações de Fonte Alinhamento.<LF>Ajusta Página "
               "de Código e "
               "Espaço entre Linhas",
               "Pula para a própxima linha",
               "Retorna para o Inicio da Linha",
               "Reseta as configurações de Fonte Alinhamento"},
              false);
    p.AddTags({"<ad>", "<ae>", "<ce>"},
              {"Texto Alinhado a Direita", "Texto Alinhado a Esquerda", "Texto Centralizado"},
              true);
    p.AddTags(
        kTagsCodBarras,
        {"Cod.Barras EAN8 - 7 numeros e 1 dig.verificador",
         "Cod.Barras EAN13 - 12 numeros e 1 dig.verificador",
         "Cod.Barras \"Standard 2 of 5\" - apenas números, tamanho livre",
         "Cod.Barras \"Interleaved 2 of 5\" - apenas números, tamanho PAR",
         "Cod.Barras Code11 - apenas números, tamanho livre",
         "Cod.Barras Code39 - Aceita: 0..9,A..Z, ,$,%,*,+,-,.,/, tamanho livre",
         "Cod.Barras Code93 - Aceita: 0..9,A..Z,-,., ,$,/,+,%, tamanho livre",
         "Cod.Barras Code128 - Todos os caracteres ASCII, tamanho livre",
         "Cod.Barras UPCA - 11 numeros e 1 dig.verificador",
         "Cod.Barras UPCE - 11 numeros e 1 dig.verificador",
         "Cod.Barras CodaBar - Aceita: 0..9,A..D,a..d,$,+,-,.,/,:, tamanho livre",
         "Cod.Barra MSI - Apenas números, 1 dígito verificador", "Cod.Barras Code128 - Subtipo A",
         "Cod.Barras Code128 - Subtipo B (padrão) = <code128>",
         "Cod.Barras Code128 - Subtipo C (informar valores em BCD)", "Cod.Barras QrCode"},
        true);
    p.AddTags({"<abre_gaveta>", "<barra_mostrar>", "<barra_largura>", "<barra_altura>", "<qrcode>",
               "<qrcode_tipo>", "<qrcode_largura>", "<qrcode_error>", "<bmp>"},
              {"Abertura de Gaveta Específica (1 ou 2)",
               "Configura se deve exibir conteudo abaixo do Cod.Barras: 0-NAO; 1-SIM",
               "Configura a Largura das Barras do Cod.Barras: 0 a 5. (0=default)",
               "Configura a Altura do Cod.Barras: 0 a 255. (0=default)",
               "Imprime QRCode de acordo com \"ConfigQRCode\"", "Configura o Tipo de QRCode: 1,2",
               "Configura a Largura do QRCode: 1 a 16", "Configura o Error Level do QRCode: 0 a 3",
               "Imprime Imagem BMP monocromática. Conteúdo pode ser: Path da Imagem, "
               "Stream em "
               "Base64 ou AscII Art (0 e 1)"},
              true);
    p.AddTags({"<mp>", "</mp>", "</mp_imprimir>"},
              {"Liga Modo de Impressão em Página (em memória)",
               "Desliga Modo de Impressão Página (em memória)",
               "Comanda a Impressão da Página na memória"},
              false);
    p.AddTags({"<mp_direcao>", "<mp_esquerda>", "<mp_topo>", "<mp_largura>", "<mp_altura>",
               "<mp_espaco>"},
              {"Direção Texto no Modo Página: 0-Esquerda/Direta, 1-Topo/Baixo, "
               "2-Direita/Esquerda, 3-Baixo/Topo",
               "Posição Inicial Horizontal Modo Página (Esquerda)",
               "Posição Inicial Vertical Modo Página (Topo)", "Largura da Região no Modo Página",
               "Altura da Região no Modo Página", "Espaço entre Linhas na Região no Modo Página"},
              true);
    p.AddTags({"</mp_configurar>"},
              {"Envia a configuração de Coordenadas da Região e direção do Modo "
               "Página"},
              false);
    p.AddTags({"<mp_pos>", "<logo_imprimir>", "<logo_kc1>", "<logo_kc2>", "<logo_fatorx>",
               "<logo_fatory>", "<ignorar_tags>"},
              {"Define Posição X,Y no Modo Página",
               "Configura a Impressão ou não do Logo Tipo: 0-NÃO, 1-SIM (default = 1)",
               "Configura a posição KC1 do Logo a ser impresso. Ex: 0=48",
               "Configura a posição KC2 do Logo a ser impresso. Ex: 1=49",
               "Configura o aumento Horizonal do Logo, de 1 a 4",
               "Configura o aumento Vertical do Logo, de 1 a 4",
               "Ignora todas as Tags contidas no Bloco"},
              true);
}

void TPdvPosPrinter::SetColunasFonteNormal(int colunas) {
    FColunasFonteNormal = std::clamp(colunas, 0, kMaxColunas);
}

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

int TPdvPosPrinter::ColunasFonteCondensada() const {
    return static_cast<int>(FColunasFonteNormal / FPosPrinter->RazaoColunaFonte.Condensada);
}

int TPdvPosPrinter::ColunasFonteExpandida() const {
    return static_cast<int>(FColunasFonteNormal / FPosPrinter->RazaoColunaFonte.Expandida);
}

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
    if (FILE* f = std::fopen(FArqLOG.c_str(), "ab")) {
        std::fwrite(texto.data(), 1, texto.size(), f);
        std::fclose(f);
    }
}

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
    if (FDevice.DeviceType() == TPdvDeviceType::dtHook) {
        // No vendor printer library exists on this platform.
        const size_t doisPontos = FDevice.Porta().find(':');
        if (doisPontos == std::string::npos) {
            throw EPosPrinterException("Nenhuma biblioteca de modo USB encontrada");
        }
        throw EPosPrinterException("Marca " + FDevice.Porta().substr(doisPontos + 1) +
                                   ", não tem suporte em modo USB");
    }
    int tipo = 0;
    int protocolo = 0;
    FDevice.DetectarTipoEProtocoloDispositivoUSB(tipo, protocolo);
    if (tipo == 2 || tipo == 3) {
        throw EPosPrinterException("Porta: " + FDevice.Porta() +
                                   " não está conectada a uma Impressora");
    }
    if (protocolo > 0 && protocolo < static_cast<int>(TPdvPosPrinterModelo::ppExterno)) {
        SetModelo(static_cast<TPdvPosPrinterModelo>(protocolo));
    }
    FDevice.Ativar();
    FAtivo = true;
    FPosPrinter->Configurar();
    FInicializada = false;
}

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
    if (pulo != "\r\n") {
        trocar("\r\n", pulo);
    }
    if (pulo != "\r") {
        trocar("\r", pulo);
    }
    if (pulo != "\n") {
        trocar("\n", pulo);
    }
    if (pulaLinha) {
        dados += pulo;
    }
    if (decodificarTags) {
        FPosPrinter->AntesDecodificar(dados);
        dados = FTagProcessor.DecodificarTagsFormatacao(dados);
        FPosPrinter->DepoisDecodificar(dados);
    }
    for (int i = 0; i < copias; ++i) {
        EnviarStringDevice(dados);
    }
}

void TPdvPosPrinter::ImprimirLinha(const std::string& texto) {
    Imprimir(texto, true, true, true, 1);
}

void TPdvPosPrinter::ImprimirCmd(const std::string& bytes) {
    if (FBuffer.Count() > 0) {
        Imprimir();
    }
    VerificarAtivo();
    EnviarStringDevice(bytes);
}

void TPdvPosPrinter::CortarPapel(bool parcial) {
    ImprimirCmd(parcial ? FPosPrinter->Cmd.CorteParcial : FPosPrinter->Cmd.CorteTotal);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

void TPdvPosPrinter::PularLinhas(int numLinhas) {
    ImprimirCmd(FPosPrinter->ComandoPuloLinhas(
        numLinhas == 0 ? FLinhasEntreCupons : std::clamp(numLinhas, 0, kMaxLinhasEntreCupons)));
}

void TPdvPosPrinter::AbrirGaveta(int numGaveta) {
    ImprimirCmd(FPosPrinter->ComandoGaveta(numGaveta));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

void TPdvPosPrinter::Zerar() {
    ImprimirCmd(FPosPrinter->Cmd.Zera);
    FInicializada = false;
    ZerarFonte(FEstado.FonteStatus, false);
    Inicializar();
}

void TPdvPosPrinter::Inicializar() {
    ImprimirCmd(FPosPrinter->ComandoInicializa());
    FInicializada = true;
}

void TPdvPosPrinter::Reset() {
    ImprimirCmd(FPosPrinter->Cmd.Zera);
    FInicializada = false;
    ZerarFonte(FEstado.FonteStatus, true);
}

void TPdvPosPrinter::RetornarTags(std::vector<std::string>& lista, bool incluiAjuda) const {
    FTagProcessor.RetornarTags(lista, incluiAjuda);
}

void TPdvPosPrinter::ImprimirTags() {
    std::vector<std::string> linhas;
    RetornarTags(linhas, true);
    linhas.insert(linhas.begin(), "</zera><c><ignorar_tags>");
    linhas.push_back("</ignorar_tags>");
    linhas.push_back("</corte_total>");
    FBuffer.Assign(std::move(linhas));
    Imprimir();
}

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
    return bytes >= 1 ? FDevice.LeString(0, bytes) : FDevice.LeString(0, 0, std::string(1, '\0'));
}

TPdvPosStatus TPdvPosPrinter::LerStatusImpressora() {
    TPdvPosStatus status;
    FPosPrinter->LerStatus(status);
    return status;
}

std::string TPdvPosPrinter::LerInfoImpressora() {
    return FPosPrinter->LerInfo();
}

void TPdvPosPrinter::TraduzirTag(const std::string& tag, std::string& traducao) {
    TPdvPosPrinterClass& m = *FPosPrinter;
    if (!m.SuportaTag(tag)) {
        traducao.clear();
        return;
    }
    if (!m.TraduzirTag(tag, traducao)) {
        const TPdvPosComandos& cmd = m.Cmd;
        const auto fonte = [&](F f, bool ligar) { traducao = m.ComandoFonte(f, ligar); };
        const auto corte = [&](bool parcial) {
            traducao = m.ComandoPuloLinhas(FLinhasEntreCupons);
            if (FCortaPapel) {
                traducao += parcial ? cmd.CorteParcial : cmd.CorteTotal;
            }
        };
        if (tag == "<e>" || tag == "</e>") {
            fonte(F::ftExpandido, tag == "<e>");
        } else if (tag == "<a>" || tag == "</a>") {
            fonte(F::ftAlturaDupla, tag == "<a>");
        } else if (tag == "<n>" || tag == "</n>") {
            fonte(F::ftNegrito, tag == "<n>");
        } else if (tag == "<s>" || tag == "</s>") {
            fonte(F::ftSublinhado, tag == "<s>");
        } else if (tag == "<c>" || tag == "</c>") {
            fonte(F::ftCondensado, tag == "<c>");
        } else if (tag == "<i>") {
            traducao = cmd.LigaItalico;
        } else if (tag == "</i>") {
            traducao = cmd.DesligaItalico;
        } else if (tag == "</fn>") {
            traducao = cmd.FonteNormal;
        } else if (tag == "</fa>") {
            traducao = cmd.FonteA;
        } else if (tag == "</fb>") {
            traducao = cmd.FonteB;
        } else if (tag == "<in>") {
            traducao = cmd.LigaInvertido;
        } else if (tag == "</in>") {
            traducao = cmd.DesligaInvertido;
        } else if (tag == "</ae>") {
            traducao = cmd.AlinhadoEsquerda;
        } else if (tag == "</ce>") {
            traducao = cmd.AlinhadoCentro;
        } else if (tag == "</ad>") {
            traducao = cmd.AlinhadoDireita;
        } else if (tag == "</linha_simples>") {
            traducao.assign(static_cast<size_t>(std::max(Colunas(), 0)), '-');
        } else if (tag == "</linha_dupla>") {
            traducao.assign(static_cast<size_t>(std::max(Colunas(), 0)), '=');
        } else if (tag == "</pular_linhas>") {
            traducao = m.ComandoPuloLinhas(FLinhasEntreCupons);
        } else if (tag == "</logo>") {
            traducao = FEstado.ConfigLogo.IgnorarLogo ? std::string() : m.ComandoLogo();
        } else if (tag == "</corte>") {
            corte(FTipoCorte == TPdvPosTipoCorte::ctParcial);
        } else if (tag == "</corte_parcial>") {
            corte(true);
        } else if (tag == "</corte_total>") {
            corte(false);
        } else if (tag == "</abre_gaveta>") {
            traducao = m.ComandoGaveta(1);
        } else if (tag == "</beep>") {
            traducao = cmd.Beep;
        } else if (tag == "</zera>") {
            traducao = cmd.Zera + m.ComandoInicializa();
        } else if (tag == "</lf>") {
            traducao = m.ComandoPuloLinhas(1);
        } else if (tag == "</cr>") {
            traducao = "\r";
        } else if (tag == "</reset>") {
            traducao = cmd.Zera;
        } else if (tag == "<mp>") {
            traducao = cmd.LigaModoPagina;
        } else if (tag == "</mp>") {
            traducao = cmd.ImprimePagina + cmd.DesligaModoPagina;
        } else if (tag == "</mp_imprimir>") {
            traducao = cmd.ImprimePagina;
        } else if (tag == "</mp_configurar>") {
            traducao = m.ComandoConfiguraModoPagina();
        } else {
            traducao.clear();
        }
    }
    AtualizarEstado(tag);
    if (Rastreando()) {
        GravarLog("TraduzirTag(" + tag + ") -> " + posprinter::BytesLegiveis(traducao));
    }
}

void TPdvPosPrinter::AtualizarEstado(const std::string& tag) {
    TPdvPosFonteStatus& fonte = FEstado.FonteStatus;
    static const struct {
        const char* liga;
        const char* desliga;
        F atributo;
    } kAtributos[] = {{"<e>", "</e>", F::ftExpandido},   {"<a>", "</a>", F::ftAlturaDupla},
                      {"<n>", "</n>", F::ftNegrito},     {"<s>", "</s>", F::ftSublinhado},
                      {"<c>", "</c>", F::ftCondensado},  {"<i>", "</i>", F::ftItalico},
                      {"<in>", "</in>", F::ftInvertido}, {"</fb>", "</fa>", F::ftFonteB}};
    for (const auto& a : kAtributos) {
        if (tag == a.liga || tag == a.desliga) {
            fonte.Mudar(a.atributo, tag == a.liga);
            return;
        }
    }
    if (tag == "</ae>") {
        FEstado.Alinhamento = TPdvPosTipoAlinhamento::alEsquerda;
    } else if (tag == "</ce>") {
        FEstado.Alinhamento = TPdvPosTipoAlinhamento::alCentro;
    } else if (tag == "</ad>") {
        FEstado.Alinhamento = TPdvPosTipoAlinhamento::alDireita;
    } else if (tag == "<mp>" || tag == "</mp>") {
        FModoPagina = tag == "<mp>";
    } else if (tag == "</fn>") {
        ZerarFonte(fonte, false);
    } else if (tag == "</zera>" || tag == "</reset>") {
        ZerarFonte(fonte, true);
        FInicializada = tag == "</zera>";
    }
}

void TPdvPosPrinter::TraduzirTagBloco(const std::string& tag, const std::string& conteudo,
                                      std::string& traducao) {
    TPdvPosPrinterClass& m = *FPosPrinter;
    traducao = conteudo;
    if (!m.SuportaTag(tag)) {
        return;
    }
    if (!m.TraduzirTagBloco(tag, conteudo, traducao)) {
        const auto colunas = static_cast<size_t>(std::max(Colunas(), 0));
        const auto alinhar = [&](char como) {
            if (conteudo.size() >= colunas) {
                traducao = conteudo.substr(0, colunas);
            } else if (como == 'e') {
                traducao = conteudo + std::string(colunas - conteudo.size(), ' ');
            } else if (como == 'd') {
                traducao = std::string(colunas - conteudo.size(), ' ') + conteudo;
            } else {
                traducao = std::string((colunas - conteudo.size()) / 2, ' ') + conteudo;
                traducao.append(colunas - traducao.size(), ' ');
            }
        };
        TPdvPosConfigModoPagina& pagina = FEstado.ConfigModoPagina;
        TPdvPosConfigLogo& logo = FEstado.ConfigLogo;
        bool verdade = false;
        if (tag == "<ae>" || tag == "<ad>" || tag == "<ce>") {
            alinhar(tag == "<ce>" ? 'c' : tag[2]);
        } else if (tag == "<qrcode>") {
            traducao = m.ComandoQrCode(conteudo);
        } else if (std::find(kTagsCodBarras.begin(), kTagsCodBarras.end(), tag) !=
                   kTagsCodBarras.end()) {
            traducao =
                m.ComandoCodBarras(tag, TPdvPosPrinterClass::AjustarCodBarras(tag, conteudo));
        } else if (tag == "<abre_gaveta>") {
            int gaveta = 1;
            SeInteiro(conteudo, gaveta);
            traducao = m.ComandoGaveta(gaveta);
        } else if (tag == "<bmp>") {
            const posprinter::Raster r = posprinter::RasterDoConteudo(conteudo);
            traducao = m.ComandoImprimirImagemRasterStr(r.Dados, r.Largura, r.Altura);
        } else if (tag == "<mp_pos>") {
            const size_t virgula = conteudo.find(',');
            int x = 0;
            int y = 0;
            SeInteiro(std::string_view(conteudo).substr(0, virgula), x);
            if (virgula != std::string::npos) {
                SeInteiro(std::string_view(conteudo).substr(virgula + 1), y);
            }
            traducao = m.ComandoPosicionaModoPagina(x, y);
        } else {
            // Settings blocks print nothing.
            traducao.clear();
            if (tag == "<barra_mostrar>") {
                if (Verdade(conteudo, verdade)) {
                    FEstado.ConfigBarras.MostrarCodigo = verdade;
                }
            } else if (tag == "<barra_largura>") {
                SeInteiro(conteudo, FEstado.ConfigBarras.LarguraLinha);
            } else if (tag == "<barra_altura>") {
                SeInteiro(conteudo, FEstado.ConfigBarras.Altura);
            } else if (tag == "<qrcode_tipo>" || tag == "<qrcode_largura>" ||
                       tag == "<qrcode_error>") {
                TPdvPosConfigQRCode qr = FEstado.ConfigQRCode;
                SeInteiro(conteudo, tag == "<qrcode_tipo>"      ? qr.Tipo
                                    : tag == "<qrcode_largura>" ? qr.LarguraModulo
                                                                : qr.ErrorLevel);
                SetConfigQRCode(qr);
            } else if (tag == "<mp_direcao>") {
                int direcao = 0;
                SeInteiro(conteudo, direcao);
                pagina.Direcao = static_cast<TPdvPosDirecao>(std::clamp(direcao, 0, 3));
            } else if (tag == "<mp_esquerda>") {
                SeInteiro(conteudo, pagina.Esquerda);
            } else if (tag == "<mp_topo>") {
                SeInteiro(conteudo, pagina.Topo);
            } else if (tag == "<mp_largura>") {
                SeInteiro(conteudo, pagina.Largura);
            } else if (tag == "<mp_altura>") {
                SeInteiro(conteudo, pagina.Altura);
            } else if (tag == "<mp_espaco>") {
                SeInteiro(conteudo, pagina.EspacoEntreLinhas);
            } else if (tag == "<logo_imprimir>") {
                if (Verdade(conteudo, verdade)) {
                    logo.IgnorarLogo = !verdade;
                }
            } else if (tag == "<logo_kc1>") {
                SeInteiro(conteudo, logo.KeyCode1);
            } else if (tag == "<logo_kc2>") {
                SeInteiro(conteudo, logo.KeyCode2);
            } else if (tag == "<logo_fatorx>") {
                SeInteiro(conteudo, logo.FatorX);
            } else if (tag == "<logo_fatory>") {
                SeInteiro(conteudo, logo.FatorY);
            }
        }
    }
    if (Rastreando()) {
        GravarLog("TraduzirTagBloco(" + tag + ", " + posprinter::BytesLegiveis(conteudo) + ") -> " +
                  posprinter::BytesLegiveis(traducao));
    }
}
