#pragma once

#include <string_view>

namespace rest {

// The page GET /api/ answers with.
inline constexpr std::string_view kWelcomePage =
    "<!DOCTYPE html><html lang=\"pt-BR\"><head><meta charset=\"utf-8\"><title>Talvane</title>"
    "</head><body><h1>Talvane</h1><p>Bem-vindo ao servidor de aplicação Talvane.</p>"
    "</body></html>";

}  // namespace rest
