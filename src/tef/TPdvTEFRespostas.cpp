/*
 * Keeps responses in a vector of unique_ptr, so deleting or clearing frees them. It also sums the
 * amounts of pending responses, rounding to cents with halves to even. Insert and Delete check the
 * index and throw std::out_of_range.
 */
#include "tef/TPdvTEFRespostas.h"

#include <stdexcept>

#include "tef/Decimal.h"

namespace {

// Halves go to the even cent: 0.125 gives 0.12 and 0.375 gives 0.38.
double EmCentavosPar(double valor) {
    return tef::ArredondaDecimal(valor, 2, tef::Arredondamento::MeioParaPar);
}

}  // namespace

int TPdvTEFRespostas::Add(std::unique_ptr<TPdvTEFResp> Item) {
    FItens.push_back(std::move(Item));
    return Count() - 1;
}

void TPdvTEFRespostas::Insert(int indice, std::unique_ptr<TPdvTEFResp> Item) {
    // indice equal to Count is accepted and appends.
    if (indice < 0 || indice > Count()) {
        throw std::out_of_range("TPdvTEFRespostas::Insert");
    }
    FItens.insert(FItens.begin() + indice, std::move(Item));
}

void TPdvTEFRespostas::Delete(int indice) {
    if (indice < 0 || indice >= Count()) {
        throw std::out_of_range("TPdvTEFRespostas::Delete");
    }
    FItens.erase(FItens.begin() + indice);
}

double TPdvTEFRespostasPendentes::TotalPago() const {
    double total = 0;
    for (const auto& item : *this) {
        total += item->ValorTotal - item->Saque;
    }
    return EmCentavosPar(total);
}

double TPdvTEFRespostasPendentes::TotalDesconto() const {
    double total = 0;
    for (const auto& item : *this) {
        total += item->Desconto;
    }
    // Discounts of 1.00 and 0.50 give -1.50.
    return -EmCentavosPar(total);
}

double TPdvTEFDRespostasPendentes::SaldoRestante() const {
    double pagos = 0;
    for (const auto& item : *this) {
        // Responses that are not TPdvTEFDResp, and those with a nonzero OrdemPagamento, do not
        // reduce the balance.
        const auto* resp = dynamic_cast<const TPdvTEFDResp*>(item.get());
        if (resp != nullptr && resp->OrdemPagamento() == 0) {
            pagos += resp->ValorTotal - resp->Saque + resp->Desconto;
        }
    }
    // The paid sum is rounded, then the difference again. With SaldoAPagar 100 and one response of
    // ValorTotal 30, Saque 0 and Desconto 5, the result is 65.
    return EmCentavosPar(FSaldoAPagar - EmCentavosPar(pagos));
}
