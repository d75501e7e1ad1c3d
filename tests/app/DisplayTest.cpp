/*
 * Checks when the program falls back to Qt's offscreen platform. This happens only when DISPLAY,
 * WAYLAND_DISPLAY and QT_QPA_PLATFORM are all unset or empty, and in that case the function sets
 * QT_QPA_PLATFORM to "offscreen". Each case sets the three variables through guards before calling
 * the function. A second test checks that on the headless path standard error carries the
 * program's own notice first, with Qt's desktop-session warnings filtered out.
 */
#include "app/Display.h"
#include "support/CaseName.h"
#include "support/EnvGuard.h"

#include <gtest/gtest.h>

#include <QtGlobal>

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
    // Expected QT_QPA_PLATFORM after the call; "" stands for both unset and empty.
    const char* plataformaDepois;
};

class PlataformaTest : public ::testing::TestWithParam<Ambiente> {};

TEST_P(PlataformaTest, OffscreenOnlyWithoutAnyDisplayOrChosenPlatform) {
    support::EnvGuard display("DISPLAY", GetParam().display);
    support::EnvGuard wayland("WAYLAND_DISPLAY", GetParam().wayland);
    support::EnvGuard plataforma("QT_QPA_PLATFORM", GetParam().plataforma);

    EXPECT_EQ(app::SelecionarPlataformaSemTela(), GetParam().semTela);

    const char* depois = std::getenv("QT_QPA_PLATFORM");
    // An unset variable is mapped to "" so that it compares equal to an empty expectation.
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

// Without a display the program says so in one line; Qt's notices about the missing desktop
// session are dropped, every other message still reaches standard error.
TEST(SemTelaTest, OnlyOurLineOnStandardError) {
    support::EnvGuard display("DISPLAY", std::nullopt);
    support::EnvGuard wayland("WAYLAND_DISPLAY", std::nullopt);
    support::EnvGuard plataforma("QT_QPA_PLATFORM", std::nullopt);

    ::testing::internal::CaptureStderr();
    // ASSERT because the stderr checks below only mean something once the headless path was taken.
    ASSERT_TRUE(app::SelecionarPlataformaSemTela());
    qWarning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'");
    qWarning("This plugin does not support raise()");
    qWarning("something else went wrong");
    const std::string saida = ::testing::internal::GetCapturedStderr();

    // Position 0: the program's own line must be the very first text written to standard error.
    EXPECT_EQ(saida.find("talvane: no display found"), 0u) << saida;
    EXPECT_EQ(saida.find("XDG_RUNTIME_DIR"), std::string::npos) << saida;
    EXPECT_EQ(saida.find("raise()"), std::string::npos) << saida;
    EXPECT_NE(saida.find("something else went wrong"), std::string::npos) << saida;
}

}  // namespace
