#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "posprinter/PosPrinterTypes.h"
#include "posprinter/TPdvPosComandos.h"
#include "posprinter/TPdvTag.h"

namespace posprinter {

// What translating a tag does; the printer component carries it out with the model's bytes.
enum class AcaoTag : uint8_t {
    // Simple tags.
    Fonte,     // the model's font command for `Atributo`, which is then switched
    Atributo,  // the model's fixed command `Comando`, and `Atributo` is switched
    Comando,   // the model's fixed command `Comando` alone
    FonteNormal,
    AlinharEsquerda,
    AlinharCentro,
    AlinharDireita,
    LinhaSimples,
    LinhaDupla,
    PularLinhas,
    Logo,
    Corte,
    CorteParcial,
    CorteTotal,
    AbrirGaveta,
    Zerar,
    PularUmaLinha,
    RetornoDeCarro,
    Reset,
    LigarModoPagina,
    DesligarModoPagina,
    ConfigurarModoPagina,
    // Block tags, which act on the text between the tag and its closing tag.
    TextoEsquerda,
    TextoCentro,
    TextoDireita,
    CodBarras,
    QrCode,
    AbrirGavetaNumero,
    Imagem,
    PosicionarModoPagina,
    BarraMostrar,
    BarraLargura,
    BarraAltura,
    QrCodeTipo,
    QrCodeLargura,
    QrCodeError,
    ModoPaginaDirecao,
    ModoPaginaEsquerda,
    ModoPaginaTopo,
    ModoPaginaLargura,
    ModoPaginaAltura,
    ModoPaginaEspaco,
    LogoImprimir,
    LogoKeyCode1,
    LogoKeyCode2,
    LogoFatorX,
    LogoFatorY,
    IgnorarTags,
};

enum class Ligar : bool { Nao, Sim };

struct EfeitoTag {
    AcaoTag Acao;
    TPdvPosTipoFonte Atributo = TPdvPosTipoFonte::ftNormal;
    Ligar Liga = Ligar::Nao;
    std::string TPdvPosComandos::*Comando = nullptr;
};

// One tag of the printer's vocabulary: its text, the help line RetornarTags lists, whether it
// encloses a block, and what it does.
struct LinhaTag {
    std::string_view Tag;
    std::string_view Ajuda;
    TPdvTagTipo Tipo;
    EfeitoTag Efeito;
};

// The whole vocabulary in the order it is registered and listed.
std::span<const LinhaTag> TabelaTags();
// The first row of a lower-case tag text, or nullptr.
const LinhaTag* AcharLinhaTag(std::string_view tag);

}  // namespace posprinter
