#pragma once
// Small shared routines of many dialogs: scroll bars that show their largest
// value at the top (vertical sliders of the audio effect dialogs), a
// project's sample rate, a bounded string copy, and keeping the playback
// settings dialog on top.
//
// An inverted scroll bar has the range 0..max and its thumb at max - value.
//
// Thread: the user-interface thread.

#include <cstddef>

class QScrollBar;
class QWidget;

namespace vistrel {

struct ProjektInfo;

/// Range 0..max, then the thumb at max - value.
void SetInvertedScrollBar(QScrollBar* bar, int max, int value);
/// The thumb at max - value.
void SetInvertedScrollPos(QScrollBar* bar, int max, int value);
/// Applies a WM_HSCROLL/WM_VSCROLL scroll code to `value` and returns the new
/// value: the thumb codes take max - thumb; line steps move by 1 and page
/// steps by 10 only within 0..max; top is max, bottom 0; other codes change
/// nothing. Except for the thumb codes and unknown ones the thumb moves to
/// max - new value.
int HandleInvertedScroll(int code, int thumb, QScrollBar* bar, int max, int value);

/// Stores the rate; nothing without a project.
void SetProjektSampleRate(ProjektInfo* project, int rate);
/// The stored rate; 1 without a project.
int GetProjektSampleRate(const ProjektInfo* project);
/// True while the project holds no objects; otherwise tells the user (message
/// 2542, OK) and gives false.
bool CanChangeProjektSampleRate(const ProjektInfo* project);

/// Copies at most size - 1 bytes of `source` into `buffer` and terminates it
/// (size 1: an empty string). Returns `buffer`; nothing is written for a
/// size of 0.
char* CopyStringTerminated(char* buffer, const char* source, size_t size);

/// The playback settings dialog while it is open (the dialog registers
/// itself), and the call that raises it without activating it.
void SetPlayDialogWindow(QWidget* dialog);
void RaisePlayDialog();

}  // namespace vistrel
