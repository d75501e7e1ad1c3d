#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "posprinter/EPosPrinterException.h"
#include "posprinter/PosPrinterTypes.h"
#include "posprinter/TPdvDevice.h"
#include "posprinter/TPdvPosPrinterClass.h"
#include "posprinter/TPdvTagProcessor.h"

namespace posprinter {
struct EfeitoTag;
}

// The lines waiting to be printed; every change is reported to the printer,
// which prints them on its own once there are more than `LinhasBuffer`.
class TPdvPosBuffer {
  public:
    void Add(std::string linha);
    void Clear();
    void Assign(std::vector<std::string> linhas);
    // Takes the lines out, leaving the buffer empty (no change is reported).
    std::vector<std::string> Extrair();
    size_t Count() const { return FLinhas.size(); }
    const std::vector<std::string>& Linhas() const { return FLinhas; }
    const std::string& operator[](size_t i) const { return FLinhas[i]; }

    std::function<void()> OnChange;

  private:
    std::vector<std::string> FLinhas;
};

// The receipt printer component: turns receipt text written in the tag language
// into the printer's byte stream and sends it through its device port. Text
// given to it is UTF-8. One thread at a time.
class TPdvPosPrinter {
  public:
    // Limits that keep a bad setting from sizing anything absurd.
    static constexpr int kMaxColunas = 255;
    static constexpr int kMaxLinhasEntreCupons = 100;

    TPdvPosPrinter();
    ~TPdvPosPrinter();
    TPdvPosPrinter(const TPdvPosPrinter&) = delete;
    TPdvPosPrinter& operator=(const TPdvPosPrinter&) = delete;

    TPdvPosPrinterModelo Modelo() const { return FModelo; }
    void SetModelo(TPdvPosPrinterModelo modelo);
    // The application's own model for ppExterno (not owned).
    void SetModeloExterno(TPdvPosPrinterClass* modelo) { FModeloExterno = modelo; }
    const std::string& Porta() const { return FDevice.Porta(); }
    void SetPorta(const std::string& porta) { FDevice.SetPorta(porta); }
    TPdvDevice& Device() { return FDevice; }
    TPdvPosPaginaCodigo PaginaDeCodigo() const { return FEstado.PaginaDeCodigo; }
    void SetPaginaDeCodigo(TPdvPosPaginaCodigo pagina) { FEstado.PaginaDeCodigo = pagina; }
    int ColunasFonteNormal() const { return FColunasFonteNormal; }
    void SetColunasFonteNormal(int colunas);  // clamped to 0..kMaxColunas
    int EspacoEntreLinhas() const { return FEstado.EspacoEntreLinhas; }
    void SetEspacoEntreLinhas(int espaco);  // clamped to 0..255
    int LinhasEntreCupons() const { return FLinhasEntreCupons; }
    void SetLinhasEntreCupons(int linhas);  // clamped to 0..kMaxLinhasEntreCupons
    bool CortaPapel() const { return FCortaPapel; }
    void SetCortaPapel(bool value) { FCortaPapel = value; }
    TPdvPosTipoCorte TipoCorte() const { return FTipoCorte; }
    void SetTipoCorte(TPdvPosTipoCorte value) { FTipoCorte = value; }
    bool TraduzirTags() const { return FTagProcessor.TraduzirTags(); }
    void SetTraduzirTags(bool value) { FTagProcessor.SetTraduzirTags(value); }
    bool IgnorarTags() const { return FTagProcessor.IgnorarTags(); }
    void SetIgnorarTags(bool value) { FTagProcessor.SetIgnorarTags(value); }
    int LinhasBuffer() const { return FLinhasBuffer; }
    void SetLinhasBuffer(int value) { FLinhasBuffer = value < 0 ? 0 : value; }
    bool ControlePorta() const { return FControlePorta; }
    void SetControlePorta(bool value) { FControlePorta = value; }
    bool VerificarImpressora() const { return FVerificarImpressora; }
    void SetVerificarImpressora(bool value) { FVerificarImpressora = value; }
    // The trace file; the device port writes its own lines to the same file.
    const std::string& ArqLOG() const { return FArqLOG; }
    void SetArqLOG(const std::string& arq);

    TPdvPosConfigBarras& ConfigBarras() { return FEstado.ConfigBarras; }
    const TPdvPosConfigQRCode& ConfigQRCode() const { return FEstado.ConfigQRCode; }
    void SetConfigQRCode(const TPdvPosConfigQRCode& cfg);  // clamps every field
    TPdvPosConfigLogo& ConfigLogo() { return FEstado.ConfigLogo; }
    TPdvPosConfigGaveta& ConfigGaveta() { return FEstado.ConfigGaveta; }
    TPdvPosConfigModoPagina& ConfigModoPagina() { return FEstado.ConfigModoPagina; }

    // Receives every trace line; setting `tratado` keeps it out of the trace
    // file.
    std::function<void(const std::string& linha, bool& tratado)> OnGravarLog;
    // May take the bytes bound for the printer instead of the device port.
    std::function<void(const std::string& bytes, bool& tratado)> OnEnviarStringDevice;

    bool Ativo() const { return FAtivo; }
    void SetAtivo(bool ativo) { ativo ? Ativar() : Desativar(); }
    TPdvPosBuffer& Buffer() { return FBuffer; }
    int Colunas() const;
    int ColunasFonteExpandida() const;
    int ColunasFonteCondensada() const;
    const TPdvPosFonteStatus& FonteStatus() const { return FEstado.FonteStatus; }
    TPdvPosTipoAlinhamento Alinhamento() const { return FEstado.Alinhamento; }
    bool Inicializada() const { return FInicializada; }
    bool ModoPagina() const { return FModoPagina; }
    const std::vector<std::string>& TagsNaoSuportadas() const;
    TPdvPosPrinterClass& PosPrinter() const { return *FPosPrinter; }
    TPdvTagProcessor& TagProcessor() { return FTagProcessor; }

    void Ativar();
    void Desativar();

    // Prints the buffered lines followed by `texto`: joined, converted to the
    // code page, line ends normalised, tags decoded, sent `copias` times. The
    // buffer is empty afterwards, also when this fails.
    void Imprimir(const std::string& texto = "", bool pulaLinha = false,
                  bool decodificarTags = true, bool codificarPagina = true, int copias = 1);
    void ImprimirLinha(const std::string& texto);
    // Prints what is buffered, then sends `bytes` as they are.
    void ImprimirCmd(const std::string& bytes);
    void CortarPapel(bool parcial = false);
    void PularLinhas(int numLinhas = 0);
    void AbrirGaveta(int numGaveta = 1);
    void Zerar();
    void Inicializar();
    void Reset();
    void RetornarTags(std::vector<std::string>& lista, bool incluiAjuda = true) const;
    void ImprimirTags();

    // What the printer reports of itself; raises where the port cannot be read.
    TPdvPosStatus LerStatusImpressora();
    std::string LerInfoImpressora();

    // The model's name ("EscDiebold").
    static const char* NomeModelo(TPdvPosPrinterModelo modelo);

  private:
    void RegistrarTags();
    void TraduzirTag(const std::string& tag, std::string& traducao);
    void TraduzirTagBloco(const std::string& tag, const std::string& conteudo,
                          std::string& traducao);
    std::string Traducao(const posprinter::EfeitoTag& efeito);
    std::string TraducaoBloco(const std::string& tag, const posprinter::EfeitoTag& efeito,
                              const std::string& conteudo);
    void AtualizarEstado(const posprinter::EfeitoTag& efeito);
    void EnviarStringDevice(std::string bytes);
    void VerificarAtivo();
    void BufferMudou();
    bool Rastreando() const { return OnGravarLog != nullptr || !FArqLOG.empty(); }
    void GravarLog(const std::string& linha, bool comPrefixo = true);
    std::string Consultar(std::string_view consulta, int bytes);

    TPdvDevice FDevice;
    TPdvTagProcessor FTagProcessor;
    TPdvPosEstado FEstado;
    std::unique_ptr<TPdvPosPrinterClass> FModeloProprio;
    TPdvPosPrinterClass* FModeloExterno = nullptr;
    TPdvPosPrinterClass* FPosPrinter = nullptr;
    TPdvPosPrinterModelo FModelo = TPdvPosPrinterModelo::ppTexto;
    TPdvPosBuffer FBuffer;
    int FColunasFonteNormal = 48;
    int FLinhasEntreCupons = 0;
    bool FCortaPapel = true;
    TPdvPosTipoCorte FTipoCorte = TPdvPosTipoCorte::ctTotal;
    int FLinhasBuffer = 0;
    bool FControlePorta = false;
    bool FVerificarImpressora = false;
    std::string FArqLOG;
    bool FAtivo = false;
    bool FInicializada = false;
    bool FModoPagina = false;
    bool FImprimindoBuffer = false;
};
