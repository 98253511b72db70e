#pragma once
// The playback settings ("Settings"): the audio output (queued buffers, in
// place of wave-out, or the ring, in place of DirectSound, both on an ALSA
// device) and its device, the frames per
// playback buffer of that output, the folders for recordings (temporary
// files) and for import and export, autoscroll, and "Fullscreen..." for the
// display of full-screen playback. One dialog exists at a time; it is
// modeless, changes take effect at once, and closing it deletes it.
//
// Control ids (object names): 157 device box, 154 queued buffers, 155
// ring, 127 "-", 128 "+", 118 buffer edit, 1230 and 1229
// temporary folder edit and button, 1231 and 1232 export folder edit and
// button, 163 autoscroll "On", 164 "Slow", 165 "Fast", 113 "Fullscreen...".
//
// Thread: the user-interface thread.

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace vistrel {

struct ProjektInfo;

constexpr int kPlayTemplate = 5456;
/// The command "Fullscreen..." hands to the main window.
constexpr int32_t kFullScreenOptionsCommand = 33639;
/// The frames per buffer the edit accepts.
constexpr int32_t kPlayBufferMin = 20;
constexpr int32_t kPlayBufferMax = 262144;

/// Runs a command in the main window.
using MainWindowCommand = std::function<void(int32_t command)>;

class Play : public QDialog {
public:
    /// `mainWindow` runs "Fullscreen..."'s command.
    Play(MainWindowCommand mainWindow, QWidget* parent);
    ~Play() override;

    QWidget* Control(int id) const;
    bool OutputIsDirectSound() const { return m_outputIsDirectSound != 0; }
    int32_t BufferFrames() const { return m_bufferFrames; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void DoDataExchange(bool save);
    void FillDeviceList();
    void OnDeviceChosen(int index);
    void OnSwitchOutput(bool waveClicked);
    void OnBufferStep(bool larger);
    void OnBufferTyped();
    void OnFolderTyped(bool temporary);
    void OnChooseFolder(bool temporary);
    void StoreBufferFrames();

    MainWindowCommand m_mainWindow;
    int32_t m_outputIsDirectSound = 0;
    int32_t m_bufferFrames = 0;
    std::string m_temporaryFolder;
    std::string m_exportFolder;
    int32_t m_device = 0;
    bool m_filling = false;

    QComboBox* m_devices;
    QRadioButton* m_wave;
    QRadioButton* m_directSound;
    QLineEdit* m_buffer;
    QLineEdit* m_temporary;
    QLineEdit* m_export;
};

/// The open settings dialog, or null.
Play* OpenPlaySettings();

/// The view's settings command: with a project, closes the open dialog or
/// opens a new one (shown, not modal) that closes with `owner` (the main
/// window, so that the program does not outlive it). Nothing without a
/// project.
void TogglePlaySettings(ProjektInfo* project, MainWindowCommand mainWindow, QWidget* owner);

} // namespace vistrel
