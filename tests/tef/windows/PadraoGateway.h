#pragma once

// The TEF Dial gateway's default files on Windows, and those of a folder set by hand.
namespace tefteste {

inline constexpr const char* kArqTempPadrao = "C:\\TEF_DIAL\\req\\intpos.tmp";
inline constexpr const char* kArqReqPadrao = "C:\\TEF_DIAL\\req\\intpos.001";
inline constexpr const char* kArqSTSPadrao = "C:\\TEF_DIAL\\resp\\intpos.sts";
inline constexpr const char* kArqRespPadrao = "C:\\TEF_DIAL\\resp\\intpos.001";
inline constexpr const char* kGPExePadrao = "C:\\TEF_DIAL\\tef_dial.exe";

inline constexpr const char* kPastaDefinida = "D:\\Gateway";
inline constexpr const char* kArqSTSDefinido = "D:\\Gateway\\resp\\intpos.sts";
inline constexpr const char* kArqTempDefinido = "D:\\Gateway\\req\\intpos.tmp";

}  // namespace tefteste
