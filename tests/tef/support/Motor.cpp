/*
 * Helpers of MotorTest for the backup folder, the journal's NSUs and the collected log lines.
 */
#include "tef/support/Motor.h"

#include <algorithm>
#include <filesystem>

namespace tefsupport {

std::vector<std::string> MotorTest::ArquivosBackup() {
    std::vector<std::string> nomes;
    std::error_code erro;
    // The error_code overload turns a missing backup folder into an empty list instead of an
    // exception.
    for (const auto& entrada : std::filesystem::directory_iterator(Backup(), erro)) {
        nomes.push_back(entrada.path().filename().string());
    }
    // Sorted so results do not depend on directory order.
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

std::vector<std::string> MotorTest::NSUs(const std::string& header) const {
    std::vector<std::string> nsus;
    for (const auto& r : Pedidos(header)) {
        nsus.push_back(r.NSU);
    }
    return nsus;
}

size_t MotorTest::LinhasDeLog(const std::string& trecho) const {
    return static_cast<size_t>(std::count_if(log.begin(), log.end(), [&](const auto& l) {
        return l.find(trecho) != std::string::npos;
    }));
}

void MotorTest::GravaBackup(const std::string& nome, const std::vector<std::string>& linhas) {
    std::string texto;
    for (const std::string& linha : linhas) {
        // CR LF follows every line, the last one included.
        texto += linha + "\r\n";
    }
    support::WriteFile(NaPastaBackup(nome), texto);
}

}  // namespace tefsupport
