#pragma once

#include "posprinter/TPdvDeviceClass.h"

// A file ("FILE:path", or a path ending in .txt) or a parallel printer port ("LPTn", this
// machine's /dev/lp(n-1), or a /dev/lp path). Nothing stays open between writes: every write
// opens the target, writes and closes it again.
class TPdvDeviceLPT : public TPdvDeviceClass {
  public:
    using TPdvDeviceClass::TPdvDeviceClass;

    void Conectar(const std::string& porta, int timeOutMilissegundos) override;
    void Desconectar(bool ignorarErros = false) override;
    void EnviaString(std::string_view dados) override;
    const char* NomeClasse() const override { return "TPdvDeviceLPT"; }

    // The file or device a port string writes to.
    static std::string Alvo(const std::string& porta);

  private:
    bool EhArquivo() const;
    std::string FAlvo;
};
