/*
 * Builds the transport object for a kind of port. Each case hands the shared port settings by
 * address, and moves the log callback, into the constructor of one transport class. Files and
 * parallel ports share a class. dtNenhum, and any value the switch does not list, gets the base
 * TPdvDeviceClass.
 */
#include "posprinter/CriarTransporte.h"

#include "posprinter/TPdvDeviceHook.h"
#include "posprinter/TPdvDeviceLPT.h"
#include "posprinter/TPdvDeviceNo.h"
#include "posprinter/TPdvDeviceRaw.h"
#include "posprinter/TPdvDeviceSerial.h"
#include "posprinter/TPdvDeviceTCP.h"

namespace posprinter {

namespace {

// Every transport is built the same way: a pointer to the caller's settings, which it keeps, and
// the log callback, which it takes over.
template <class Transporte>
std::unique_ptr<TPdvDeviceClass> Criar(const AjustesPorta& ajustes, RegistroLog log) {
    return std::make_unique<Transporte>(&ajustes, std::move(log));
}

}  // namespace

std::unique_ptr<TPdvDeviceClass> CriarTransporte(TPdvDeviceType tipo, const AjustesPorta& ajustes,
                                                 RegistroLog log) {
    switch (tipo) {
        // A file path and a parallel device are both written as plain files, through the same
        // class.
        case TPdvDeviceType::dtFile:
        case TPdvDeviceType::dtParallel:
            return Criar<TPdvDeviceLPT>(ajustes, std::move(log));
        case TPdvDeviceType::dtSerial:
            return Criar<TPdvDeviceSerial>(ajustes, std::move(log));
        case TPdvDeviceType::dtTCP:
            return Criar<TPdvDeviceTCP>(ajustes, std::move(log));
        case TPdvDeviceType::dtRawPrinter:
            return Criar<TPdvDeviceRaw>(ajustes, std::move(log));
        case TPdvDeviceType::dtHook:
            return Criar<TPdvDeviceHook>(ajustes, std::move(log));
        case TPdvDeviceType::dtUSB:
            return Criar<TPdvDeviceWinUSB>(ajustes, std::move(log));
        case TPdvDeviceType::dtBlueTooth:
            return Criar<TPdvDeviceBlueTooth>(ajustes, std::move(log));
        case TPdvDeviceType::dtNenhum:
            break;
    }
    // Reached for dtNenhum and for any unlisted value, so the caller always gets an object and
    // never nullptr.
    return Criar<TPdvDeviceClass>(ajustes, std::move(log));
}

}  // namespace posprinter
