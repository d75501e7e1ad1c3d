#pragma once

#include <string>
#include <string_view>

class TPdvDevice;

// A transport under the device port. This base discards what it is given (the "NULL" port);
// the transports of each kind of port derive from it.
class TPdvDeviceClass {
  public:
    // Fails with "Dono de TPdvDeviceClass deve ser TPdvDevice" without an owner device.
    explicit TPdvDeviceClass(TPdvDevice* dono);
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

    const std::string& Porta() const { return FPorta; }
    virtual const char* NomeClasse() const { return "TPdvDeviceClass"; }

  protected:
    TPdvDevice& Dono() const { return *FDono; }

  private:
    TPdvDevice* FDono;
    std::string FPorta;
};
