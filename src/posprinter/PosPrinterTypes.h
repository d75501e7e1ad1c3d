#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Printer models, in the order of the model list.
enum class TPdvPosPrinterModelo {
    ppTexto,
    ppEscPosEpson,
    ppEscBematech,
    ppEscDaruma,
    ppEscVox,
    ppEscDiebold,
    ppEscEpsonP2,
    ppCustomPos,
    ppEscPosStar,
    ppEscZJiang,
    ppEscGPrinter,
    ppEscDatecs,
    ppEscSunmi,
    ppExterno,
};

enum class TPdvPosPaginaCodigo { pcNone, pc437, pc850, pc852, pc860, pcUTF8, pc1252 };

enum class TPdvPosTipoCorte { ctTotal, ctParcial };

// Font attributes; each one's position is its bit in `TPdvPosFonteStatus`.
enum class TPdvPosTipoFonte {
    ftNormal,
    ftCondensado,
    ftExpandido,
    ftNegrito,
    ftSublinhado,
    ftInvertido,
    ftItalico,
    ftFonteB,
    ftAlturaDupla,
};

enum class TPdvPosTipoAlinhamento { alEsquerda, alCentro, alDireita };

enum class TPdvPosDirecao {
    dirEsquerdaParaDireita,
    dirTopoParaBaixo,
    dirDireitaParaEsquerda,
    dirBaixoParaTopo,
};

// A set of font attributes.
class TPdvPosFonteStatus {
  public:
    TPdvPosFonteStatus() = default;
    TPdvPosFonteStatus(std::initializer_list<TPdvPosTipoFonte> fontes) {
        for (auto f : fontes) {
            Incluir(f);
        }
    }
    bool Contem(TPdvPosTipoFonte f) const { return (bits_ & Bit(f)) != 0; }
    void Incluir(TPdvPosTipoFonte f) { bits_ |= Bit(f); }
    void Excluir(TPdvPosTipoFonte f) { bits_ &= static_cast<uint16_t>(~Bit(f)); }
    void Mudar(TPdvPosTipoFonte f, bool ligar) { ligar ? Incluir(f) : Excluir(f); }
    bool operator==(const TPdvPosFonteStatus&) const = default;

  private:
    static uint16_t Bit(TPdvPosTipoFonte f) {
        return static_cast<uint16_t>(1u << static_cast<int>(f));
    }
    uint16_t bits_ = 0;
};

struct TPdvPosConfigBarras {
    bool MostrarCodigo = false;
    int LarguraLinha = 0;
    int Altura = 0;
    int Margem = 0;
};

// Writing through `TPdvPosPrinter::SetConfigQRCode` clamps every field to its range.
struct TPdvPosConfigQRCode {
    int Tipo = 2;           // 1..2
    int LarguraModulo = 4;  // 1..16
    int ErrorLevel = 0;     // 0..3 (L, M, Q, H)
};

namespace posprinter {

// The QR settings with every field in its range.
inline TPdvPosConfigQRCode Limitado(TPdvPosConfigQRCode cfg) {
    const auto limitar = [](int v, int min, int max) { return v < min ? min : v > max ? max : v; };
    cfg.Tipo = limitar(cfg.Tipo, 1, 2);
    cfg.LarguraModulo = limitar(cfg.LarguraModulo, 1, 16);
    cfg.ErrorLevel = limitar(cfg.ErrorLevel, 0, 3);
    return cfg;
}

}  // namespace posprinter

struct TPdvPosConfigLogo {
    bool IgnorarLogo = false;
    int KeyCode1 = 32;
    int KeyCode2 = 32;
    int FatorX = 1;
    int FatorY = 1;
};

struct TPdvPosConfigGaveta {
    bool SinalInvertido = false;
    int TempoON = 50;
    int TempoOFF = 200;
};

struct TPdvPosConfigModoPagina {
    int Largura = 0;
    int Altura = 0;
    int Esquerda = 0;
    int Topo = 0;
    TPdvPosDirecao Direcao = TPdvPosDirecao::dirEsquerdaParaDireita;
    int EspacoEntreLinhas = 0;
};

// What a printer model reads of its printer: the settings and the current font state.
// The printer component owns one and keeps it up to date; models never change it.
struct TPdvPosEstado {
    TPdvPosPaginaCodigo PaginaDeCodigo = TPdvPosPaginaCodigo::pc850;
    int EspacoEntreLinhas = 0;  // 0..255
    TPdvPosConfigBarras ConfigBarras;
    TPdvPosConfigQRCode ConfigQRCode;
    TPdvPosConfigLogo ConfigLogo;
    TPdvPosConfigGaveta ConfigGaveta;
    TPdvPosConfigModoPagina ConfigModoPagina;
    TPdvPosFonteStatus FonteStatus{TPdvPosTipoFonte::ftNormal};
    TPdvPosTipoAlinhamento Alinhamento = TPdvPosTipoAlinhamento::alEsquerda;
    // Sends a query to the printer and returns up to `bytes` bytes of its answer; empty when
    // the port cannot be read (it raises the reason).
    std::function<std::string(std::string_view consulta, int bytes)> Consultar;
};
