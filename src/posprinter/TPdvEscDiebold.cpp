/*
 * Adapts the Epson ESC/POS command builder to Diebold printers. The constructor loads the Diebold
 * model data over the Epson data, and the overrides change the Code 128, QR code and logo commands
 * and report a fixed manufacturer instead of querying the printer.
 */
#include "posprinter/TPdvEscDiebold.h"

#include <algorithm>

#include "posprinter/DadosModelo.h"

using namespace std::string_view_literals;

TPdvEscDiebold::TPdvEscDiebold(const TPdvPosEstado* estado) : TPdvEscPosEpson(estado) {
    // Runs after the Epson constructor, so this model data replaces what that one applied.
    AplicarDados(posprinter::ModeloEscDiebold());
}

std::string TPdvEscDiebold::ComandoCodBarras(const std::string& tag, const std::string& codigo) {
    // "<code128c>" and every other tag keep the Epson handling.
    if (tag != "<code128>" && tag != "<code128a>" && tag != "<code128b>") {
        return TPdvEscPosEpson::ComandoCodBarras(tag, codigo);
    }
    // Code 128 without a set prefix: the length byte counts exactly the code that follows.
    return MontarCodBarras(0x49, codigo);
}

std::string TPdvEscDiebold::ComandoQrCode(const std::string& codigo) {
    const TPdvPosConfigQRCode cfg = posprinter::Limitado(Estado().ConfigQRCode);
    const std::string_view esc = "\x1B\x28\x6B"sv;
    // Any alignment other than left is sent as '1'.
    const char alinhamento = Estado().Alinhamento == TPdvPosTipoAlinhamento::alEsquerda ? '0' : '1';
    std::string bytes;
    bytes += BlocoQrCode(esc, std::string{'\x31', '\x42', alinhamento});
    bytes += BlocoQrCode(esc, std::string{'\x31', '\x43', static_cast<char>(cfg.LarguraModulo)});
    bytes += BlocoQrCode(esc, std::string{'\x31', '\x45', static_cast<char>('0' + cfg.ErrorLevel)});
    bytes += BlocoQrCode(esc, DadosQrCode(codigo));
    bytes += BlocoQrCode(esc, "\x31\x51\x30");
    return bytes;
}

std::string TPdvEscDiebold::LerInfo() {
    // No printer query: the info list holds only this one entry.
    Info = {"Fabricante=Diebold"};
    return Info.front();
}

std::string TPdvEscDiebold::ComandoLogo() {
    // The two key codes spell the logo's number ("0" and "1" give 1), at most 9.
    const TPdvPosConfigLogo& cfg = Estado().ConfigLogo;
    int numero = 0;
    const auto digito = [](int c) { return c >= '0' && c <= '9'; };
    if (digito(cfg.KeyCode1) && digito(cfg.KeyCode2)) {
        // "1" and "5" give 15, capped to 9; key codes that are not both digits leave 0.
        numero = std::min((cfg.KeyCode1 - '0') * 10 + (cfg.KeyCode2 - '0'), 9);
    }
    return std::string("\x1D\x30\x39") + static_cast<char>(numero);
}
