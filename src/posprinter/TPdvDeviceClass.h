#pragma once

#include <string>
#include <string_view>

#include "posprinter/AjustesPorta.h"

// A transport under the device port. This base discards what it is given (the "NULL" port);
// the transports of each kind of port derive from it. posprinter::CriarTransporte makes them,
// each with its device's settings, which it only reads, and the device's trace as its log.
class TPdvDeviceClass {
  public:
    // Fails with "Dono de TPdvDeviceClass deve ser TPdvDevice" without a device's settings.
    TPdvDeviceClass(const posprinter::AjustesPorta* ajustes, posprinter::RegistroLog log);
    virtual ~TPdvDeviceClass() = default;
    TPdvDeviceClass(const TPdvDeviceClass&) = delete;
    TPdvDeviceClass& operator=(const TPdvDeviceClass&) = delete;

    virtual int GetMaxSendBandwidth() const { return 0; }
    virtual int GetTimeOutMilissegundos() const { return 100; }
    virtual void SetMaxSendBandwidth(int) {}
    virtual void SetTimeOutMilissegundos(int) {}
    virtual bool PedirPermissoes() { return true; }
    virtual void Conectar(const std::string& porta, int timeOutMilissegundos);
    virtual void Desconectar(bool ignorarErros = false);
    virtual bool EmLinha(int) { return true; }
    virtual int BytesParaLer() { return 0; }
    virtual void EnviaString(std::string_view) {}
    void EnviaByte(unsigned char byte);
    virtual std::string LeString(int timeOutMilissegundos, int numBytes,
                                 const std::string& terminador);
    // One byte read within the timeout; 0 when nothing came.
    unsigned char LeByte(int timeOutMilissegundos);
    virtual void Limpar();
    // The device's line settings changed: a transport with an open line applies them now.
    virtual void AplicarAjustes() {}

    const std::string& Porta() const { return FPorta; }
    virtual const char* NomeClasse() const { return "TPdvDeviceClass"; }

  protected:
    const posprinter::AjustesPorta& Ajustes() const { return *FAjustes; }
    void GravarLog(const std::string& linha) const;

  private:
    const posprinter::AjustesPorta* FAjustes;
    posprinter::RegistroLog FLog;
    std::string FPorta;
};
