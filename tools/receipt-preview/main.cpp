// receipt-preview INPUT OUTPUT.png: draws the bytes sent to a receipt printer (for example the
// file of a FILE: port) as a picture of the paper roll. "-" reads standard input.
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "Bobina.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "uso: receipt-preview ENTRADA SAIDA.png   (\"-\" lê a entrada padrão)\n";
        return 2;
    }
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);

    std::string bytes;
    const std::string entrada = argv[1];
    if (entrada == "-") {
        bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(entrada, std::ios::binary);
        if (!in) {
            std::cerr << "receipt-preview: não foi possível ler " << entrada << "\n";
            return 1;
        }
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const QImage imagem = preview::Desenhar(preview::Ler(bytes));
    if (!imagem.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::cerr << "receipt-preview: não foi possível gravar " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
