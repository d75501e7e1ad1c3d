#pragma once

#include <string>
#include <vector>

// A card receipt as the payment gateway sends it: 40 lines of 48 columns or less, with the tags
// the receipts of this system carry and Portuguese accented letters.
inline std::vector<std::string> CupomTipico() {
    return {
        "</zera>",
        "</ce><e><n>REDE CARTÕES</n></e>",
        "</linha_dupla>",
        "<ce>COMPROVANTE DE VENDA - CRÉDITO</ce>",
        "<ce>VIA DO ESTABELECIMENTO</ce>",
        "</linha_simples>",
        "</ae>LOJA CENTRO - SÃO JOSÉ DOS CAMPOS",
        "CNPJ: 12.345.678/0001-90",
        "ENDEREÇO: AV. ANDRÔMEDA, 1500 - LOJA 12",
        "TERMINAL: PDV00123         ESTAB: 000012345678",
        "DATA: 12/12/2026           HORA: 14:35:21",
        "</linha_simples>",
        "<n>CARTÃO:</n> ************1234",
        "<n>BANDEIRA:</n> MASTERCARD CRÉDITO",
        "<n>TITULAR:</n> JOÃO DA CONCEIÇÃO",
        "MODO DE ENTRADA: CHIP COM SENHA",
        "</linha_simples>",
        "<ad>VALOR APROVADO: R$ 1.234,50</ad>",
        "<ad>PARCELAS: 3 x R$ 411,50</ad>",
        "<ad>1ª PARCELA: 12/01/2027</ad>",
        "</linha_simples>",
        "NSU HOST: 000123456789       NSU: 987654",
        "AUTORIZAÇÃO: A1B2C3          REDE: 004",
        "AID: A0000000041010",
        "ARQC: 1F2E3D4C5B6A7988",
        "</linha_simples>",
        "<c>TRANSAÇÃO AUTORIZADA MEDIANTE USO DE SENHA PESSOAL.</c>",
        "<c>RECONHEÇO E PAGAREI A IMPORTÂNCIA ACIMA.</c>",
        "",
        "<ce>______________________________</ce>",
        "<ce>ASSINATURA DO CLIENTE</ce>",
        "",
        "</ce><qrcode>https://exemplo.com.br/cupom/000123456789</qrcode>",
        "</ae>",
        "<ce><code128>000123456789</code128></ce>",
        "</linha_dupla>",
        "<ce><s>OBRIGADO PELA PREFERÊNCIA</s></ce>",
        "<ce>VOLTE SEMPRE!</ce>",
        "</pular_linhas>",
        "</corte_total>",
    };
}
