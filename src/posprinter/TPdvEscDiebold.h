#pragma once

#include "posprinter/TPdvEscPosEpson.h"

// Diebold receipt printers: ESC/POS with their own italic, expanded-off, QR, barcode and
// logo commands.
class TPdvEscDiebold : public TPdvEscPosEpson {
  public:
    explicit TPdvEscDiebold(const TPdvPosEstado* estado = nullptr);

    std::string ComandoCodBarras(const std::string& tag, const std::string& codigo) override;
    std::string ComandoQrCode(const std::string& codigo) override;
    std::string LerInfo() override;
    std::string ComandoLogo() override;
};
