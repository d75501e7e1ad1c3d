#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/StartupPaths.h"
#include "label/TRLReport.h"
#include "support/TempDir.h"
#include "support/printing/PrivateCups.h"

namespace label_test {

// The tests' scheduler (main.cpp): capture queues "Etiquetas" (the default), "Outra_Fila", and
// "Recusa", which refuses jobs.
inline support::PrivateCups* Cups = nullptr;

// Every test begins with no CONFIG.ini, nothing captured and no printer selected.
class LabelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        core::ProgramPaths caminhos;
        caminhos.configIni = dir_.File("CONFIG.ini");
        core::SetStartupPaths(caminhos);
        for (const auto& entry : std::filesystem::directory_iterator(Cups->CaptureFolder())) {
            std::filesystem::remove(entry.path());
        }
        RLPrinter::Reset();
    }

    void Config(const std::string& nome, const std::string& largura, const std::string& altura) {
        support::WriteFile(gIniFile, "[IMPRESSORA]\r\nNOME=" + nome + "\r\nLARGURA=" + largura +
                                         "\r\nALTURA=" + altura + "\r\n");
    }

    // The documents the capture queues received, once `count` are there.
    std::vector<std::filesystem::path> Captured(size_t count) const {
        return support::PrivateCups::WaitForFiles(Cups->CaptureFolder(), count,
                                                  std::chrono::seconds(30));
    }

    support::TempDir dir_;
};

}  // namespace label_test
