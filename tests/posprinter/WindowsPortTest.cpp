// The ports on Windows, where the Linux transport tests' peers (pseudo-terminals made by socat,
// fake sysfs trees, the CUPS queues) do not exist: a file and a printer share written byte for
// byte, a socket peer in the test, a COM port and an installed printer that are not there.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>

#include <string>
#include <thread>

#include "Bytes.h"
#include "posprinter/TPdvDevice.h"
#include "support/TempDir.h"

namespace {

namespace asio = boost::asio;
using testbytes::Hex;
using testbytes::Mensagem;

// Binary all the way: a line feed stays one byte, CR LF two, and Ctrl+Z is no end of file.
TEST(WindowsPort, AFileGetsTheBytesAsTheyAre) {
    support::TempDir dir;
    const std::string bytes = "linha\n" + Hex("1B 40 0D 0A 1A 00 FF") + "fim\r\n";
    for (const std::string& porta : {"FILE:" + dir.File("saida.prn"), dir.File("cupom.TXT")}) {
        const std::string alvo = porta.rfind("FILE:", 0) == 0 ? porta.substr(5) : porta;
        TPdvDevice device;
        device.SetPorta(porta);
        device.Ativar();
        device.EnviaString(bytes);
        device.Desativar();
        EXPECT_BYTES(support::ReadFile(alvo), bytes);
    }
}

TEST(WindowsPort, ATcpPrinterGetsTheBytes) {
    asio::io_context io;
    asio::ip::tcp::acceptor ouvinte(io, {asio::ip::make_address("127.0.0.1"), 0});
    const std::string bytes = Hex("1B 40") + "cupom de teste\n" + Hex("1D 56 00");
    std::string recebido(bytes.size(), '\0');
    std::thread impressora([&] {
        asio::ip::tcp::socket s(io);
        ouvinte.accept(s);
        asio::read(s, asio::buffer(recebido));
    });
    TPdvDevice device;
    device.SetPorta("TCP:127.0.0.1:" + std::to_string(ouvinte.local_endpoint().port()));
    device.Ativar();
    device.EnviaString(bytes);
    impressora.join();
    device.Desativar();
    EXPECT_BYTES(recebido, bytes);
}

TEST(WindowsPort, WhatIsNotThereIsSaidSo) {
    TPdvDevice device;
    device.SetPorta("COM99");
    EXPECT_EQ(Mensagem([&] { device.Ativar(); }), "Porta COM99 não encontrada");
    device.SetPorta("\\\\.\\COM98");
    EXPECT_EQ(Mensagem([&] { device.Ativar(); }), "Porta \\\\.\\COM98 não encontrada");
    device.SetPorta("RAW:Talvane sem impressora");
    EXPECT_EQ(Mensagem([&] { device.Ativar(); }),
              "Impressora não encontrada [Talvane sem impressora]");
}

}  // namespace
