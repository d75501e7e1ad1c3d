#pragma once

// Where the TEF Dial gateway is installed on this system unless configured otherwise.
namespace tef {

inline constexpr const char* kPastaGatewayPadrao = "/opt/tef_dial";
inline constexpr const char* kProgramaGatewayPadrao = "tef_dial";

}  // namespace tef
