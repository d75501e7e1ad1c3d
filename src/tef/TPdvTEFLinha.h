#pragma once

#include <cstdint>
#include <string>

#include "tef/TPdvInformacao.h"

// The key of a field: the identification left-padded with "0" to at least three digits, "-",
// the sequence as exactly three digits. NomeCampo(1, 0) is "001-000", NomeCampo(1000, 5) is
// "1000-005". Sequences are kept within 0..999 by the callers.
std::string NomeCampo(int Identificacao, int Sequencia);

// One line of an exchange file, "NNN-SSS = value", parsed into its parts.
class TPdvTEFLinha {
  public:
    // The raw line; when only the parts were set, the key, " = " and the value.
    std::string Linha() const;
    // Parses the text again only when it differs from the one held. A line without " = " reads
    // as field 000-000 with an empty value (TPdvTEFArquivo readers skip such lines).
    void SetLinha(const std::string& linha);

    // Whether the line held has the " = " that makes it a field.
    bool EhCampo() const { return FEhCampo; }

    std::int32_t Identificacao() const { return FIdentificacao; }
    void SetIdentificacao(std::int32_t identificacao);
    std::int16_t Sequencia() const { return FSequencia; }
    void SetSequencia(std::int16_t sequencia);

    // The text before " = ", or the key formed from the parts when no raw line is held.
    std::string Chave() const;

    const TPdvInformacao& Informacao() const { return FInformacao; }
    TPdvInformacao& Informacao() { return FInformacao; }

  private:
    std::string FLinha;
    bool FEhCampo = false;
    bool FPartesDefinidas = false;
    std::int32_t FIdentificacao = 0;
    std::int16_t FSequencia = 0;
    TPdvInformacao FInformacao;
};
