#pragma once

// Where the TEF Dial gateway is installed on this system unless configured otherwise.
namespace tef {

inline constexpr const char* kPastaGatewayPadrao = "C:\\TEF_DIAL\\";
inline constexpr const char* kProgramaGatewayPadrao = "tef_dial.exe";

}  // namespace tef
