#pragma once

#include "posprinter/TPdvPosPrinterClass.h"

// The ESC/POS command set of Epson receipt printers; the base of the other ESC/POS models.
class TPdvEscPosEpson : public TPdvPosPrinterClass {
  public:
    explicit TPdvEscPosEpson(const TPdvPosEstado* estado = nullptr);

    std::string ComandoCodBarras(const std::string& tag, const std::string& codigo) override;
    std::string ComandoQrCode(const std::string& codigo) override;
    std::string ComandoPaginaCodigo(TPdvPosPaginaCodigo pagina) override;
    std::string ComandoGaveta(int numGaveta) override;
    std::string ComandoFonte(TPdvPosTipoFonte tipoFonte, bool ligar) override;
    std::string ComandoConfiguraModoPagina() override;
    std::string ComandoPosicionaModoPagina(int x, int y) override;
    void Configurar() override;
    void LerStatus(TPdvPosStatus& status) override;
    std::string LerInfo() override;
    std::string ComandoImprimirImagemRasterStr(const std::string& raster, int largura,
                                               int altura) override;
    std::string ComandoLogo() override;
    std::string ComandoGravarLogoRasterStr(const std::string& raster, int largura,
                                           int altura) override;
    std::string ComandoApagarLogo() override;
    // Whether the stored-logo key codes can address a logo (raises when they cannot).
    virtual void VerificarKeyCodes();

  protected:
    // The barcode command for a symbology byte and the bytes that follow the length byte,
    // cut so that the length fits its one byte.
    std::string MontarCodBarras(char simbologia, std::string dados) const;
    // Symbology byte and code-set prefix of a barcode tag; false when the tag has no
    // command on this model.
    static bool Simbologia(const std::string& tag, char& simbologia, std::string& prefixo);
    // One QR-code function block: `cabecalho`, the length of `funcao` as two bytes
    // little-endian, and `funcao`.
    static std::string BlocoQrCode(std::string_view cabecalho, std::string_view funcao);
    // The store-data function of a QR code.
    static std::string DadosQrCode(const std::string& codigo);
};

namespace posprinter {

// `valor` as two bytes, low byte first.
std::string DoisBytes(int valor);

}  // namespace posprinter
