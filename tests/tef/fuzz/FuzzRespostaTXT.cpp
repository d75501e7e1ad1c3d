// libFuzzer target: the bytes as an exchange file the gateway program wrote (read into a response
// record, copied, judged as possibly half-written) and as one field value through every reading
// of the value codec. Besides the sanitizers, it checks that a date, time or timestamp read from a
// field reads back the same once written.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tef/EPdvTEF.h"
#include "tef/TPdvInformacao.h"
#include "tef/TPdvTEFD.h"
#include "tef/TPdvTEFDDial.h"
#include "tef/TPdvTEFRespostas.h"

namespace {

void Confere(bool condicao) {
    if (!condicao) {
        std::abort();
    }
}

void Resposta(std::string_view bytes) {
    TPdvTEFDRespTXT resp;
    try {
        resp.Conteudo().CarregaBytes(bytes);
        resp.ConteudoToProperty();
    } catch (const EConvertError&) {
        return;  // a date field with too few digits: refused, as it must be
    }
    Confere(resp.QtdLinhasComprovante <= TPdvTEFDRespTXT::kMaximoSequencia);
    Confere(resp.ImagemComprovante1aVia.size() <= 999 && resp.ImagemComprovante2aVia.size() <= 999);
    Confere(resp.Parcelas.size() <= 999);
    (void)resp.TransacaoAprovada();
    (void)resp.Conteudo().Texto();

    TPdvTEFDRespTXT copia;
    copia.Assign(resp);
    Confere(copia.Conteudo().Conteudo() == resp.Conteudo().Conteudo());
    Confere(copia.ImagemComprovante1aVia == resp.ImagemComprovante1aVia);

    TPdvTEFDRespostasPendentes lista;
    auto item = std::make_unique<TPdvTEFDRespTXT>();
    item->Assign(resp);
    lista.Add(std::move(item));
    try {
        (void)lista.TotalPago();
        (void)lista.SaldoRestante();
    } catch (const EConvertError&) {
    }
}

void Incompleta(std::string_view bytes) {
    static TPdvTEFD tef;
    tef.TEFDial().Req().SetHeader("CRT");
    tef.TEFDial().Req().SetID(17);
    (void)tef.TEFDial().RespostaIncompleta(bytes);
}

void Codec(std::string_view bytes) {
    TPdvInformacao info;
    info.SetAsString(std::string(bytes));
    (void)info.AsInteger();
    (void)info.AsInt64();
    const double valor = info.AsFloat();
    TPdvInformacao escrita;
    try {
        escrita.SetAsFloat(valor);
    } catch (const EConvertError&) {
    }
    try {
        const tef::TDateTime data = info.AsDate();
        if (data != 0) {
            escrita.SetAsDate(data);
            Confere(escrita.AsDate() == data);
        }
    } catch (const EConvertError&) {
    }
    const tef::TDateTime hora = info.AsTime();
    if (hora != 0) {
        escrita.SetAsTime(hora);
        Confere(escrita.AsTime() == hora);
    }
    const tef::TDateTime momento = info.AsTimeStamp();
    if (momento != 0) {
        escrita.SetAsTimeStamp(momento);
        Confere(escrita.AsTimeStamp() == momento);
    }
    TPdvTEFLinha linha;
    linha.SetLinha(info.AsString());
    (void)linha.Chave();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Resposta(bytes);
    Incompleta(bytes);
    if (size <= 64) {
        Codec(bytes);
    }
    return 0;
}
