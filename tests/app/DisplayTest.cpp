#include "app/Display.h"
#include "support/CaseName.h"
#include "support/EnvGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

struct Ambiente {
    const char* name;
    std::optional<std::string> display;
    std::optional<std::string> wayland;
    std::optional<std::string> plataforma;
    bool semTela;
    const char* plataformaDepois;
};

class PlataformaTest : public ::testing::TestWithParam<Ambiente> {};

TEST_P(PlataformaTest, OffscreenOnlyWithoutAnyDisplayOrChosenPlatform) {
    support::EnvGuard display("DISPLAY", GetParam().display);
    support::EnvGuard wayland("WAYLAND_DISPLAY", GetParam().wayland);
    support::EnvGuard plataforma("QT_QPA_PLATFORM", GetParam().plataforma);

    EXPECT_EQ(app::SelecionarPlataformaSemTela(), GetParam().semTela);

    const char* depois = std::getenv("QT_QPA_PLATFORM");
    EXPECT_STREQ(depois == nullptr ? "" : depois, GetParam().plataformaDepois);
}

INSTANTIATE_TEST_SUITE_P(
    Ambientes, PlataformaTest,
    ::testing::Values(
        Ambiente{"NothingSet", std::nullopt, std::nullopt, std::nullopt, true, "offscreen"},
        Ambiente{"AllEmpty", "", "", "", true, "offscreen"},
        Ambiente{"X11Display", ":0", std::nullopt, std::nullopt, false, ""},
        Ambiente{"WaylandDisplay", std::nullopt, "wayland-0", std::nullopt, false, ""},
        Ambiente{"PlatformChosen", std::nullopt, std::nullopt, "vnc", false, "vnc"}),
    support::CaseName());

}  // namespace
