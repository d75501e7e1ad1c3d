#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "tef/TPdvTEFDResp.h"

// A list that owns its responses.
class TPdvTEFRespostas {
  public:
    virtual ~TPdvTEFRespostas() = default;

    int Count() const { return static_cast<int>(FItens.size()); }
    bool Empty() const { return FItens.empty(); }
    TPdvTEFResp& operator[](int indice) const { return *FItens.at(static_cast<size_t>(indice)); }
    TPdvTEFResp& Items(int indice) const { return (*this)[indice]; }

    // Adds at the end (or before `indice`) and returns the index.
    int Add(std::unique_ptr<TPdvTEFResp> Item);
    void Insert(int indice, std::unique_ptr<TPdvTEFResp> Item);
    // Frees the response at `indice`.
    void Delete(int indice);
    // Frees every response.
    void Clear() { FItens.clear(); }

    auto begin() const { return FItens.begin(); }
    auto end() const { return FItens.end(); }

  private:
    std::vector<std::unique_ptr<TPdvTEFResp>> FItens;
};

// The approved responses of a sale that still have to be confirmed, printed or undone. The totals
// are rounded to cents with halves to even.
class TPdvTEFRespostasPendentes : public TPdvTEFRespostas {
  public:
    // The sum of ValorTotal minus Saque.
    double TotalPago() const;
    // Minus the sum of Desconto.
    double TotalDesconto() const;
};

class TPdvTEFDRespostasPendentes : public TPdvTEFRespostasPendentes {
  public:
    // What the sale has left to pay on the host (set before each payment).
    double SaldoAPagar() const { return FSaldoAPagar; }
    void SetSaldoAPagar(double valor) { FSaldoAPagar = valor; }
    // SaldoAPagar minus what the gateway responses not yet registered on the host (OrdemPagamento
    // 0) pay: ValorTotal minus Saque plus Desconto.
    double SaldoRestante() const;

  private:
    double FSaldoAPagar = 0;
};
