/*
 * Declares the network transport: SepararHostPorta splits the port string, the connection lives in
 * one Asio socket channel, and the bandwidth and write timeout come from the device's Ajustes
 * rather than from the caller.
 */
#pragma once

#include "posprinter/CanalAsio.h"
#include "posprinter/TPdvDeviceClass.h"

// A network printer: "TCP:host" (port 9100) or "TCP:host:port".
class TPdvDeviceTCP : public TPdvDeviceClass {
  public:
    using TPdvDeviceClass::TPdvDeviceClass;

    int GetMaxSendBandwidth() const override { return Ajustes().MaxBandwidth; }
    int GetTimeOutMilissegundos() const override { return Ajustes().TimeOutMilissegundos; }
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
    // Supplies the io_context and socket to Conectar; opened there and closed by Desconectar.
    posprinter::CanalAsio<boost::asio::ip::tcp::socket> FCanal;
};
