#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Whether a tag stands alone or encloses a block of text up to its closing tag.
enum class TPdvTagTipo { ttSimples, ttBloco };

// One tag of the receipt text's tag language, such as "<ce>" or "</corte>".
class TPdvTag {
  public:
    const std::string& Nome() const { return FNome; }
    // Stored trimmed, with ASCII letters in lower case and the angle brackets ensured.
    void SetNome(std::string_view nome);
    const std::string& Ajuda() const { return FAjuda; }
    void SetAjuda(std::string ajuda) { FAjuda = std::move(ajuda); }
    bool EhBloco() const { return FEhBloco; }
    void SetEhBloco(bool bloco) { FEhBloco = bloco; }
    int Sequencia() const { return FSequencia; }
    void SetSequencia(int sequencia) { FSequencia = sequencia; }
    int Tamanho() const { return static_cast<int>(FNome.size()); }

  private:
    std::string FNome;
    std::string FAjuda;
    bool FEhBloco = false;
    int FSequencia = 0;
};

// The registered tags in registration order; owns them.
class TPdvTags {
  public:
    // Appends a new tag numbered after the last one and returns it.
    TPdvTag& New();
    // The first tag with this name (compared in lower case), or nullptr.
    const TPdvTag* AcharTag(std::string_view nome) const;

    size_t Count() const { return FItems.size(); }
    const TPdvTag& operator[](size_t i) const { return *FItems[i]; }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

  private:
    std::vector<std::unique_ptr<TPdvTag>> FItems;
};
