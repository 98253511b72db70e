#pragma once
// Named clipboard formats: a program registers a format by name and gets a
// number for it that stays the same for the whole run, as the window system
// gives out registered formats (from 0xC000 up). Names are compared without
// regard to case, so "FileName" and "FILENAME" are one format.
//
// Thread: any.

#include <cstdint>
#include <string>

namespace ui {

/// The first number a registered format gets.
constexpr uint32_t kFirstRegisteredClipboardFormat = 0xC000;

/// The number of the format `name`, registered on its first use; 0 for an
/// empty name.
uint32_t RegisterClipboardFormat(const std::string& name);

/// The name a number was registered under; empty for one never given out.
std::string ClipboardFormatName(uint32_t format);

}  // namespace ui
