#pragma once

#include <filesystem>
#include <string>

#include "posprinter/TPdvDevice.h"
#include "support/TempDir.h"

namespace testbytes {

// A sysfs tree with one USB receipt printer (/dev/usb/lp0, an Epson TM-T20, protocol 1) and one
// USB serial adapter that the table calls a label printer (/dev/ttyUSB0), and the
// identification table that names them.
class SysfsFalso {
  public:
    SysfsFalso() {
        Dispositivo("devices/usb1/1-1", "04b8", "0e03", "usbmisc", "lp0");
        Dispositivo("devices/usb1/1-2", "1a86", "7523", "tty", "ttyUSB0");
    }

    void Aplicar(TPdvDevice& device) const {
        device.SetRaizSysfs(dir_.path().string());
        device.TabelaUSB =
            "[Vendors]\n04b8=Epson\n1a86=QinHeng\n\n[04b8]\n0e03=TM-T20;1;1\n\n"
            "[1a86]\n7523=Etiquetas;2;0\n";
    }

  private:
    void Dispositivo(const char* usb, const char* vendor, const char* produto, const char* classe,
                     const char* nome) {
        namespace fs = std::filesystem;
        const fs::path dispositivo = dir_.path() / usb;
        const fs::path interface = dispositivo / "1.0";
        fs::create_directories(interface);
        support::WriteFile(dispositivo / "idVendor", std::string(vendor) + "\n");
        support::WriteFile(dispositivo / "idProduct", std::string(produto) + "\n");
        fs::create_directories(dir_.path() / "class" / classe / nome);
        fs::create_directory_symlink(interface, dir_.path() / "class" / classe / nome / "device");
    }

    support::TempDir dir_;
};

}  // namespace testbytes
