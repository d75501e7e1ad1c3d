#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "posprinter/TPdvTag.h"

// Finds the tags of the receipt text's tag language in a byte string and replaces each
// registered one by what the translators supply; the text between tags passes unchanged.
// It knows nothing of printers: the printer component registers the vocabulary and
// supplies the translators. One caller at a time.
class TPdvTagProcessor {
  public:
    using TraduzirTagEvent = std::function<void(const std::string& tag, std::string& traducao)>;
    using TraduzirTagBlocoEvent = std::function<void(
        const std::string& tag, const std::string& conteudo, std::string& traducao)>;
    using AdicionarBlocoRespostaEvent = std::function<void(const std::string& bloco)>;

    // A tag found in a text: its lower-cased text and the index of its "<" (0-based).
    struct TagAchada {
        std::string Tag;
        size_t Posicao = std::string::npos;
        bool Achou() const { return Posicao != std::string::npos; }
    };

    TPdvTags& Tags() { return FTags; }
    const TPdvTags& Tags() const { return FTags; }

    bool TraduzirTags() const { return FTraduzirTags; }
    void SetTraduzirTags(bool value) { FTraduzirTags = value; }
    bool IgnorarTags() const { return FIgnorarTags; }
    void SetIgnorarTags(bool value) { FIgnorarTags = value; }
    // How many decoding calls are in progress (0 when idle).
    int Nivel() const { return FNivel; }

    TraduzirTagEvent OnTraduzirTag;
    TraduzirTagBlocoEvent OnTraduzirTagBloco;
    AdicionarBlocoRespostaEvent OnAdicionarBlocoResposta;

    // Registers one tag: the printer registers its vocabulary a row at a time.
    void AddTag(std::string_view nome, std::string ajuda, TPdvTagTipo tipo);
    // Registers one tag per name, with the help text of the same index when there is one.
    void AddTags(const std::vector<std::string>& nomes, const std::vector<std::string>& ajudas,
                 bool ehBloco);

    std::string DecodificarTagsFormatacao(std::string_view texto);
    std::string TraduzirTag(const std::string& tag);
    std::string TraduzirTagBloco(const std::string& tag, const std::string& conteudo);

    // One line per registered tag: its name, and with `incluiAjuda` " - Bloco" for block
    // tags and " - " with its help text.
    void RetornarTags(std::vector<std::string>& lista, bool incluiAjuda) const;

    // The next tag at or after `inicio`: from a "<" (the last of several before the
    // closing ">") up to and including the first ">" after it.
    static TagAchada AcharProximaTag(std::string_view texto, size_t inicio);

  private:
    TPdvTags FTags;
    bool FTraduzirTags = true;
    bool FIgnorarTags = false;
    int FNivel = 0;
};
