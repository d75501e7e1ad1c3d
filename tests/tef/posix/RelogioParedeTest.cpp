// The status wait against a wall clock that jumps: the clock moved by a library preloaded into
// the driver program (LD_PRELOAD), as Linux allows.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/CaseName.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct Salto {
    std::string name;
    long segundos;
};

class RelogioDeParede : public testing::TestWithParam<Salto> {};

// The wall clock is set an hour forward, or back, 100 ms into a 1-second status wait: the wait
// still takes its second on the monotonic clock, neither ending at once nor lasting an hour. A
// busy machine only makes the wait longer.
TEST_P(RelogioDeParede, DoesNotMoveTheStatusDeadline) {
    support::TempDir dir;
    fs::create_directories(dir.File("req"));
    fs::create_directories(dir.File("resp"));
    const std::string comando =
        "env LD_PRELOAD='" RELOGIO_SHIM "' TEF_SALTO_APOS_MS=100 TEF_SALTO_SEGUNDOS=" +
        std::to_string(GetParam().segundos) +
        " ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 '" ESPERA_RELOGIO_DRIVER "' '" +
        dir.Folder() + "' 2>&1";
    FILE* saida = ::popen(comando.c_str(), "r");
    ASSERT_NE(saida, nullptr);
    std::string texto;
    char bloco[256];
    while (std::fgets(bloco, sizeof bloco, saida) != nullptr) {
        texto += bloco;
    }
    ASSERT_EQ(::pclose(saida), 0) << texto;
    long long parede = 0;
    long long espera = 0;
    ASSERT_EQ(std::sscanf(texto.c_str(), "parede=%lld espera=%lld", &parede, &espera), 2) << texto;
    EXPECT_NEAR(static_cast<double>(parede), static_cast<double>(GetParam().segundos), 5) << texto;
    EXPECT_GE(espera, 950) << texto;
    EXPECT_NE(texto.find("O gerenciador padrão TEF_DIAL não está ativo !"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Saltos, RelogioDeParede,
                         testing::Values(Salto{"HourForward", 3600}, Salto{"HourBack", -3600}),
                         support::CaseName());

}  // namespace
