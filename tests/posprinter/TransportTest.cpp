// The transports against real peers: a TCP listener in the test, a pseudo-terminal pair made
// by socat, the CUPS raw queues that scripts/cups-up.sh sets up, and a scheduler that never
// answers.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "Bytes.h"
#include "platform/PrintScheduler.h"
#include "posprinter/TPdvDevice.h"
#include "posprinter/TPdvDeviceRaw.h"
#include "posprinter/TPdvPosPrinter.h"
#include "support/CaseName.h"
#include "support/EnvGuard.h"
#include "support/Eventually.h"
#include "support/SilentServer.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

using testbytes::Hex;
using testbytes::Mensagem;

// Reads from `fd` (non-blocking) until `n` bytes came, the other side closed, or the tests'
// patience ran out.
std::string LerAte(int fd, size_t n) {
    std::string lido;
    support::Eventually(
        [&] {
            char buffer[4096];
            const ssize_t k = ::read(fd, buffer, std::min(sizeof buffer, n - lido.size()));
            if (k > 0) {
                lido.append(buffer, static_cast<size_t>(k));
            }
            return lido.size() >= n || k == 0;
        },
        support::kPatience, std::chrono::milliseconds(5));
    return lido;
}

// A listening socket on a free loopback port.
class Ouvinte {
  public:
    Ouvinte() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 4);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        porta_ = ntohs(a.sin_port);
    }
    ~Ouvinte() {
        if (cliente_ >= 0) {
            ::close(cliente_);
        }
        ::close(fd_);
    }
    int Porta() const { return porta_; }
    int Aceitar() {
        cliente_ = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        return cliente_;
    }

  private:
    int fd_ = -1;
    int cliente_ = -1;
    int porta_ = 0;
};

TEST(TcpTransportTest, SendsAndReadsOverTheSocket) {
    Ouvinte ouvinte;
    TPdvDevice device;
    device.SetPorta("TCP:127.0.0.1:" + std::to_string(ouvinte.Porta()));
    device.SetTimeOutMilissegundos(1000);
    device.Ativar();
    const int peer = ouvinte.Aceitar();
    ASSERT_GE(peer, 0);
    device.SetSendBytesCount(4);
    device.EnviaString(Hex("1B 40") + "cupom de teste" + Hex("1D 56 00"));
    EXPECT_BYTES(LerAte(peer, 19), Hex("1B 40") + "cupom de teste" + Hex("1D 56 00"));

    ASSERT_EQ(::write(peer, "\x16rest", 5), 5);
    EXPECT_EQ(device.LeByte(500), 0x16);
    EXPECT_EQ(device.LeString(500, 4), "rest");
    EXPECT_EQ(device.LeString(50, 1), "");  // nothing more within the timeout
    device.Desativar();
    // The printer sees the connection end, and nothing more before it.
    std::string depois;
    EXPECT_TRUE(support::Eventually([&] {
        char byte;
        const ssize_t k = ::read(peer, &byte, 1);
        depois.append(&byte, k > 0 ? 1 : 0);
        return k == 0;
    })) << "the connection stays open after Desativar";
    EXPECT_EQ(depois, "");
}

TEST(TcpTransportTest, RefusedConnectionIsTheSocketError) {
    int porta = 0;
    {
        Ouvinte fechado;  // a port that was free a moment ago and is closed now
        porta = fechado.Porta();
    }
    TPdvDevice device;
    device.SetPorta("TCP:127.0.0.1:" + std::to_string(porta));
    EXPECT_EQ(Mensagem([&] { device.Ativar(); }), "Connection refused");
    EXPECT_FALSE(device.Ativo());
}

TEST(TcpTransportTest, APeerThatStopsReadingCannotHangTheWrite) {
    Ouvinte ouvinte;
    TPdvDevice device;
    device.SetPorta("TCP:127.0.0.1:" + std::to_string(ouvinte.Porta()));
    device.SetTimeOutMilissegundos(200);
    device.Ativar();
    ASSERT_GE(ouvinte.Aceitar(), 0);
    // Far more than the socket buffers hold, and the peer never reads.
    const std::string muito(64 << 20, 'x');
    EXPECT_EQ(Mensagem([&] { device.EnviaString(muito); }), "Connection timed out");
    EXPECT_TRUE(device.Ativo());  // a failed write leaves the device active
}

// A pair of connected pseudo-terminals made by socat: the device opens one end, the test
// reads and writes the other.
class SerialTransportTest : public testing::Test {
  protected:
    void SetUp() override {
        const std::string a = "PTY,raw,echo=0,link=" + dir.File("a");
        const std::string b = "PTY,raw,echo=0,link=" + dir.File("b");
        const char* argv[] = {"socat", a.c_str(), b.c_str(), nullptr};
        ASSERT_EQ(
            posix_spawnp(&socat_, "socat", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        ASSERT_TRUE(support::Eventually([&] {
            return std::filesystem::exists(dir.File("a")) && std::filesystem::exists(dir.File("b"));
        })) << "socat made no terminals";
        porta = std::filesystem::canonical(dir.File("a")).string();
        outra = ::open(dir.File("b").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(outra, 0);
        termios tio{};
        tcgetattr(outra, &tio);
        cfmakeraw(&tio);
        tcsetattr(outra, TCSANOW, &tio);
    }
    void TearDown() override {
        device.Desativar();
        if (outra >= 0) {
            ::close(outra);
        }
        if (socat_ > 0) {
            // socat drains its terminals on SIGTERM, which a line held by flow control never
            // lets it finish: it gets a while, then it is killed.
            ::kill(socat_, SIGTERM);
            if (!support::Eventually([&] { return ::waitpid(socat_, nullptr, WNOHANG) != 0; })) {
                ::kill(socat_, SIGKILL);
                ::waitpid(socat_, nullptr, 0);
            }
        }
    }

    support::TempDir dir;
    pid_t socat_ = 0;
    std::string porta;  // /dev/pts/N
    int outra = -1;
    TPdvDevice device;
};

TEST_F(SerialTransportTest, WritesAndReadsThroughTheLine) {
    device.SetPorta(porta);
    ASSERT_EQ(device.DeviceType(), TPdvDeviceType::dtSerial);
    device.SetParamsString(
        "BAUD=19200 PARITY=E STOP=2");  // a pseudo-terminal takes 8 data bits only
    device.Ativar();
    const std::string bytes = Hex("1B 40 1B 74 02") + "linha" + Hex("0A 1D 56 00");
    device.EnviaString(bytes);
    EXPECT_BYTES(LerAte(outra, bytes.size()), bytes);

    // Chunks of 100 bytes with a pause after each arrive whole and in order.
    std::string mil;
    for (int i = 0; i < 1000; ++i) {
        mil.push_back(static_cast<char>('a' + i % 26));
    }
    device.SetSendBytesCount(100);
    device.SetSendBytesInterval(1);
    device.EnviaString(mil);
    EXPECT_EQ(LerAte(outra, 1000), mil);

    ASSERT_EQ(::write(outra, "status\r", 7), 7);
    EXPECT_EQ(device.LeString(1000, 0, "\r"), "status");
    EXPECT_TRUE(device.EmLinha(1));  // no handshake: on line at once
}

// A serial setting changed while the port is open reaches the line at once (stop bits and
// flow control: a pseudo-terminal drops parity and keeps 8 data bits whatever it is told).
TEST_F(SerialTransportTest, SettingsChangedWhileOpenReachTheLine) {
    device.SetPorta(porta);
    device.Ativar();
    const auto linha = [&] {
        const int fd = ::open(porta.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios tio{};
        EXPECT_EQ(tcgetattr(fd, &tio), 0);
        ::close(fd);
        return tio;
    };
    EXPECT_EQ(linha().c_cflag & CSTOPB, 0u);
    device.SetStop(TPdvSerialStop::s2);
    EXPECT_EQ(linha().c_cflag & CSTOPB, static_cast<tcflag_t>(CSTOPB));
    EXPECT_EQ(linha().c_iflag & (IXON | IXOFF), 0u);
    device.SetHandShake(TPdvHandShake::hsXON_XOFF);
    EXPECT_EQ(linha().c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
}

TEST_F(SerialTransportTest, APrinterHoldingXoffFailsAfterTenAttempts) {
    device.SetPorta(porta);
    device.SetArqLOG(dir.File("trace.log"));
    device.SetTimeOutMilissegundos(50);
    device.SetHandShake(TPdvHandShake::hsXON_XOFF);
    device.Ativar();
    ASSERT_EQ(::write(outra, "\x13", 1), 1);  // XOFF: the printer says stop
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string muito(1 << 20, 'x');
    EXPECT_EQ(Mensagem([&] { device.EnviaString(muito); }),
              "Erro ao enviar dados para a porta: " + porta);
    const std::string trace = support::ReadFile(dir.File("trace.log"));
    size_t tentativas = 0;
    for (size_t p = trace.find("nada aceito"); p != std::string::npos;
         p = trace.find("nada aceito", p + 1)) {
        ++tentativas;
    }
    EXPECT_EQ(tentativas, 10u);
    EXPECT_TRUE(device.Ativo());
}

TEST_F(SerialTransportTest, MissingPortIsNotFound) {
    device.SetPorta("COM99");
    EXPECT_EQ(Mensagem([&] { device.Ativar(); }), "Porta COM99 não encontrada");
    device.SetPorta(dir.File("nada/tty"));
    device.SetDeviceType(TPdvDeviceType::dtSerial);
    EXPECT_EQ(Mensagem([&] { device.Ativar(); }),
              "Porta " + dir.File("nada/tty") + " não encontrada");
    // A regular file is no terminal: the serial layer's own message.
    support::WriteFile(dir.File("arquivo.txt"), "");
    device.SetPorta(dir.File("arquivo.txt"));
    device.SetDeviceType(TPdvDeviceType::dtSerial);
    EXPECT_EQ(Mensagem([&] { device.Ativar(); }), "Inappropriate ioctl for device");
}

// The raw CUPS queues of scripts/cups-up.sh: "Talvane_POS" writes each job to
// /var/spool/talvane-capture/<title>.prn; "Talvane_POS_Recusa" refuses jobs.
class CupsTransportTest : public testing::Test {
  protected:
    static std::string NomeUnico() {
        std::random_device r;
        return "pos-teste-" + std::to_string(::getpid()) + "-" + std::to_string(r());
    }
    static std::string Capturado(const std::string& titulo) {
        const std::string arquivo = "/var/spool/talvane-capture/" + titulo + ".prn";
        if (!support::Eventually([&] { return std::filesystem::exists(arquivo); })) {
            return "(nenhum trabalho)";
        }
        std::string bytes = support::ReadFile(arquivo);
        std::filesystem::remove(arquivo);
        return bytes;
    }
    TPdvDevice device;
};

TEST_F(CupsTransportTest, RawJobReachesTheQueue) {
    const std::string titulo = NomeUnico();
    device.SetPorta("RAW:talvane_pos");  // any letter case
    ASSERT_EQ(device.DeviceType(), TPdvDeviceType::dtRawPrinter);
    device.SetNomeDocumento(titulo);
    device.Ativar();
    const std::string bytes = Hex("1B 40") + "cupom" + Hex("00 0A FF 1D 56 00");
    device.EnviaString(bytes);
    EXPECT_BYTES(Capturado(titulo), bytes);
}

TEST_F(CupsTransportTest, AnInstalledPrinterNameSelectsTheSpooler) {
    device.SetPorta("TALVANE_POS");
    EXPECT_EQ(device.DeviceType(), TPdvDeviceType::dtRawPrinter);
    const std::string titulo = NomeUnico();
    device.SetNomeDocumento(titulo);
    device.Ativar();
    device.EnviaString("x");
    EXPECT_EQ(Capturado(titulo), "x");
}

TEST_F(CupsTransportTest, UnknownPrinterFailsAtActivation) {
    device.SetPorta("RAW:Nao_Instalada_123");
    EXPECT_EQ(Mensagem([&] { device.Ativar(); }), "Impressora não encontrada [Nao_Instalada_123]");
}

TEST_F(CupsTransportTest, DefaultPrinterIsChosen) {
    // Whatever the machine's default (or, without one, first) printer is; nothing is sent.
    std::string padrao;
    const auto impressoras = TPdvDeviceRaw::Impressoras(&padrao);
    ASSERT_FALSE(impressoras.empty());
    EXPECT_EQ(TPdvDeviceRaw::EscolherImpressora("*"),
              padrao.empty() ? impressoras.front() : padrao);
    EXPECT_EQ(TPdvDeviceRaw::EscolherImpressora("raw:*"), TPdvDeviceRaw::EscolherImpressora("*"));
    for (const std::string porta : {"*", "RAW:*"}) {
        TPdvDevice d;
        d.SetPorta(porta);
        d.Ativar();
        EXPECT_TRUE(d.Ativo());
    }
}

TEST_F(CupsTransportTest, ARefusedJobIsAnError) {
    device.SetPorta("RAW:Talvane_POS_Recusa");
    device.Ativar();
    const std::string erro = Mensagem([&] { device.EnviaString("perdido?"); });
    EXPECT_EQ(erro.rfind("Impressora [Talvane_POS_Recusa] recusou o trabalho: ", 0), 0u) << erro;
}

TEST_F(CupsTransportTest, DiscoveryListsTheQueues) {
    std::vector<std::string> portas;
    device.AcharPortasRAW(portas);
    EXPECT_NE(std::find(portas.begin(), portas.end(), "RAW:Talvane_POS"), portas.end());
}

// The receipt printer's set-up (port, then activation) with a print scheduler that takes
// connections and never answers. The deadline is short and the bounds generous: before it
// existed such a scheduler held the set-up for two minutes.
struct CasoSemResposta {
    std::string name;
    std::string porta;
    bool silencio;         // answered with the scheduler's message
    std::string mensagem;  // otherwise: the activation's error, "(nada)" when it activates
    int conexoes;          // conversations the set-up opened with the scheduler
};

class SilentSchedulerTest : public testing::Test {
  protected:
    void SetUp() override { platform::SetPrintSchedulerDeadline(std::chrono::seconds(1)); }
    void TearDown() override { platform::SetPrintSchedulerDeadline(std::chrono::seconds(5)); }

    // Runs `acao` on a fresh thread, where libcups reads CUPS_SERVER anew.
    void ComOSilencioso(const std::function<void()>& acao) {
        support::EnvGuard server("CUPS_SERVER", silent.Socket());
        std::thread(acao).join();
    }
    std::string Silencio() const {
        return "O serviço de impressão (CUPS em " + silent.Socket() + ") não respondeu em 1 s";
    }

    support::SilentServer silent;
    support::TempDir dir;
};

class SilentSchedulerPortTest : public SilentSchedulerTest,
                                public testing::WithParamInterface<CasoSemResposta> {};

TEST_P(SilentSchedulerPortTest, TheSetUpAsksOnlyForQueueNamesAndSaysTheSchedulerIsSilent) {
    const CasoSemResposta& caso = GetParam();
    std::string erro;
    const auto inicio = std::chrono::steady_clock::now();
    ComOSilencioso([&] {
        TPdvPosPrinter impressora;
        impressora.SetPorta(caso.porta == "<arquivo>" ? dir.File("cupom.prn") : caso.porta);
        erro = Mensagem([&] { impressora.Ativar(); });
    });

    EXPECT_EQ(erro, caso.silencio ? Silencio() : caso.mensagem);
    EXPECT_EQ(silent.Connections(), caso.conexoes);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(20));
}

INSTANTIATE_TEST_SUITE_P(Portas, SilentSchedulerPortTest,
                         testing::Values(CasoSemResposta{"PrinterName", "Balcao", true, "", 1},
                                         CasoSemResposta{"RawPrinter", "RAW:Balcao", true, "", 1},
                                         CasoSemResposta{"RawDefault", "RAW:*", true, "", 1},
                                         CasoSemResposta{"Default", "*", true, "", 1},
                                         CasoSemResposta{"PathIsNeverAsked", "<arquivo>", false,
                                                         "(nada)", 0},
                                         CasoSemResposta{"RawPathIsNoQueue", "RAW:/tmp/x", false,
                                                         "Impressora não encontrada [/tmp/x]", 0},
                                         CasoSemResposta{"BlanksAreNoQueue", "impressora do balcao",
                                                         false, "Porta não definida", 0}),
                         support::CaseName());

TEST_F(SilentSchedulerTest, AnActivationAfterTheFirstAsksTheSchedulerAgain) {
    ComOSilencioso([&] {
        TPdvDevice device;
        device.SetPorta("Balcao");  // asks
        EXPECT_EQ(device.DeviceType(), TPdvDeviceType::dtNenhum);
        EXPECT_EQ(Mensagem([&] { device.Ativar(); }), Silencio());
        EXPECT_EQ(silent.Connections(), 1) << "the activation right after the port asked again";
        EXPECT_EQ(Mensagem([&] { device.Ativar(); }), Silencio());
        EXPECT_EQ(silent.Connections(), 2) << "a later activation did not ask again";
    });
}

}  // namespace
