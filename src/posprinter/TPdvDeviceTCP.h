#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "posprinter/CanalAsio.h"
#include "posprinter/TPdvDeviceClass.h"

// A network printer: "TCP:host" (port 9100) or "TCP:host:port".
class TPdvDeviceTCP : public TPdvDeviceClass {
  public:
    explicit TPdvDeviceTCP(TPdvDevice* dono);
    ~TPdvDeviceTCP() override;

    int GetMaxSendBandwidth() const override { return FMaxBandwidth; }
    int GetTimeOutMilissegundos() const override { return FTimeOut; }
    void SetMaxSendBandwidth(int value) override { FMaxBandwidth = value; }
    void SetTimeOutMilissegundos(int value) override { FTimeOut = value; }
    void Conectar(const std::string& porta, int timeOutMilissegundos) override;
    void Desconectar(bool ignorarErros = false) override;
    int BytesParaLer() override;
    void EnviaString(std::string_view dados) override;
    std::string LeString(int timeOutMilissegundos, int numBytes,
                         const std::string& terminador) override;
    void Limpar() override;
    const char* NomeClasse() const override { return "TPdvDeviceTCP"; }

    // Host and port of a "TCP:" port string.
    static void SepararHostPorta(const std::string& porta, std::string& host,
                                 std::string& tcpPorta);

  private:
    int FMaxBandwidth = 0;
    int FTimeOut = 3000;
    boost::asio::io_context FIo;
    boost::asio::ip::tcp::socket FSocket{FIo};
    posprinter::CanalAsio FCanal;
};
