#pragma once

#include <memory>

#include "posprinter/AjustesPorta.h"
#include "posprinter/TPdvDeviceClass.h"
#include "posprinter/TPdvDeviceTypes.h"

namespace posprinter {

// The transport of a kind of port: files and parallel ports TPdvDeviceLPT, serial ports
// TPdvDeviceSerial, sockets TPdvDeviceTCP, CUPS printers TPdvDeviceRaw, vendor libraries
// TPdvDeviceHook, USB printers TPdvDeviceWinUSB, Bluetooth links TPdvDeviceBlueTooth, and no
// port the base, which discards what it is given. It reads `ajustes`, which must outlive it,
// and writes its trace lines to `log`.
std::unique_ptr<TPdvDeviceClass> CriarTransporte(TPdvDeviceType tipo, const AjustesPorta& ajustes,
                                                 RegistroLog log);

}  // namespace posprinter
