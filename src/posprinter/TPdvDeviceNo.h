#pragma once

#include "posprinter/ArquivoDispositivo.h"
#include "posprinter/TPdvDeviceClass.h"

// A printer reached through a device node that stays open from `Conectar` to `Desconectar`
// (a USB printer, a Bluetooth serial link). The node is never created; writes and reads
// have the device's timeout as their deadline.
class TPdvDeviceNo : public TPdvDeviceClass {
  public:
    using TPdvDeviceClass::TPdvDeviceClass;

    void Conectar(const std::string& porta, int timeOutMilissegundos) override;
    void Desconectar(bool ignorarErros = false) override;
    void EnviaString(std::string_view dados) override;
    std::string LeString(int timeOutMilissegundos, int numBytes,
                         const std::string& terminador) override;
    const std::string& Caminho() const { return FCaminho; }

  protected:
    // The device node a port string stands for.
    virtual std::string CaminhoDaPorta(const std::string& porta) const = 0;

  private:
    std::string FCaminho;
    posprinter::Descritor FDescritor;
    int FTimeOut = 3000;
};

// A USB printer-class device: "USB" (the first USB printer present), "USB:/dev/usb/lp1",
// "USB:lp1" or the device path itself (/dev/usb/lp0).
class TPdvDeviceWinUSB : public TPdvDeviceNo {
  public:
    using TPdvDeviceNo::TPdvDeviceNo;
    const char* NomeClasse() const override { return "TPdvDeviceWinUSB"; }
    // The device node of a USB port string; "USB" alone is the first USB printer below
    // `raizSysfs`, or else the first USB serial adapter.
    static std::string Caminho(const std::string& porta, const std::string& raizSysfs);

  protected:
    std::string CaminhoDaPorta(const std::string& porta) const override;
};

// A paired Bluetooth printer bound to an RFCOMM device: "BTH:/dev/rfcomm0" or "BTH:rfcomm0".
class TPdvDeviceBlueTooth : public TPdvDeviceNo {
  public:
    using TPdvDeviceNo::TPdvDeviceNo;
    const char* NomeClasse() const override { return "TPdvDeviceBlueTooth"; }

  protected:
    std::string CaminhoDaPorta(const std::string& porta) const override;
};
