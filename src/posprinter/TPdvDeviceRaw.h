#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "posprinter/TPdvDeviceClass.h"

// A printer installed in CUPS, sent raw jobs: "RAW:name", "RAW:*" or "*" (the default
// printer), or the bare name of an installed printer. The printer is chosen once per
// activation; every conversation with the scheduler has its deadline
// (platform::PrintSchedulerDeadline), and one it does not answer fails with a message saying so.
class TPdvDeviceRaw : public TPdvDeviceClass {
  public:
    using TPdvDeviceClass::TPdvDeviceClass;

    void Conectar(const std::string& porta, int timeOutMilissegundos) override;
    void EnviaString(std::string_view dados) override;
    const char* NomeClasse() const override { return "TPdvDeviceRaw"; }

    // The printer a port string names, as chosen at activation.
    static std::string EscolherImpressora(const std::string& porta);
    // The installed printers, as CUPS lists them, and the default one (empty when none).
    // Throws EPdvDeviceException when the scheduler cannot be reached or does not answer.
    static std::vector<std::string> Impressoras(std::string* padrao = nullptr);
    // Whether `nome` can name a CUPS queue at all: printable characters without blanks, "/",
    // "\" or "#", at most 127 bytes. Only such names are looked up.
    static bool PodeSerFila(std::string_view nome);

  private:
    std::string FImpressora;  // chosen by Conectar
};
