#pragma once

#include <string>
#include <vector>

#include "tef/TPdvTEFDTipos.h"
#include "tef/TPdvTEFResp.h"

// The response of the gateway classes: which gateway produced it, and where the payment stands
// on the host.
class TPdvTEFDResp : public TPdvTEFResp {
  public:
    // Also copies TipoGP, IndiceFPG_ECF and OrdemPagamento from another TPdvTEFDResp.
    void Assign(const TPdvTEFResp& Source) override;
    // Adds 899-002 (IndiceFPG_ECF) and 899-003 (OrdemPagamento).
    void ProcessarTipoInterno(const TPdvTEFLinha& Linha) override;
    // Also empties IndiceFPG_ECF and sets OrdemPagamento to 0; TipoGP stays.
    void Clear() override;

    TPdvTEFDTipo TipoGP = gpNenhum;

    // The host's payment-method index; also writes field 899-002 (removed when empty).
    const std::string& IndiceFPG_ECF() const { return FIndiceFPG_ECF; }
    void SetIndiceFPG_ECF(const std::string& valor);
    // The order of the payment on the host (999: its receipt goes to a non-fiscal report); also
    // writes field 899-003, "0" included.
    int OrdemPagamento() const { return FOrdemPagamento; }
    void SetOrdemPagamento(int valor);

  protected:
    std::string FIndiceFPG_ECF;
    int FOrdemPagamento = 0;
};

// The response of the file-exchange gateways, read from the gateway program's status and
// response files.
class TPdvTEFDRespTXT : public TPdvTEFDResp {
  public:
    // Status 0 (also "00") or "P1" (any case).
    bool TransacaoAprovada() const override;
    // Interprets the lines: fields, receipt copies, instalments, the kind of transaction.
    void ConteudoToProperty() override;

    // The trailer field 999-999 was there and not empty.
    bool TrailerOk() const { return !Trailer.empty(); }

    // One leading and one trailing double quote removed; the inner text kept as it is.
    static std::string AjustaLinhaImagemComprovante(const std::string& Linha);

    // Receipt-line and instalment counts above this are read as this: no field sequence goes
    // further, and a corrupt count must not make the reading loop or allocate without end.
    static constexpr int kMaximoSequencia = 999;
};

namespace tef {

// Whether a status field (009-000) says approved: a number equal to 0, or "P1" in any case.
bool StatusAprovado(const std::string& status);

}  // namespace tef
