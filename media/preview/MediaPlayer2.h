#pragma once
// The media player window of the stream preview: setting its file name
// loads the file and starts playing it through the media-file preview
// (MediaFilePreview.h): FFmpeg decodes the picture into this window (fitted,
// on black) and the sound plays through playback unit 0; a sound-only file
// shows black. The window's own timer (every 20 ms) moves the picture on,
// until the file ends, another file is set or Stop is called.
//
// Thread: the user-interface thread.

#include <QImage>
#include <QWidget>

#include <string>

class QTimer;

namespace vistrel {

class CMediaPlayer2 final : public QWidget {
    Q_OBJECT
public:
    explicit CMediaPlayer2(QWidget* parent = nullptr);
    ~CMediaPlayer2() override;

    /// Loads `path` and starts playing it (a file that played is stopped
    /// first). False when the file neither decodes as video nor as sound.
    bool SetFileName(const std::string& path);
    const std::string& FileName() const { return m_fileName; }
    /// Stops the file that plays (its sound too).
    void Stop();
    /// True while the file set plays (picture or sound).
    bool Playing() const;
    /// The last picture shown (null before any).
    const QImage& Picture() const { return m_picture; }
    /// Pictures shown since the file was set.
    int64_t PicturesShown() const { return m_shown; }

    QSize sizeHint() const override { return { 320, 240 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnTick();

    QTimer* m_timer;
    std::string m_fileName;
    QImage m_picture;
    int64_t m_shown = 0;
    bool m_started = false; ///< this window started the preview that runs
};

} // namespace vistrel
