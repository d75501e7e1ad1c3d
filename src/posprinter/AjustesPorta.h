#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "posprinter/TPdvDeviceTypes.h"

namespace posprinter {

// The vendor library's callbacks, used by "DLL" ports.
struct GanchosPorta {
    std::function<void(const std::string& porta, const std::string& params)> HookAtivar;
    std::function<void(const std::string& porta)> HookDesativar;
    std::function<void(const std::string& bytes)> HookEnviaString;
    std::function<std::string(int numBytes, int timeOutMilissegundos)> HookLeString;
};

struct AjustesSerial {
    int Baud = 9600;
    int Data = 8;
    TPdvSerialParity Parity = TPdvSerialParity::pNone;
    TPdvSerialStop Stop = TPdvSerialStop::s1;
    TPdvHandShake HandShake = TPdvHandShake::hsNenhum;
    bool HardFlow = false;
    bool SoftFlow = false;
};

// The device port's settings as its transport reads them. The device owns them, keeps them
// current and hands them to the one transport it makes, which only reads them: a setting
// changed while the port is open counts from the next write on.
struct AjustesPorta {
    TPdvDeviceType DeviceType = TPdvDeviceType::dtNenhum;
    int TimeOutMilissegundos = 3000;
    std::string NomeDocumento;  // trimmed; may be empty
    int SendBytesCount = 0;
    int SendBytesInterval = 0;
    int MaxBandwidth = 0;
    std::string RaizSysfs = "/sys";
    AjustesSerial Serial;
    const GanchosPorta* Ganchos = nullptr;

    // The document name of spooler jobs: "TPdvDevice" when none is set.
    std::string Documento() const;
    // How many bytes of a write of `total` go in one piece.
    size_t Pedaco(size_t total) const;
    // The settings that differ from the defaults, as "BAUD=19200 PARITY=E" and so on.
    std::string ParamsString() const;
};

// Where a transport writes its trace lines.
using RegistroLog = std::function<void(const std::string& linha)>;

}  // namespace posprinter
