#pragma once
// What the stand-in kelapi.dll sends to the stand-in host kelhost.exe.
//
// The library finds the host by its window class. Depth on, depth off and
// each depth arrive as WM_COPYDATA with one of the commands below in dwData;
// the host answers TRUE when it took the command, FALSE when it refused it.
// The host's version is the text of its child window kVersionControlId,
// read with WM_GETTEXT.
#include <cstdint>

namespace kelstandin {

inline constexpr char kHostWindowClass[] = "KelmapStandIn";
inline constexpr char kHostWindowTitle[] = "Kelmap (stand-in)";
inline constexpr int kVersionControlId = 104;

enum Command : std::uint32_t {
    kCommandDepthOn = 0x4B454C01,   // no data
    kCommandDepthOff = 0x4B454C02,  // no data
    kCommandSetDepth = 0x4B454C03,  // 8 bytes: the depth in metres, an IEEE 754 double
};

}  // namespace kelstandin
