#pragma once
// Small helpers the engine shares with the rest of the program: the mode bits
// of the arranger's mouse-mode commands and a lenient decimal parser.
//
// Thread: any.

#include <cstdint>

namespace vistrel {

/// The mouse mode bits of an arranger mouse-mode command: 482 single objects
/// 0x402, 483 context help 0x2, 484 cut 0x4, 485 drawing 0x4002, 486 audio
/// preview 0x2002, 487 scrub 0x8002, 489 object link over all tracks 0x80002;
/// any other command (488, object link within one track, among them) 0x40000.
uint32_t MouseModeFromCommand(int commandId);

/// Reads a decimal number typed by the user. A minus before the first integer
/// digit makes it negative; a point ends the integer part; at most 32 digits
/// of the integer part and of the fraction are kept; a control character from
/// 10 to 31 makes the text invalid; every other character (letters, blanks,
/// plus signs, commas) is ignored. Gives true and stores the value in
/// `result`, or false (no digit, a control character, a null text) and
/// leaves `result` alone.
bool ParseDecimal(const char* text, double& result);

} // namespace vistrel
