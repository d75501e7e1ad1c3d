#pragma once

#include "posprinter/CanalAsio.h"
#include "posprinter/TPdvDeviceClass.h"

// A serial port: "COMn" (this machine's n-th serial port, /dev/ttyS(n-1)) or the path of a
// terminal device such as /dev/ttyUSB0 or /dev/pts/3.
class TPdvDeviceSerial : public TPdvDeviceClass {
  public:
    using TPdvDeviceClass::TPdvDeviceClass;

    int GetMaxSendBandwidth() const override { return Ajustes().MaxBandwidth; }
    int GetTimeOutMilissegundos() const override { return Ajustes().TimeOutMilissegundos; }
    void Conectar(const std::string& porta, int timeOutMilissegundos) override;
    void Desconectar(bool ignorarErros = false) override;
    bool EmLinha(int timeOutMilissegundos) override;
    int BytesParaLer() override;
    void EnviaString(std::string_view dados) override;
    std::string LeString(int timeOutMilissegundos, int numBytes,
                         const std::string& terminador) override;
    void Limpar() override;
    // Speed, data bits, parity, stop bits and flow control, on the open port.
    void AplicarAjustes() override;
    const char* NomeClasse() const override { return "TPdvDeviceSerial"; }

    bool Aberta() const { return FCanal.Aberto(); }
    // The device file behind a serial port string ("COM3" is /dev/ttyS2).
    static std::string CaminhoDispositivo(const std::string& porta);

  private:
    posprinter::CanalAsio<boost::asio::serial_port> FCanal;
};
