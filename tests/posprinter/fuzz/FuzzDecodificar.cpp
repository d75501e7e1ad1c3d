// libFuzzer target: the tag processor and the receipt printer's decoding of arbitrary text.
// The first byte chooses the settings; the rest is the receipt text. Built and run by
// scripts/fuzz-posprinter.sh.
#include <cstddef>
#include <cstdint>
#include <string>

#include "posprinter/TPdvPosPrinter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t opcoes = data[0];
    const std::string texto(reinterpret_cast<const char*>(data + 1), size - 1);

    // The processor alone, with translators that echo what they get.
    TPdvTagProcessor processor;
    processor.AddTags({"<n>", "</n>", "<x>"}, {}, false);
    processor.AddTags({"<ce>", "<b>", "<ignorar_tags>"}, {}, true);
    processor.SetIgnorarTags((opcoes & 0x40) != 0);
    processor.OnTraduzirTag = [](const std::string& tag, std::string& t) { t = "{" + tag + "}"; };
    processor.OnTraduzirTagBloco = [](const std::string&, const std::string& c, std::string& t) {
        t = "[" + c + "]";
    };
    size_t pedacos = 0;
    processor.OnAdicionarBlocoResposta = [&](const std::string& p) { pedacos += p.size(); };
    const std::string decodificado = processor.DecodificarTagsFormatacao(texto);
    if (pedacos != decodificado.size() || processor.Nivel() != 0) {
        __builtin_trap();  // the streamed pieces must add up to the result
    }

    // The printer component, its bytes taken by the send handler.
    static const TPdvPosPrinterModelo modelos[] = {
        TPdvPosPrinterModelo::ppEscDiebold, TPdvPosPrinterModelo::ppEscPosEpson,
        TPdvPosPrinterModelo::ppTexto, TPdvPosPrinterModelo::ppEscDiebold};
    TPdvPosPrinter printer;
    printer.SetModelo(modelos[opcoes & 0x03]);
    printer.SetColunasFonteNormal((opcoes & 0x04) ? 255 : 48);
    printer.SetLinhasEntreCupons((opcoes & 0x08) ? 100 : 3);
    printer.SetIgnorarTags((opcoes & 0x40) != 0);
    printer.SetPorta("NULL");
    printer.OnEnviarStringDevice = [](const std::string&, bool& tratado) { tratado = true; };
    printer.Ativar();
    try {
        printer.Imprimir(texto, (opcoes & 0x10) != 0, true, (opcoes & 0x20) == 0,
                         (opcoes & 0x80) ? 2 : 1);
    } catch (const EPosPrinterException&) {
        // pictures that are not pictures, logo key codes out of range: refused, not a fault
    }
    return 0;
}
