/*
 * Registers the tags of the receipt tag language and rewrites text by replacing each tag with the
 * bytes its handlers produce. DecodificarTagsFormatacao scans for tags with AcharProximaTag and
 * passes unknown tags through unchanged. Simple tags go to OnTraduzirTag. Block tags, together
 * with the text up to their closing tag, go to TraduzirTagBloco, which decodes that inner text
 * recursively before OnTraduzirTagBloco sees it. A nesting counter lets only the outermost decode
 * forward its output pieces to OnAdicionarBlocoResposta.
 */
#include "posprinter/TPdvTagProcessor.h"

#include "core/AsciiText.h"

#include <algorithm>
#include <map>

void TPdvTagProcessor::AddTag(std::string_view nome, std::string ajuda, TPdvTagTipo tipo) {
    TPdvTag& tag = FTags.New();
    tag.SetNome(nome);
    tag.SetAjuda(std::move(ajuda));
    tag.SetEhBloco(tipo == TPdvTagTipo::ttBloco);
}

void TPdvTagProcessor::AddTags(const std::vector<std::string>& nomes,
                               const std::vector<std::string>& ajudas, bool ehBloco) {
    // Help texts pair with names by index; a name with no matching help gets an empty one.
    for (size_t i = 0; i < nomes.size(); ++i) {
        AddTag(nomes[i], i < ajudas.size() ? ajudas[i] : std::string(),
               ehBloco ? TPdvTagTipo::ttBloco : TPdvTagTipo::ttSimples);
    }
}

TPdvTagProcessor::TagAchada TPdvTagProcessor::AcharProximaTag(std::string_view texto,
                                                              size_t inicio) {
    TagAchada achada;
    const size_t abre = texto.find('<', inicio);
    // No "<", or no ">" after it, means there are no more tags and the rest is plain text.
    if (abre == std::string_view::npos) {
        return achada;
    }
    const size_t fecha = texto.find('>', abre + 1);
    if (fecha == std::string_view::npos) {
        return achada;
    }
    // Of several "<" before the ">", the tag starts at the last one.
    const size_t comeco = texto.rfind('<', fecha);
    // The tag is lower-cased. In "a < b <CE>" it is "<ce>" at the second "<", and the stray "<"
    // stays in the plain text before it.
    achada.Tag = core::LowerAscii(texto.substr(comeco, fecha - comeco + 1));
    achada.Posicao = comeco;
    return achada;
}

namespace {

// Keeps the nesting counter right also when a translator throws.
class Aninhamento {
  public:
    explicit Aninhamento(int& nivel) : nivel_(nivel) { ++nivel_; }
    ~Aninhamento() { --nivel_; }
    Aninhamento(const Aninhamento&) = delete;
    Aninhamento& operator=(const Aninhamento&) = delete;

  private:
    int& nivel_;
};

}  // namespace

std::string TPdvTagProcessor::DecodificarTagsFormatacao(std::string_view texto) {
    // With translation off, the text comes back as given, tags included.
    if (!FTraduzirTags) {
        return std::string(texto);
    }
    // Counts this call while it runs, including the nested calls made through TraduzirTagBloco.
    Aninhamento aninhamento(FNivel);
    // Only the outermost call forwards pieces, so a block's content decoded inside is reported
    // once, as part of that block's translation.
    const bool repassar = FNivel == 1 && OnAdicionarBlocoResposta != nullptr;

    std::string resultado;
    resultado.reserve(texto.size());
    const auto emitir = [&](std::string_view pedaco) {
        if (pedaco.empty()) {
            return;
        }
        resultado.append(pedaco);
        if (repassar) {
            OnAdicionarBlocoResposta(std::string(pedaco));
        }
    };

    // Where the search for each closing tag last came up empty: nothing after that
    // point holds it, so an unclosed block is looked for once, not once per opening.
    std::map<std::string, size_t, std::less<>> semFechamentoDesde;

    size_t consumido = 0;  // bytes already dealt with
    while (true) {
        const TagAchada achada = AcharProximaTag(texto, consumido);
        if (!achada.Achou()) {
            break;
        }
        // The plain text between the previous tag and this one is emitted first.
        emitir(texto.substr(consumido, achada.Posicao - consumido));

        const TPdvTag* tag = FTags.AcharTag(achada.Tag);
        std::string traducao;
        size_t fim = achada.Posicao + achada.Tag.size();  // one past the last byte used
        // Unregistered tags stay in the output as written.
        if (tag == nullptr) {
            traducao = achada.Tag;
        } else if (tag->EhBloco()) {
            // The closing tag of "<ce>" is "</ce>"; the first one after the opening ends the
            // block.
            const std::string fechamento = "</" + achada.Tag.substr(1);
            size_t busca = fim;
            TagAchada fecho;
            const auto semFecho = semFechamentoDesde.find(fechamento);
            // Skips the search when an earlier failed search for this closing tag began at or
            // before this point, which leaves fecho not found.
            if (semFecho == semFechamentoDesde.end() || busca < semFecho->second) {
                for (fecho = AcharProximaTag(texto, busca);
                     fecho.Achou() && fecho.Tag != fechamento;
                     fecho = AcharProximaTag(texto, fecho.Posicao + fecho.Tag.size())) {
                }
            }
            if (fecho.Achou()) {
                const std::string conteudo(texto.substr(fim, fecho.Posicao - fim));
                traducao = TraduzirTagBloco(achada.Tag, conteudo);
                fim = fecho.Posicao + fecho.Tag.size();
            } else {
                semFechamentoDesde[fechamento] = busca;
            }
        } else {
            traducao = TraduzirTag(achada.Tag);
        }
        emitir(traducao);
        consumido = fim;
    }
    // Text after the last tag is emitted as is.
    emitir(texto.substr(consumido));
    return resultado;
}

std::string TPdvTagProcessor::TraduzirTag(const std::string& tag) {
    std::string traducao;
    // A registered simple tag yields no bytes when tags are ignored or no handler is set, so it
    // disappears from the output.
    if (tag.empty() || FIgnorarTags || !OnTraduzirTag) {
        return traducao;
    }
    OnTraduzirTag(tag, traducao);
    return traducao;
}

std::string TPdvTagProcessor::TraduzirTagBloco(const std::string& tag,
                                               const std::string& conteudo) {
    std::string traducao = conteudo;
    // When tags are ignored, or for <ignorar_tags>, the content is returned undecoded, so tags
    // inside it reach the output as written.
    if (tag.empty() || FIgnorarTags || tag == "<ignorar_tags>") {
        return traducao;
    }
    const std::string decodificado = DecodificarTagsFormatacao(conteudo);
    // Without a handler, the result is the block's raw content, not the decoded text.
    if (OnTraduzirTagBloco) {
        OnTraduzirTagBloco(tag, decodificado, traducao);
    }
    return traducao;
}

// Each line is the tag's name, then " - Bloco" for block tags, then " - " and the help text.
void TPdvTagProcessor::RetornarTags(std::vector<std::string>& lista, bool incluiAjuda) const {
    lista.clear();
    for (const auto& tag : FTags) {
        std::string linha = tag->Nome();
        if (incluiAjuda) {
            if (tag->EhBloco()) {
                linha += " - Bloco";
            }
            linha += " - " + tag->Ajuda();
        }
        lista.push_back(std::move(linha));
    }
}
