#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "posprinter/PosPrinterTypes.h"
#include "posprinter/TPdvPosComandos.h"

namespace posprinter {
struct DadosModelo;
}

// What the printer reports of itself when asked; an empty set means all is well.
struct TPdvPosStatus {
    bool TampaAberta = false;
    bool SemPapel = false;
    bool OffLine = false;
    bool Erro = false;
};

// A printer model: the byte sequences of one family of receipt printers. This base is the
// plain-text model ("Texto"): no commands at all, only line and form feeds. Every operation
// returns bytes and sends nothing; the printer component decides where they go.
class TPdvPosPrinterClass {
  public:
    explicit TPdvPosPrinterClass(const TPdvPosEstado* estado = nullptr);
    virtual ~TPdvPosPrinterClass() = default;
    TPdvPosPrinterClass(const TPdvPosPrinterClass&) = delete;
    TPdvPosPrinterClass& operator=(const TPdvPosPrinterClass&) = delete;

    TPdvPosComandos Cmd;
    TPdvPosRazaoColunaFonte RazaoColunaFonte;
    std::vector<std::string> TagsNaoSuportadas;  // lower-case tag texts
    std::vector<std::string> Info;               // name=value lines filled by LerInfo

    const std::string& ModeloStr() const { return FModeloStr; }
    // The printer whose settings and font state the command builders read.
    const TPdvPosEstado& Estado() const { return *FEstado; }
    void SetEstado(const TPdvPosEstado* estado);
    bool SuportaTag(std::string_view tag) const;
    // Takes the name, commands, unsupported tags and column ratios of a model's data row.
    void AplicarDados(const posprinter::DadosModelo& dados);

    virtual void AntesDecodificar(std::string& texto);
    virtual void AdicionarBlocoResposta(const std::string& bloco);
    virtual void DepoisDecodificar(std::string& texto);
    virtual bool TraduzirTag(const std::string& tag, std::string& bytes);
    virtual bool TraduzirTagBloco(const std::string& tag, const std::string& conteudo,
                                  std::string& bytes);
    virtual std::string ComandoCodBarras(const std::string& tag, const std::string& codigo);
    virtual std::string ComandoQrCode(const std::string& codigo);
    virtual std::string ComandoEspacoEntreLinhas(int espacos);
    virtual std::string ComandoPaginaCodigo(TPdvPosPaginaCodigo pagina);
    virtual std::string ComandoGaveta(int numGaveta);
    virtual std::string ComandoInicializa();
    virtual std::string ComandoPuloLinhas(int nLinhas);
    virtual std::string ComandoFonte(TPdvPosTipoFonte tipoFonte, bool ligar);
    virtual std::string ComandoConfiguraModoPagina();
    virtual std::string ComandoPosicionaModoPagina(int x, int y);
    virtual std::string ComandoCarregaCheque(bool lerCMC7, int segundosEspera);
    virtual std::string ComandoEjetarCheque();
    virtual void Configurar();
    virtual void LerStatus(TPdvPosStatus& status);
    virtual std::string LerInfo();
    virtual std::string ComandoLerCMC7(int segundosEspera);
    virtual std::string LeituraCheque();
    // `raster`: `altura` rows of (largura + 7) / 8 bytes, leftmost pixel in the high bit,
    // 1 for black.
    virtual std::string ComandoImprimirImagemRasterStr(const std::string& raster, int largura,
                                                       int altura);
    virtual std::string ComandoLogo();
    virtual std::string ComandoGravarLogoRasterStr(const std::string& raster, int largura,
                                                   int altura);
    virtual std::string ComandoApagarLogo();

    // The code as the symbology of a barcode tag accepts it, at most 255 bytes.
    static std::string AjustarCodBarras(std::string_view tag, std::string_view codigo);

  protected:
    std::string FModeloStr = "Texto";

  private:
    static const TPdvPosEstado& EstadoPadrao();
    const TPdvPosEstado* FEstado;
};
