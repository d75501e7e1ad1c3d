#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/serial_port.hpp>

#include <memory>

#include "posprinter/CanalAsio.h"
#include "posprinter/TPdvDeviceClass.h"
#include "posprinter/TPdvDeviceTypes.h"

// A serial port: "COMn" (this machine's n-th serial port, /dev/ttyS(n-1)) or the path of a
// terminal device such as /dev/ttyUSB0 or /dev/pts/3.
class TPdvDeviceSerial : public TPdvDeviceClass {
  public:
    explicit TPdvDeviceSerial(TPdvDevice* dono);
    ~TPdvDeviceSerial() override;

    int GetMaxSendBandwidth() const override { return FMaxBandwidth; }
    int GetTimeOutMilissegundos() const override { return FTimeOut; }
    void SetMaxSendBandwidth(int value) override { FMaxBandwidth = value; }
    void SetTimeOutMilissegundos(int value) override { FTimeOut = value; }
    void Conectar(const std::string& porta, int timeOutMilissegundos) override;
    void Desconectar(bool ignorarErros = false) override;
    bool EmLinha(int timeOutMilissegundos) override;
    int BytesParaLer() override;
    void EnviaString(std::string_view dados) override;
    std::string LeString(int timeOutMilissegundos, int numBytes,
                         const std::string& terminador) override;
    void Limpar() override;
    const char* NomeClasse() const override { return "TPdvDeviceSerial"; }

    int Baud() const { return FBaud; }
    void SetBaud(int value);
    int Data() const { return FData; }
    void SetData(int value);
    TPdvSerialParity Parity() const { return FParity; }
    void SetParity(TPdvSerialParity value);
    TPdvSerialStop Stop() const { return FStop; }
    void SetStop(TPdvSerialStop value);
    TPdvHandShake HandShake() const { return FHandShake; }
    void SetHandShake(TPdvHandShake value);
    bool HardFlow() const { return FHardFlow; }
    void SetHardFlow(bool value);
    bool SoftFlow() const { return FSoftFlow; }
    void SetSoftFlow(bool value);
    void RestaurarPadroes();

    bool Aberta() const { return FPorta.is_open(); }
    // The device file behind a serial port string ("COM3" is /dev/ttyS2).
    static std::string CaminhoDispositivo(const std::string& porta);

  private:
    void Configurar();

    int FBaud = 9600;
    int FData = 8;
    TPdvSerialParity FParity = TPdvSerialParity::pNone;
    TPdvSerialStop FStop = TPdvSerialStop::s1;
    TPdvHandShake FHandShake = TPdvHandShake::hsNenhum;
    bool FHardFlow = false;
    bool FSoftFlow = false;
    int FMaxBandwidth = 0;
    int FTimeOut = 3000;

    boost::asio::io_context FIo;
    boost::asio::serial_port FPorta{FIo};
    posprinter::CanalAsio FCanal;
};
