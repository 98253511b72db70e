#pragma once
// The stream preview ("Stream preview", template 865): before the streams
// of a web publishing run go up, the user can watch each one. A rate button
// per bandwidth (28, 56 and 128 kBit/s) plays that stream in the player
// window; the buttons of bandwidths not produced are disabled, and nothing
// plays until one is pressed. "Upload" (the default button) goes on with
// the upload, "Cancel" ends the run.
//
// Run by the publishing road through CWebPublishingWindows
// (WebPublishingWindows.h).
// Thread: the user-interface thread.

#include <QDialog>

#include <string>

namespace vistrel {

class CMediaPlayer2;

constexpr int kWebPreviewTemplate = 865;

/// Control ids (object names of the widgets).
enum WebPreviewControl : int {
    kPreviewUpload = 1,
    kPreviewCancel = 2,
    kPreviewPlay28 = 921,
    kPreviewPlay56 = 922,
    kPreviewPlay128 = 923,
    kPreviewPlayer = 937,
};

/// The stream file of one bandwidth bit (1, 2 or 4): `basePath` (working
/// folder + clip id) and the suffix of the audio-only or the video stream.
/// Empty for any other bit.
std::string WebStreamFileName(const std::string& basePath, int bandwidthBit, bool video);

class CWebPreview final : public QDialog {
    Q_OBJECT
public:
    /// `bandwidthBits`: the bandwidths produced (1, 2, 4); `basePath`: the
    /// working folder followed by the clip id; `video`: the streams carry
    /// pictures.
    CWebPreview(int bandwidthBits, std::string basePath, bool video, QWidget* parent = nullptr);
    ~CWebPreview() override;

    QWidget* Control(int id) const;
    CMediaPlayer2& Player() const { return *m_player; }

    void OnPlay28();
    void OnPlay56();
    void OnPlay128();

protected:
    void done(int result) override;

private:
    void Play(int bandwidthBit);

    int m_bits;
    std::string m_basePath;
    bool m_video;
    CMediaPlayer2* m_player;
};

} // namespace vistrel
