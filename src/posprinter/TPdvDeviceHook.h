#pragma once

#include "posprinter/TPdvDeviceClass.h"

// A port driven by a vendor printer library ("DLL..."): every operation goes to the device's
// four hook callbacks; a missing callback makes the operation do nothing.
class TPdvDeviceHook : public TPdvDeviceClass {
  public:
    using TPdvDeviceClass::TPdvDeviceClass;

    void Conectar(const std::string& porta, int timeOutMilissegundos) override;
    void Desconectar(bool ignorarErros = false) override;
    void EnviaString(std::string_view dados) override;
    std::string LeString(int timeOutMilissegundos, int numBytes,
                         const std::string& terminador) override;
    void Limpar() override {}
    const char* NomeClasse() const override { return "TPdvDeviceHook"; }

  private:
    const posprinter::GanchosPorta& Ganchos() const;
};
