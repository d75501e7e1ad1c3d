#pragma once

#include <string>

#include "tef/TPdvInformacao.h"

// Who the application is, for gateways whose requests carry it (the TEF Dial exchange puts none
// of it into its requests). Each setter stores the value without its leading and trailing blanks.
class TPdvTEFDIdentificacao {
  public:
    const std::string& NomeAplicacao() const { return FNomeAplicacao; }
    void SetNomeAplicacao(const std::string& valor) { FNomeAplicacao = tef::Trim(valor); }
    const std::string& VersaoAplicacao() const { return FVersaoAplicacao; }
    void SetVersaoAplicacao(const std::string& valor) { FVersaoAplicacao = tef::Trim(valor); }
    const std::string& SoftwareHouse() const { return FSoftwareHouse; }
    void SetSoftwareHouse(const std::string& valor) { FSoftwareHouse = tef::Trim(valor); }
    const std::string& RazaoSocial() const { return FRazaoSocial; }
    void SetRazaoSocial(const std::string& valor) { FRazaoSocial = tef::Trim(valor); }
    const std::string& RegistroCertificacao() const { return FRegistroCertificacao; }
    void SetRegistroCertificacao(const std::string& valor) {
        FRegistroCertificacao = tef::Trim(valor);
    }

  private:
    std::string FNomeAplicacao;
    std::string FVersaoAplicacao;
    std::string FSoftwareHouse;
    std::string FRazaoSocial;
    std::string FRegistroCertificacao;
};
