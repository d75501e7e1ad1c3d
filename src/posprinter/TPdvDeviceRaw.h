#pragma once

#include <string>
#include <vector>

#include "posprinter/TPdvDeviceClass.h"

// A printer installed in CUPS, sent raw jobs: "RAW:name", "RAW:*" or "*" (the default
// printer), or the bare name of an installed printer.
class TPdvDeviceRaw : public TPdvDeviceClass {
  public:
    using TPdvDeviceClass::TPdvDeviceClass;

    void Conectar(const std::string& porta, int timeOutMilissegundos) override;
    void EnviaString(std::string_view dados) override;
    const char* NomeClasse() const override { return "TPdvDeviceRaw"; }

    // The printer a port string names, chosen as at every write.
    static std::string EscolherImpressora(const std::string& porta);
    // The installed printers, as CUPS lists them, and the default one (empty when none).
    static std::vector<std::string> Impressoras(std::string* padrao = nullptr);
};
