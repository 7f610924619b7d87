// The runtime's key codes (KeyCode of KeyDown/KeyUp, KeyAscii of KeyPress),
// as the suite's key handlers compare them.
#pragma once

namespace vb {

constexpr int vbKeyBack = 8;
constexpr int vbKeyTab = 9;
constexpr int vbKeyReturn = 13;
constexpr int vbKeyEscape = 27;
constexpr int vbKeySpace = 32;
constexpr int vbKeyPageUp = 33;
constexpr int vbKeyPageDown = 34;
constexpr int vbKeyUp = 38;
constexpr int vbKeyDown = 40;
constexpr int vbKeyDelete = 46;
constexpr int vbKey0 = 48;
constexpr int vbKey9 = 57;
constexpr int vbKeyA = 65;
constexpr int vbKeyV = 86;
constexpr int vbKeyX = 88;
constexpr int vbKeyZ = 90;
constexpr int vbKeyNumpad0 = 96;
constexpr int vbKeyDivide = 111;   // the last key of the numeric keypad
constexpr int vbKeyF1 = 112;
constexpr int vbKeyF5 = 116;
constexpr int vbKeyF9 = 120;
constexpr int vbKeyF12 = 123;

} // namespace vb
