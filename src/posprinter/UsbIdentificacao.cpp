/*
 * Lists USB printers and USB serial adapters by walking the kernel's sysfs class directories and
 * reading the ids of the USB device above each interface. It also looks a vendor and product id up
 * in an identification table written like a settings file. The two parts share only the ids:
 * DispositivosUSB returns them in lower-case hex, and Identificar lower-cases its own inputs, so
 * both sides compare in lower case.
 */
#include "posprinter/UsbIdentificacao.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/AsciiText.h"
#include "posprinter/TPdvTag.h"

namespace posprinter {

namespace fs = std::filesystem;

// A "[Vendors]" section names vendors by id, and a section named by a vendor id maps its product
// ids to "description;kind;protocol".
const char* const kTabelaIdentificacaoUSB =
    "[Vendors]\n"
    "04b8=Epson\n"
    "\n"
    "[04b8]\n"
    "0e03=TM-T20;1;1\n";

namespace {

// Reads only the first line and trims control characters such as a trailing newline. A file that
// cannot be opened leaves `linha` empty, so a missing "product" file gives an empty name.
std::string LerLinha(const fs::path& arquivo) {
    std::ifstream in(arquivo);
    std::string linha;
    std::getline(in, linha);
    return std::string(core::TrimControls(linha));
}

}  // namespace

// Each class directory is scanned in turn, and a device is added only when a parent directory with
// an "idVendor" file is found.
std::vector<DispositivoUSB> DispositivosUSB(const std::string& raizSysfs) {
    std::vector<DispositivoUSB> dispositivos;
    const struct {
        const char* classe;
        const char* prefixoDev;
        std::vector<std::string> nomes;
    } classes[] = {{"usbmisc", "/dev/usb/", {"lp"}}, {"tty", "/dev/", {"ttyUSB", "ttyACM"}}};
    for (const auto& classe : classes) {
        std::error_code ec;
        const fs::path pasta = fs::path(raizSysfs) / "class" / classe.classe;
        // An error from the iterator, such as a missing "usbmisc" class directory, ends the scan
        // of that class quietly and moves on to the next one.
        for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
            const std::string nome = it->path().filename().string();
            // A prefix match on the entry name: "lp0" matches "lp" and "ttyACM1" matches "ttyACM",
            // while "ttyS0" matches neither tty prefix and is skipped.
            if (std::none_of(classe.nomes.begin(), classe.nomes.end(),
                             [&](const std::string& p) { return nome.rfind(p, 0) == 0; })) {
                continue;
            }
            // The interface's parents lead to the USB device that holds the ids.
            std::error_code ec2;
            // canonical follows the "device" link to the real interface directory, so parent_path
            // can climb the actual device tree.
            fs::path atual = fs::canonical(it->path() / "device", ec2);
            const fs::path raiz = fs::canonical(raizSysfs, ec2);
            // Climbs one directory at a time until one holds "idVendor". It stops at the sysfs
            // root or the filesystem root, so an interface with no USB parent is never searched
            // for beyond them.
            while (!ec2 && !atual.empty() && atual != raiz && atual != atual.root_path() &&
                   !fs::exists(atual / "idVendor")) {
                atual = atual.parent_path();
            }
            if (ec2 || !fs::exists(atual / "idVendor")) {
                continue;
            }
            DispositivoUSB d;
            // The node name is built from the class prefix and the entry name, so "lp0" under
            // usbmisc becomes "/dev/usb/lp0". Nothing here checks that the node exists.
            d.Caminho = classe.prefixoDev + nome;
            d.Vendor = core::LowerAscii(LerLinha(atual / "idVendor"));
            d.Produto = core::LowerAscii(LerLinha(atual / "idProduct"));
            d.Nome = LerLinha(atual / "product");
            dispositivos.push_back(std::move(d));
        }
    }
    // A plain string sort, so "/dev/ttyUSB10" comes before "/dev/ttyUSB2".
    std::sort(dispositivos.begin(), dispositivos.end(),
              [](const auto& a, const auto& b) { return a.Caminho < b.Caminho; });
    return dispositivos;
}

// Scans every line to the end, so when a key appears twice the later line overwrites what the
// earlier one set.
IdentificacaoUSB Identificar(const std::string& tabela, const std::string& vendor,
                             const std::string& produto) {
    IdentificacaoUSB id;
    const std::string v = core::LowerAscii(vendor);
    const std::string p = core::LowerAscii(produto);
    std::istringstream in(tabela);
    std::string linha;
    std::string secao;
    while (std::getline(in, linha)) {
        const std::string_view t = core::TrimControls(linha);
        // Blank lines and lines that begin with ';' are comments.
        if (t.empty() || t.front() == ';') {
            continue;
        }
        // Section names are lower-cased, so "[Vendors]" and "[04B8]" match the lower-case names
        // compared below.
        if (t.front() == '[' && t.back() == ']') {
            secao = core::LowerAscii(t.substr(1, t.size() - 2));
            continue;
        }
        const size_t igual = t.find('=');
        if (igual == std::string_view::npos) {
            continue;
        }
        const std::string chave = core::LowerAscii(core::TrimControls(t.substr(0, igual)));
        const std::string valor(core::TrimControls(t.substr(igual + 1)));
        // Keys are compared in lower case and values keep their case, so the vendor name is stored
        // as written.
        if (secao == "vendors" && chave == v) {
            id.Fabricante = valor;
        } else if (secao == v && chave == p) {
            std::istringstream campos(valor);
            std::string tipo;
            std::string protocolo;
            std::getline(campos, id.Descricao, ';');
            std::getline(campos, tipo, ';');
            std::getline(campos, protocolo, ';');
            // stoi throws on an empty or non-numeric field, as in "Impressora;x;1". Then both
            // numbers go back to 0, the description already read is kept, and Conhecido is not set
            // here.
            try {
                id.Tipo = std::stoi(tipo);
                id.Protocolo = std::stoi(protocolo);
                id.Conhecido = true;
            } catch (const std::exception&) {
                id.Tipo = 0;
                id.Protocolo = 0;
            }
        }
    }
    return id;
}

}  // namespace posprinter
