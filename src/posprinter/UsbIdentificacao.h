#pragma once

#include <string>
#include <vector>

namespace posprinter {

// A USB device that prints or talks serial, as the kernel lists it under sysfs.
struct DispositivoUSB {
    std::string Caminho;  // its device node: /dev/usb/lp0, /dev/ttyUSB0, /dev/ttyACM0
    std::string Nome;     // the product name the device reports (may be empty)
    std::string Vendor;   // four hexadecimal digits, lower case
    std::string Produto;  // four hexadecimal digits, lower case
};

// USB printers (class usbmisc, lp*) and USB serial adapters (class tty, ttyUSB* and ttyACM*)
// below `raizSysfs` (normally "/sys"), ordered by device node.
std::vector<DispositivoUSB> DispositivosUSB(const std::string& raizSysfs);

// What the identification table says of a vendor and product id.
struct IdentificacaoUSB {
    bool Conhecido = false;
    std::string Fabricante;
    std::string Descricao;
    int Tipo = 0;       // 0 various, 1 receipt printer, 2 label printer, 3 fiscal module
    int Protocolo = 0;  // position of the printer model in the model list; 0 none
};

// Looks a device up in an identification table in settings-file form: "[Vendors]" maps vendor
// ids to names, and a section per vendor id maps product ids to "description;kind;protocol".
IdentificacaoUSB Identificar(const std::string& tabela, const std::string& vendor,
                             const std::string& produto);

// The table this program knows.
extern const char* const kTabelaIdentificacaoUSB;

}  // namespace posprinter
