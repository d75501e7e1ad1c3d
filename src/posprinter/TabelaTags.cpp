/*
 * Holds the printer's whole tag vocabulary as one constant table, one row per tag, pairing the tag
 * text with its help line, whether it is simple or encloses a block, and an EfeitoTag that says
 * what translating it does. Small constexpr helpers build each row's effect so every tag stays one
 * readable row. TabelaTags hands out the rows in the order they are registered and listed.
 * AcharLinhaTag finds a row by its exact tag text through an index built on its first call. That
 * index keeps the first row of a repeated tag, so row order decides which row a lookup returns.
 */
#include "posprinter/TabelaTags.h"

#include <unordered_map>

namespace posprinter {

namespace {

using A = AcaoTag;
using C = TPdvPosComandos;
using F = TPdvPosTipoFonte;
// Short names for the two row kinds, so each row's third column reads as a word.
constexpr auto Simples = TPdvTagTipo::ttSimples;
constexpr auto Bloco = TPdvTagTipo::ttBloco;

// A font tag: the printer sends the model's font command for `atributo` and switches that
// attribute on or off. No fixed command is carried, so `Comando` stays nullptr.
constexpr EfeitoTag Fonte(F atributo, Ligar liga) {
    return {A::Fonte, atributo, liga};
}
// The row holds a pointer to a member of TPdvPosComandos, not the bytes themselves. The model's
// command set supplies the string when the tag is translated, so one row serves every model.
constexpr EfeitoTag Atributo(F atributo, Ligar liga, std::string C::*comando) {
    return {A::Atributo, atributo, liga, comando};
}
// Only the command pointer matters here. The attribute and switch are filled with ftNormal and Nao
// so the effect is complete, and they are not meant to be read for this action.
constexpr EfeitoTag Comando(std::string C::*comando) {
    return {A::Comando, F::ftNormal, Ligar::Nao, comando};
}
// Only the action is set; the attribute, switch and command take their defaults (ftNormal, Nao,
// nullptr). The printer therefore has to act from the action alone, and for block tags from the
// enclosed text.
constexpr EfeitoTag Faz(A acao) {
    return {acao};
}

// "<qrcode>" is listed twice, as a barcode and among the settings blocks, as the vocabulary has
// always listed it; the first row is the one that acts.
constexpr LinhaTag kTabela[] = {
    {"<e>", "Liga Expandido", Simples, Fonte(F::ftExpandido, Ligar::Sim)},
    {"</e>", "Desliga Expandido", Simples, Fonte(F::ftExpandido, Ligar::Nao)},
    {"<a>", "Liga Altura Dupla", Simples, Fonte(F::ftAlturaDupla, Ligar::Sim)},
    {"</a>", "Desliga Altura Dupla", Simples, Fonte(F::ftAlturaDupla, Ligar::Nao)},
    {"<n>", "Liga Negrito", Simples, Fonte(F::ftNegrito, Ligar::Sim)},
    {"</n>", "Desliga Negrito", Simples, Fonte(F::ftNegrito, Ligar::Nao)},
    {"<s>", "Liga Sublinhado", Simples, Fonte(F::ftSublinhado, Ligar::Sim)},
    {"</s>", "Desliga Sublinhado", Simples, Fonte(F::ftSublinhado, Ligar::Nao)},
    {"<c>", "Liga Condensado", Simples, Fonte(F::ftCondensado, Ligar::Sim)},
    {"</c>", "Desliga Condensado", Simples, Fonte(F::ftCondensado, Ligar::Nao)},
    {"<i>", "Liga Italico", Simples, Atributo(F::ftItalico, Ligar::Sim, &C::LigaItalico)},
    {"</i>", "Desliga Italico", Simples, Atributo(F::ftItalico, Ligar::Nao, &C::DesligaItalico)},
    {"</fn>", "Fonte Normal", Simples, Faz(A::FonteNormal)},
    {"</fa>", "Liga Fonte Tipo A (normal)", Simples, Atributo(F::ftFonteB, Ligar::Nao, &C::FonteA)},
    {"</fb>", "Liga Fonte Tipo B (condensada)", Simples,
     Atributo(F::ftFonteB, Ligar::Sim, &C::FonteB)},
    {"<in>", "Liga Fonte Invertida (Fundo Preto)", Simples,
     Atributo(F::ftInvertido, Ligar::Sim, &C::LigaInvertido)},
    {"</in>", "Desliga Fonte Invertida", Simples,
     Atributo(F::ftInvertido, Ligar::Nao, &C::DesligaInvertido)},
    {"</ae>", "Liga Alinhamento a Esquerda", Simples, Faz(A::AlinharEsquerda)},
    {"</ce>", "Liga Alinhamento ao Centro", Simples, Faz(A::AlinharCentro)},
    {"</ad>", "Liga Alinhamento a Direita", Simples, Faz(A::AlinharDireita)},
    {"</linha_simples>", "Imprime Linha Simples", Simples, Faz(A::LinhaSimples)},
    {"</linha_dupla>", "Imprime Linha Dupla", Simples, Faz(A::LinhaDupla)},
    {"</pular_linhas>", "Pula N Linhas de acordo com propriedade do componente", Simples,
     Faz(A::PularLinhas)},
    {"</logo>", "Imprime Logotipo já gravado na Impressora (use utilitário do fabricante)", Simples,
     Faz(A::Logo)},
    {"</corte>", "Efetua Corte, conforme configuração de \"TipoCorte\"", Simples, Faz(A::Corte)},
    {"</corte_parcial>", "Efetua Corte Parcial no Papel (não disponivel em alguns modelos)",
     Simples, Faz(A::CorteParcial)},
    {"</corte_total>", "Efetua Corte Total no papel", Simples, Faz(A::CorteTotal)},
    {"</abre_gaveta>", "Aciona a abertura da Gaveta de Dinheiro", Simples, Faz(A::AbrirGaveta)},
    {"</beep>", "Emite um Beep na Impressora (não disponivel em alguns modelos)", Simples,
     Comando(&C::Beep)},
    {"</zera>",
     "Reseta as configurações de Fonte Alinhamento.<LF>Ajusta Página de Código e Espaço entre "
     "Linhas",
     Simples, Faz(A::Zerar)},
    {"</lf>", "Pula para a própxima linha", Simples, Faz(A::PularUmaLinha)},
    {"</cr>", "Retorna para o Inicio da Linha", Simples, Faz(A::RetornoDeCarro)},
    {"</reset>", "Reseta as configurações de Fonte Alinhamento", Simples, Faz(A::Reset)},
    {"<ad>", "Texto Alinhado a Direita", Bloco, Faz(A::TextoDireita)},
    {"<ae>", "Texto Alinhado a Esquerda", Bloco, Faz(A::TextoEsquerda)},
    {"<ce>", "Texto Centralizado", Bloco, Faz(A::TextoCentro)},
    {"<ean8>", "Cod.Barras EAN8 - 7 numeros e 1 dig.verificador", Bloco, Faz(A::CodBarras)},
    {"<ean13>", "Cod.Barras EAN13 - 12 numeros e 1 dig.verificador", Bloco, Faz(A::CodBarras)},
    {"<std>", "Cod.Barras \"Standard 2 of 5\" - apenas números, tamanho livre", Bloco,
     Faz(A::CodBarras)},
    {"<inter>", "Cod.Barras \"Interleaved 2 of 5\" - apenas números, tamanho PAR", Bloco,
     Faz(A::CodBarras)},
    {"<code11>", "Cod.Barras Code11 - apenas números, tamanho livre", Bloco, Faz(A::CodBarras)},
    {"<code39>", "Cod.Barras Code39 - Aceita: 0..9,A..Z, ,$,%,*,+,-,.,/, tamanho livre", Bloco,
     Faz(A::CodBarras)},
    {"<code93>", "Cod.Barras Code93 - Aceita: 0..9,A..Z,-,., ,$,/,+,%, tamanho livre", Bloco,
     Faz(A::CodBarras)},
    {"<code128>", "Cod.Barras Code128 - Todos os caracteres ASCII, tamanho livre", Bloco,
     Faz(A::CodBarras)},
    {"<upca>", "Cod.Barras UPCA - 11 numeros e 1 dig.verificador", Bloco, Faz(A::CodBarras)},
    {"<upce>", "Cod.Barras UPCE - 11 numeros e 1 dig.verificador", Bloco, Faz(A::CodBarras)},
    {"<codabar>", "Cod.Barras CodaBar - Aceita: 0..9,A..D,a..d,$,+,-,.,/,:, tamanho livre", Bloco,
     Faz(A::CodBarras)},
    {"<msi>", "Cod.Barra MSI - Apenas números, 1 dígito verificador", Bloco, Faz(A::CodBarras)},
    {"<code128a>", "Cod.Barras Code128 - Subtipo A", Bloco, Faz(A::CodBarras)},
    {"<code128b>", "Cod.Barras Code128 - Subtipo B (padrão) = <code128>", Bloco, Faz(A::CodBarras)},
    {"<code128c>", "Cod.Barras Code128 - Subtipo C (informar valores em BCD)", Bloco,
     Faz(A::CodBarras)},
    {"<qrcode>", "Cod.Barras QrCode", Bloco, Faz(A::QrCode)},
    {"<abre_gaveta>", "Abertura de Gaveta Específica (1 ou 2)", Bloco, Faz(A::AbrirGavetaNumero)},
    {"<barra_mostrar>", "Configura se deve exibir conteudo abaixo do Cod.Barras: 0-NAO; 1-SIM",
     Bloco, Faz(A::BarraMostrar)},
    {"<barra_largura>", "Configura a Largura das Barras do Cod.Barras: 0 a 5. (0=default)", Bloco,
     Faz(A::BarraLargura)},
    {"<barra_altura>", "Configura a Altura do Cod.Barras: 0 a 255. (0=default)", Bloco,
     Faz(A::BarraAltura)},
    {"<qrcode>", "Imprime QRCode de acordo com \"ConfigQRCode\"", Bloco, Faz(A::QrCode)},
    {"<qrcode_tipo>", "Configura o Tipo de QRCode: 1,2", Bloco, Faz(A::QrCodeTipo)},
    {"<qrcode_largura>", "Configura a Largura do QRCode: 1 a 16", Bloco, Faz(A::QrCodeLargura)},
    {"<qrcode_error>", "Configura o Error Level do QRCode: 0 a 3", Bloco, Faz(A::QrCodeError)},
    {"<bmp>",
     "Imprime Imagem BMP monocromática. Conteúdo pode ser: Path da Imagem, Stream em Base64 ou "
     "AscII Art (0 e 1)",
     Bloco, Faz(A::Imagem)},
    {"<mp>", "Liga Modo de Impressão em Página (em memória)", Simples, Faz(A::LigarModoPagina)},
    {"</mp>", "Desliga Modo de Impressão Página (em memória)", Simples, Faz(A::DesligarModoPagina)},
    {"</mp_imprimir>", "Comanda a Impressão da Página na memória", Simples,
     Comando(&C::ImprimePagina)},
    {"<mp_direcao>",
     "Direção Texto no Modo Página: 0-Esquerda/Direta, 1-Topo/Baixo, 2-Direita/Esquerda, "
     "3-Baixo/Topo",
     Bloco, Faz(A::ModoPaginaDirecao)},
    {"<mp_esquerda>", "Posição Inicial Horizontal Modo Página (Esquerda)", Bloco,
     Faz(A::ModoPaginaEsquerda)},
    {"<mp_topo>", "Posição Inicial Vertical Modo Página (Topo)", Bloco, Faz(A::ModoPaginaTopo)},
    {"<mp_largura>", "Largura da Região no Modo Página", Bloco, Faz(A::ModoPaginaLargura)},
    {"<mp_altura>", "Altura da Região no Modo Página", Bloco, Faz(A::ModoPaginaAltura)},
    {"<mp_espaco>", "Espaço entre Linhas na Região no Modo Página", Bloco,
     Faz(A::ModoPaginaEspaco)},
    {"</mp_configurar>", "Envia a configuração de Coordenadas da Região e direção do Modo Página",
     Simples, Faz(A::ConfigurarModoPagina)},
    {"<mp_pos>", "Define Posição X,Y no Modo Página", Bloco, Faz(A::PosicionarModoPagina)},
    {"<logo_imprimir>", "Configura a Impressão ou não do Logo Tipo: 0-NÃO, 1-SIM (default = 1)",
     Bloco, Faz(A::LogoImprimir)},
    {"<logo_kc1>", "Configura a posição KC1 do Logo a ser impresso. Ex: 0=48", Bloco,
     Faz(A::LogoKeyCode1)},
    {"<logo_kc2>", "Configura a posição KC2 do Logo a ser impresso. Ex: 1=49", Bloco,
     Faz(A::LogoKeyCode2)},
    {"<logo_fatorx>", "Configura o aumento Horizonal do Logo, de 1 a 4", Bloco, Faz(A::LogoFatorX)},
    {"<logo_fatory>", "Configura o aumento Vertical do Logo, de 1 a 4", Bloco, Faz(A::LogoFatorY)},
    {"<ignorar_tags>", "Ignora todas as Tags contidas no Bloco", Bloco, Faz(A::IgnorarTags)},
};

}  // namespace

// The span covers every row in table order, repeats included. A caller that registers or lists
// from it therefore sees "<qrcode>" twice: first with the barcode help line, then with the
// settings help line.
std::span<const LinhaTag> TabelaTags() {
    return kTabela;
}

// The match is exact and byte-for-byte: "<E>" or "<e >" finds nothing, so callers must pass the
// lower-cased, trimmed tag text that AcharProximaTag produces.
const LinhaTag* AcharLinhaTag(std::string_view tag) {
    // Built once, on the first call; C++ guarantees this static's initialisation happens only once
    // even with concurrent callers. Its keys are views of the table's string literals, which live
    // for the whole program, so no key can dangle.
    static const std::unordered_map<std::string_view, const LinhaTag*> kIndice = [] {
        std::unordered_map<std::string_view, const LinhaTag*> indice;
        for (const LinhaTag& linha : kTabela) {
            // emplace leaves an existing key untouched, so the first row of a repeated tag stays
            // in the index. For "<qrcode>" both rows carry Faz(QrCode), so only the help line of
            // the returned row depends on this.
            indice.emplace(linha.Tag, &linha);  // the first row of a tag stays
        }
        return indice;
    }();
    // A tag that is not in the table, such as "<xyz>", misses the index and yields nullptr rather
    // than an empty row, so callers must check before reading the row.
    const auto achada = kIndice.find(tag);
    return achada == kIndice.end() ? nullptr : achada->second;
}

}  // namespace posprinter
