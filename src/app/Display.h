#pragma once

namespace app {

// On a machine without a display (no DISPLAY, no WAYLAND_DISPLAY and no platform chosen
// through QT_QPA_PLATFORM) selects Qt's offscreen platform, says so on standard error and
// returns true. Must run before the application object is created.
bool SelecionarPlataformaSemTela();

}  // namespace app
