/*
 * Parses and rebuilds exchange-file lines of the form key, " = ", value. A line holds either raw
 * text, from which the parts are derived, or parts set one by one, from which the text and key are
 * formed on demand. FPartesDefinidas tells which of the two is in force, and setting any part
 * drops the raw text.
 */
#include "tef/TPdvTEFLinha.h"

#include "core/AsciiText.h"

// Sequences longer than three digits are cut to their first three: 1234 becomes "123".
std::string NomeCampo(int Identificacao, int Sequencia) {
    std::string id = std::to_string(Identificacao);
    if (id.size() < 3) {
        id.insert(0, 3 - id.size(), '0');
    }
    std::string seq = std::to_string(Sequencia);
    if (seq.size() < 3) {
        seq.insert(0, 3 - seq.size(), '0');
    }
    return id + "-" + seq.substr(0, 3);
}

namespace {

// Control characters are trimmed first; text that does not parse as an integer counts as 0.
int InteiroOuZero(std::string_view texto) {
    return core::ParseInteger<int>(core::TrimControls(texto)).value_or(0);
}

}  // namespace

void TPdvTEFLinha::SetLinha(const std::string& linha) {
    // An empty text is parsed again when parts were set, so SetLinha("") also drops those parts
    // and Linha() returns "".
    if (linha == FLinha && (!linha.empty() || !FPartesDefinidas)) {
        return;
    }
    FLinha = linha;
    FPartesDefinidas = false;
    // Looked for with a blank appended, so that "001-000 =" is a field with an empty value.
    const size_t p = (linha + " ").find(" = ");
    FEhCampo = p != std::string::npos;
    if (!FEhCampo) {
        FIdentificacao = 0;
        FSequencia = 0;
        FInformacao.SetAsString(std::string());
        return;
    }
    // The position of the character at the split is skipped whether or not it is "-". "001-000 =
    // X" gives identification 1, sequence 0, value "X".
    const std::string_view chave = std::string_view(linha).substr(0, p);
    // Split at the first "-", but never before the fourth character.
    size_t divisao = chave.find('-');
    if (divisao == std::string_view::npos || divisao < 3) {
        divisao = 3;
    }
    FIdentificacao = InteiroOuZero(chave.substr(0, std::min(divisao, chave.size())));
    FSequencia = static_cast<std::int16_t>(
        divisao + 1 < chave.size() ? InteiroOuZero(chave.substr(divisao + 1, 3)) : 0);
    // "001-000 =" has length 9 and " = " is found at 7 only because of the appended blank. 7 + 3
    // is past the end, so the value is empty.
    FInformacao.SetAsString(p + 3 <= linha.size() ? linha.substr(p + 3) : std::string());
}

void TPdvTEFLinha::SetIdentificacao(std::int32_t identificacao) {
    FIdentificacao = identificacao;
    // With the raw text gone, Linha and Chave are rebuilt from the parts, and the line counts as a
    // field.
    FLinha.clear();
    FPartesDefinidas = true;
    FEhCampo = true;
}

void TPdvTEFLinha::SetSequencia(std::int16_t sequencia) {
    FSequencia = sequencia;
    FLinha.clear();
    FPartesDefinidas = true;
    FEhCampo = true;
}

std::string TPdvTEFLinha::Chave() const {
    if (FLinha.empty()) {
        return FPartesDefinidas ? NomeCampo(FIdentificacao, FSequencia) : std::string();
    }
    const size_t p = (FLinha + " ").find(" = ");
    return p == std::string::npos ? std::string() : FLinha.substr(0, p);
}

std::string TPdvTEFLinha::Linha() const {
    if (FLinha.empty() && FPartesDefinidas) {
        return NomeCampo(FIdentificacao, FSequencia) + " = " + FInformacao.AsString();
    }
    return FLinha;
}
