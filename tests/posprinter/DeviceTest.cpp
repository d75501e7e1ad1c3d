/*
 * Exercises the device layer that carries bytes to a point-of-sale printer: how a port string
 * picks a transport type and a transport object, the serial and timeout settings, and the trace
 * log. Most tests build a bare TPdvDevice, set a port with SetPorta, then call Ativar, send with
 * EnviaString or read with LeString, and finish with Desativar. The file-port fixture writes into
 * a temporary directory, and the hook test records each callback in lambdas. The USB tests apply a
 * fake sysfs tree before asking what hardware sits behind a port. Errors are checked through the
 * text Mensagem captures from the thrown exception.
 */
#include "posprinter/TPdvDevice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Bytes.h"
#include "SysfsFalso.h"
#include "posprinter/TPdvDeviceTCP.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

namespace {

using testbytes::Hex;
using testbytes::Mensagem;
using T = TPdvDeviceType;

// One row of the port table: the text given to SetPorta, what Porta() must hold afterwards, and
// the transport type that must be deduced. The name becomes the test's suffix through
// support::CaseName.
struct PortCase {
    std::string name;
    std::string porta;
    std::string armazenada;
    TPdvDeviceType tipo;
};

class PortStringTest : public testing::TestWithParam<PortCase> {};

// Normalisation and deduction are checked together, because SetPorta stores a cleaned string and
// DeviceType is derived from it.
TEST_P(PortStringTest, DeducesTheTransport) {
    TPdvDevice device;
    device.SetPorta(GetParam().porta);
    EXPECT_EQ(device.Porta(), GetParam().armazenada);
    EXPECT_EQ(device.DeviceType(), GetParam().tipo) << posprinter::NomeTipo(device.DeviceType());
}

// Rules shown by the rows: short COM and LPT names are trimmed and upper-cased ("  COM2 " becomes
// "COM2"), and every other port is stored as given. Prefixes such as TCP:, RAW: and FILE: match in
// any case, and FILE: wins over a NULL that follows it. A .txt name, or a path that fits no device
// pattern, is a file. Text that matches nothing, and the empty string, give dtNenhum.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortStringTest,
    testing::Values(
        PortCase{"SerialLowerCase", "com1", "COM1", T::dtSerial},
        PortCase{"SerialTrimmed", "  COM2 ", "COM2", T::dtSerial},
        PortCase{"SerialWindowsDevice", "\\\\.\\COM10", "\\\\.\\COM10", T::dtSerial},
        PortCase{"SerialUsbAdapter", "/dev/ttyUSB0", "/dev/ttyUSB0", T::dtSerial},
        PortCase{"SerialPseudoTerminal", "/dev/pts/7", "/dev/pts/7", T::dtSerial},
        PortCase{"Parallel", "lpt1", "LPT1", T::dtParallel},
        PortCase{"ParallelDevice", "/dev/lp0", "/dev/lp0", T::dtParallel},
        PortCase{"Tcp", "TCP:192.0.2.1", "TCP:192.0.2.1", T::dtTCP},
        PortCase{"TcpAnyCase", "tcp:impressora:9101", "tcp:impressora:9101", T::dtTCP},
        PortCase{"DefaultPrinter", "*", "*", T::dtRawPrinter},
        PortCase{"RawPrinter", "raw:Balcao", "raw:Balcao", T::dtRawPrinter},
        PortCase{"Null", "NULL", "NULL", T::dtNenhum},
        PortCase{"NullAndMore", "null:x", "null:x", T::dtNenhum},
        PortCase{"Bluetooth", "BTH:/dev/rfcomm0", "BTH:/dev/rfcomm0", T::dtBlueTooth},
        PortCase{"TextFileAnyCase", "cupom.TxT", "cupom.TxT", T::dtFile},
        PortCase{"FilePrefix", "file:/tmp/x.prn", "file:/tmp/x.prn", T::dtFile},
        PortCase{"FilePrefixBeatsNull", "FILE:NULL", "FILE:NULL", T::dtFile},
        PortCase{"Hook", "DLL:Epson", "DLL:Epson", T::dtHook},
        PortCase{"Usb", "USB", "USB", T::dtUSB},
        PortCase{"UsbDevicePath", "/dev/usb/lp0", "/dev/usb/lp0", T::dtUSB},
        PortCase{"UsbWindowsPath", "\\\\?\\USB#VID_04B8", "\\\\?\\USB#VID_04B8", T::dtUSB},
        PortCase{"PathIsAFile", "/var/tmp/cupom.prn", "/var/tmp/cupom.prn", T::dtFile},
        PortCase{"BackslashIsAFile", "C:\\cupom.prn", "C:\\cupom.prn", T::dtFile},
        PortCase{"Unknown", "impressora do balcao", "impressora do balcao", T::dtNenhum},
        PortCase{"Empty", "", "", T::dtNenhum}),
    support::CaseName());

// One device moved from port to port gets the transport of each kind of port in turn.
TEST(DeviceTest, EachKindOfPortGetsItsTransport) {
    // Expected transport class for each port, applied in this order to one device. FILE: and LPT
    // share TPdvDeviceLPT. The empty port at the end shows the device going back to the base
    // TPdvDeviceClass, which also serves NULL.
    const struct {
        const char* porta;
        const char* transporte;
    } casos[] = {
        {"NULL", "TPdvDeviceClass"},
        {"FILE:/tmp/x.prn", "TPdvDeviceLPT"},
        {"LPT1", "TPdvDeviceLPT"},
        {"COM1", "TPdvDeviceSerial"},
        {"TCP:192.0.2.1", "TPdvDeviceTCP"},
        {"RAW:Balcao", "TPdvDeviceRaw"},
        {"DLL:Epson", "TPdvDeviceHook"},
        {"USB", "TPdvDeviceWinUSB"},
        {"BTH:rfcomm0", "TPdvDeviceBlueTooth"},
        {"", "TPdvDeviceClass"},
    };
    TPdvDevice device;
    // Even before any SetPorta the device holds the base transport, so Dispositivo() is usable at
    // once.
    EXPECT_STREQ(device.Dispositivo().NomeClasse(), "TPdvDeviceClass");
    for (const auto& c : casos) {
        device.SetPorta(c.porta);
        EXPECT_STREQ(device.Dispositivo().NomeClasse(), c.transporte) << c.porta;
    }
}

// The timeout is kept in milliseconds and TimeOut() shows it in whole seconds: 3000 ms reads as 3
// and 300 ms reads as 1, while setting 0 seconds stores 1000 ms. NomeDocumento is trimmed in the
// same way as a port.
TEST(DeviceTest, DefaultsAndTimeoutView) {
    TPdvDevice device;
    EXPECT_EQ(device.TimeOutMilissegundos(), 3000);
    EXPECT_EQ(device.TimeOut(), 3);
    EXPECT_EQ(device.NomeDocumento(), "TPdvDevice");
    device.SetNomeDocumento("  Cupom ");
    EXPECT_EQ(device.NomeDocumento(), "Cupom");
    device.SetTimeOutMilissegundos(300);
    EXPECT_EQ(device.TimeOut(), 1);
    device.SetTimeOut(0);
    EXPECT_EQ(device.TimeOutMilissegundos(), 1000);
    EXPECT_EQ(device.Baud(), 9600);
    EXPECT_EQ(device.Data(), 8);
    EXPECT_EQ(device.ParamsString(), "");
}

// An empty port and an unrecognised one both refuse activation with the same message and leave the
// device inactive.
TEST(DeviceTest, ActivationNeedsAKnownPort) {
    TPdvDevice device;
    EXPECT_EQ(Mensagem([&] { device.Ativar(); }), "Porta não definida");
    device.SetPorta("impressora do balcao");
    EXPECT_EQ(Mensagem([&] { device.Ativar(); }), "Porta não definida");
    EXPECT_FALSE(device.Ativo());
}

// The NULL port accepts every write and answers a read with an empty string, so a printer can run
// with no hardware behind it.
TEST(DeviceTest, NullPortSwallowsEverything) {
    TPdvDevice device;
    device.SetPorta("NULL");
    device.Ativar();
    EXPECT_TRUE(device.Ativo());
    device.EnviaString("qualquer coisa");
    EXPECT_EQ(device.LeString(10, 1), "");
    device.SetAtivo(false);
    EXPECT_FALSE(device.Ativo());
}

// While the device is active SetPorta throws and keeps the old value. Passing the port already
// stored is accepted, so settings can be applied again without deactivating.
TEST(DeviceTest, PortCannotChangeWhileActive) {
    TPdvDevice device;
    device.SetPorta("NULL");
    device.Ativar();
    EXPECT_EQ(Mensagem([&] { device.SetPorta("COM1"); }),
              "Não é possível mudar a Porta com o Dispositivo Ativo");
    EXPECT_EQ(device.Porta(), "NULL");
    device.SetPorta("NULL");  // the same value is no change
}

// SetDeviceType is checked against the type deduced from the port. A TCP port cannot be declared
// serial, but a .txt file may be, and DeviceType then reports the declared type; declaring that
// file TCP is still refused.
TEST(DeviceTest, ExplicitTypeMustMatchThePort) {
    TPdvDevice device;
    device.SetPorta("TCP:127.0.0.1");
    EXPECT_EQ(Mensagem([&] { device.SetDeviceType(T::dtSerial); }),
              "Tipo de dispositivo informado não condiz com o valor da Porta");
    device.SetPorta("cupom.txt");
    device.SetDeviceType(T::dtSerial);  // file and serial may stand for each other
    EXPECT_EQ(device.DeviceType(), T::dtSerial);
    EXPECT_EQ(Mensagem([&] { device.SetDeviceType(T::dtTCP); }),
              "Tipo de dispositivo informado não condiz com o valor da Porta");
}

TEST(DeviceTest, TransportNeedsAnOwner) {
    // The check runs in the transport's constructor, so a null owner never yields a transport
    // object.
    EXPECT_EQ(Mensagem([] { TPdvDeviceClass semDono(nullptr, {}); }),
              "Dono de TPdvDeviceClass deve ser TPdvDevice");
}

// Baud must lie in 50..4000000 and data bits in 5..8. The handshake and the two flow flags are
// views of one setting, so SoftFlow(true) replaces RTS/CTS with XON/XOFF and SoftFlow(false)
// leaves no handshake at all.
TEST(DeviceTest, SerialSettingsRanges) {
    TPdvDevice device;
    EXPECT_EQ(Mensagem([&] { device.SetBaud(49); }),
              "Valor deve estar na faixa de 50 a 4000000.\n"
              "Normalmente os equipamentos Seriais utilizam: 9600");
    EXPECT_EQ(Mensagem([&] { device.SetData(9); }),
              "Valor deve estar na faixa de 5 a 8.\n"
              "Normalmente os equipamentos Seriais utilizam: 7 ou 8");
    device.SetHandShake(TPdvHandShake::hsRTS_CTS);
    EXPECT_TRUE(device.HardFlow());
    EXPECT_FALSE(device.SoftFlow());
    device.SetSoftFlow(true);
    EXPECT_EQ(device.HandShake(), TPdvHandShake::hsXON_XOFF);
    device.SetSoftFlow(false);
    EXPECT_EQ(device.HandShake(), TPdvHandShake::hsNenhum);
}

// Parsing takes keys in any case, allows spaces around "=", and reads a bare SOFTFLOW as a flag.
// Output is upper case in a fixed order, with parity as one letter, and HANDSHAKE is written
// together with its matching SOFTFLOW or HARDFLOW flag.
TEST(DeviceTest, ParamsStringBothWays) {
    TPdvDevice device;
    device.SetParamsString(
        " baud = 19200  parity=Even DATA=7 stop=1,5 softflow sendbytescount=64 ");
    EXPECT_EQ(device.Baud(), 19200);
    EXPECT_EQ(device.Parity(), TPdvSerialParity::pEven);
    EXPECT_EQ(device.Data(), 7);
    EXPECT_EQ(device.Stop(), TPdvSerialStop::s1eMeio);
    EXPECT_TRUE(device.SoftFlow());
    EXPECT_EQ(device.SendBytesCount(), 64);
    EXPECT_EQ(device.ParamsString(),
              "BAUD=19200 DATA=7 PARITY=E STOP=1,5 HANDSHAKE=XON/XOFF SOFTFLOW SENDBYTESCOUNT=64");

    // Writing starts from the defaults; a number that does not parse keeps the value.
    device.SetParamsString("BAUD=abc HANDSHAKE=RTS/CTS MAXBANDWIDTH=500");
    EXPECT_EQ(device.Baud(), 9600);
    EXPECT_EQ(device.Data(), 8);
    // SendBytesCount falls back to 0 as well. ParamsString leaves out every value still at its
    // default, which is why BAUD and DATA are missing, while the unknown-to-serial MAXBANDWIDTH is
    // echoed back.
    EXPECT_EQ(device.SendBytesCount(), 0);
    EXPECT_EQ(device.ParamsString(), "HANDSHAKE=RTS/CTS HARDFLOW MAXBANDWIDTH=500");
    device.SetParamsString("");
    EXPECT_EQ(device.ParamsString(), "");
}

// Reads the trace written so far.
std::string Ler(const std::string& arquivo) {
    return support::ReadFile(arquivo);
}

// One ArqLOG file collects activation, sends and failures. A failed Ativar writes the exception
// class and message before the exception reaches the caller, and the file opens with a "-- "
// header line.
TEST(DeviceTest, TraceShowsBytesReadableAndErrors) {
    support::TempDir dir;
    TPdvDevice device;
    device.SetArqLOG(dir.File("trace.log"));
    device.SetPorta("NULL");
    device.Ativar();
    // The explicit length of 7 keeps the NUL byte and the byte after it, which a C string literal
    // alone would cut off.
    device.EnviaString(std::string("\x1B@A\xC8\n\0\x1D", 7));
    device.Desativar();
    device.SetPorta("");
    EXPECT_THROW(device.Ativar(), EPdvDeviceException);
    const std::string trace = Ler(dir.File("trace.log"));
    EXPECT_NE(trace.find(" EnviaString: [ESC]@A[200][LF][NUL][GS]\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find(" EPdvDeviceException: Porta não definida\n"), std::string::npos);
    EXPECT_EQ(trace.rfind("-- ", 0), 0u);
}

// Bytes from space to tilde pass through unchanged. Every other byte becomes a bracketed name, or
// its decimal value where no name is given, as for 4, 31, 127 and 255.
TEST(DeviceTest, ReadableBytesTable) {
    std::string all;
    for (int b :
         {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 13, 17, 21, 27, 28, 29, 31, 32, 126, 127, 255}) {
        all.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(posprinter::BytesLegiveis(all),
              "[NUL][SOH][STX][ETX][4][ENQ][ACK][BS][TAB][LF][FF][CR][WAK][NAK][ESC][FS][GS]"
              "[31] ~[127][255]");
}

// Each test gets its own temporary directory and a fresh, inactive device.
class FilePortTest : public testing::Test {
  protected:
    support::TempDir dir;
    TPdvDevice device;
};

TEST_F(FilePortTest, ActivationEmptiesAndWritesAccumulate) {
    // The loop runs once with a FILE: prefix and once with a bare .TXT path. alvo strips the
    // five-character prefix, so both runs read the real file. Activation truncates the old
    // content, and later sends append to it.
    for (const std::string& porta : {"FILE:" + dir.File("saida.prn"), dir.File("cupom.TXT")}) {
        const std::string alvo = porta.rfind("FILE:", 0) == 0 ? porta.substr(5) : porta;
        support::WriteFile(alvo, "velho");
        device.SetPorta(porta);
        device.Ativar();
        EXPECT_EQ(support::ReadFile(alvo), "");
        device.EnviaString("um ");
        device.EnviaString(Hex("1B 40 0A"));
        EXPECT_BYTES(support::ReadFile(alvo), "um " + Hex("1B 40 0A"));
        device.Desativar();
        // A new activation starts the file empty again.
        device.Ativar();
        EXPECT_EQ(support::ReadFile(alvo), "");
        device.Desativar();
    }
}

TEST_F(FilePortTest, ChunksArriveInOrder) {
    device.SetPorta("FILE:" + dir.File("saida.prn"));
    // With SendBytesCount at 3, the ten bytes go out in several writes, and the file must still
    // hold them whole and in order.
    device.SetSendBytesCount(3);
    device.Ativar();
    device.EnviaString("abcdefghij");
    EXPECT_EQ(support::ReadFile(dir.File("saida.prn")), "abcdefghij");
}

TEST_F(FilePortTest, AFifoIsNeverDeleted) {
    const std::string fifo = dir.File("fila");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The read end is opened first and non-blocking because, under POSIX, opening a FIFO for
    // writing waits until a reader exists. Without it, the device's Ativar would hang.
    const int leitor = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(leitor, 0);
    device.SetPorta("FILE:" + fifo);
    device.Ativar();
    device.EnviaString("abc");
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    char buffer[8] = {};
    // Reading the three bytes back shows they went into the FIFO itself, not into a regular file
    // made in its place.
    EXPECT_EQ(::read(leitor, buffer, sizeof buffer), 3);
    ::close(leitor);
}

// A missing parent directory makes activation fail with EFCreateError carrying the system's error
// text, and the device stays inactive.
TEST_F(FilePortTest, UnwritableTargetFailsActivation) {
    device.SetPorta("FILE:" + dir.File("nao/existe/saida.prn"));
    const std::string erro = Mensagem([&] { device.Ativar(); });
    EXPECT_EQ(erro.rfind("EFCreateError: ", 0), 0u) << erro;
    EXPECT_NE(erro.find("No such file or directory"), std::string::npos) << erro;
    EXPECT_FALSE(device.Ativo());
}

TEST_F(FilePortTest, DevicesAreNeverCreated) {
    // A parallel or USB port whose device node is missing fails; nothing is created.
    for (const std::string& porta : {std::string("LPT9"), std::string("/dev/usb/lp97")}) {
        // LPT9 maps to /dev/lp8, one number lower. Both nodes must be absent beforehand, or the
        // test could not tell creation from presence.
        const std::string node = porta == "LPT9" ? "/dev/lp8" : "/dev/usb/lp97";
        ASSERT_FALSE(std::filesystem::exists(node));
        device.SetPorta(porta);
        const std::string erro = Mensagem([&] { device.Ativar(); });
        EXPECT_EQ(erro.rfind("EFOpenError: ", 0), 0u) << erro;
        EXPECT_FALSE(std::filesystem::exists(node));
    }
}

// Every device call on a DLL: port goes to the Hook callbacks. Ativar passes the port and
// ParamsString, which is why the baud set before activation shows up as "BAUD=19200".
TEST(HookPortTest, CallbacksCarryEverything) {
    TPdvDevice device;
    std::vector<std::string> chamadas;
    device.HookAtivar = [&](const std::string& porta, const std::string& params) {
        chamadas.push_back("ativar " + porta + " [" + params + "]");
    };
    device.HookDesativar = [&](const std::string& porta) {
        chamadas.push_back("desativar " + porta);
    };
    device.HookEnviaString = [&](const std::string& bytes) {
        chamadas.push_back("envia " + bytes);
    };
    std::string fonte = "OK\r\nxs";
    // The hook hands out at most two bytes per call, so LeString has to loop. The first read
    // gathers "OK" and then "\r\n" to reach 4 bytes. The second gets "xs", stops at the terminator
    // "s" and returns "x".
    device.HookLeString = [&](int n, int) {
        std::string pedaco = fonte.substr(0, std::min<size_t>(2, static_cast<size_t>(n)));
        fonte.erase(0, pedaco.size());
        return pedaco;
    };
    device.SetPorta("DLL:Vendor");
    device.SetBaud(19200);
    device.Ativar();
    device.EnviaString("abc");
    EXPECT_EQ(device.LeString(500, 4), "OK\r\n");
    EXPECT_EQ(device.LeString(500, 6, "s"), "x");  // the terminator is cut
    device.Desativar();
    EXPECT_EQ(chamadas, (std::vector<std::string>{"ativar DLL:Vendor [BAUD=19200]", "envia abc",
                                                  "desativar DLL:Vendor"}));
}

// Host and port are split after a TCP: prefix in any case. A missing port, or an empty one after
// the colon, gives 9100.
TEST(TcpPortStringTest, HostAndPort) {
    std::string host;
    std::string porta;
    TPdvDeviceTCP::SepararHostPorta("TCP:10.0.0.5", host, porta);
    EXPECT_EQ(host + " " + porta, "10.0.0.5 9100");
    TPdvDeviceTCP::SepararHostPorta("tcp:impressora:9101", host, porta);
    EXPECT_EQ(host + " " + porta, "impressora 9101");
    TPdvDeviceTCP::SepararHostPorta("TCP:h:", host, porta);
    EXPECT_EQ(host + " " + porta, "h 9100");
}

class UsbIdentificationTest : public testing::Test {
  protected:
    // The fake tree is applied in the constructor, before any test sets a port, so every lookup
    // reads it.
    UsbIdentificationTest() { sysfs.Aplicar(device); }

    testbytes::SysfsFalso sysfs;
    TPdvDevice device;
};

TEST_F(UsbIdentificationTest, KnownPrinterAndOtherHardware) {
    int tipo = -1;
    int protocolo = -1;
    device.SetPorta("/dev/usb/lp0");
    // The values are what the fake tree yields: the printer node gives 1 and 1, the serial adapter
    // 2 and 0, and a non-USB port sets both outputs back to 0.
    device.DetectarTipoEProtocoloDispositivoUSB(tipo, protocolo);
    EXPECT_EQ(tipo, 1);
    EXPECT_EQ(protocolo, 1);

    device.SetPorta("/dev/ttyUSB0");
    device.DetectarTipoEProtocoloDispositivoUSB(tipo, protocolo);
    EXPECT_EQ(tipo, 2);
    EXPECT_EQ(protocolo, 0);

    device.SetPorta("TCP:127.0.0.1");
    device.DetectarTipoEProtocoloDispositivoUSB(tipo, protocolo);
    EXPECT_EQ(tipo, 0);
    EXPECT_EQ(protocolo, 0);

    std::vector<std::string> portas;
    // Only the printer node is listed, not the serial adapter that the fake tree also describes.
    device.AcharPortasUSB(portas);
    EXPECT_EQ(portas, std::vector<std::string>{"/dev/usb/lp0"});
}

}  // namespace
