#pragma once

// The TEF Dial gateway's default files on Linux, and those of a folder set by hand.
namespace tefteste {

inline constexpr const char* kArqTempPadrao = "/opt/tef_dial/req/intpos.tmp";
inline constexpr const char* kArqReqPadrao = "/opt/tef_dial/req/intpos.001";
inline constexpr const char* kArqSTSPadrao = "/opt/tef_dial/resp/intpos.sts";
inline constexpr const char* kArqRespPadrao = "/opt/tef_dial/resp/intpos.001";
inline constexpr const char* kGPExePadrao = "/opt/tef_dial/tef_dial";

inline constexpr const char* kPastaDefinida = "/gp";
inline constexpr const char* kArqSTSDefinido = "/gp/resp/intpos.sts";
inline constexpr const char* kArqTempDefinido = "/gp/req/intpos.tmp";

}  // namespace tefteste
