/*
 * Shows a modal-style choice between uploading and cancelling, with buttons that play the produced
 * streams first. The bandwidth bits given to the constructor decide which rate buttons work; a
 * press goes through Play(), which builds the file name from the base path and hands it to the
 * player. Whichever way the dialog ends, done() stops the player.
 */
#include "publishing/ui/WebPreview.h"

#include "media/preview/MediaPlayer2.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vistrel {

// With "/clips/77", bit 2 and video this gives "/clips/77_56AV.asf"; without video it ends in
// "_56A.asf". It takes a single bit, not a mask: 3 matches no case and gives an empty name.
std::string WebStreamFileName(const std::string& basePath, int bandwidthBit, bool video)
{
    switch (bandwidthBit) {
    case 1:
        return basePath + (video ? "_28AV.asf" : "_28A.asf");
    case 2:
        return basePath + (video ? "_56AV.asf" : "_56A.asf");
    case 4:
        return basePath + (video ? "_128AV.asf" : "_128A.asf");
    default:
        return {};
    }
}

CWebPreview::CWebPreview(int bandwidthBits, std::string basePath, bool video, QWidget* parent)
    : QDialog(parent)
    , m_bits(bandwidthBits)
    , m_basePath(std::move(basePath))
    , m_video(video)
    , m_player(new CMediaPlayer2(this))
{
    setWindowTitle(QStringLiteral("Stream preview"));
    setObjectName(QString::number(kWebPreviewTemplate));
    m_player->setObjectName(QString::number(kPreviewPlayer));
    m_player->setMinimumSize(320, 240);

    auto* rates = new QHBoxLayout;
    rates->addWidget(new QLabel(QStringLiteral("Play:"), this));
    struct Rate {
        int id;
        const char* text;
        int bit;
        void (CWebPreview::*play)();
    };
    // Each entry ties a control id to its bit and slot. The bit here must match the one its slot
    // passes to Play(), or a button would be enabled for one stream and play another.
    for (const Rate& rate : { Rate { kPreviewPlay28, "28 kBit/s", 1, &CWebPreview::OnPlay28 },
             Rate { kPreviewPlay56, "56 kBit/s", 2, &CWebPreview::OnPlay56 },
             Rate { kPreviewPlay128, "128 kBit/s", 4, &CWebPreview::OnPlay128 } }) {
        auto* button = new QPushButton(QString::fromUtf8(rate.text), this);
        button->setObjectName(QString::number(rate.id));
        // Keeps Enter on Upload, the default button, instead of a rate button.
        button->setAutoDefault(false);
        // Only the bandwidths produced can be played.
        button->setEnabled((m_bits & rate.bit) != 0);
        connect(button, &QPushButton::clicked, this, rate.play);
        rates->addWidget(button);
    }
    rates->addStretch(1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* upload = buttons->addButton(QStringLiteral("Upload"), QDialogButtonBox::AcceptRole);
    upload->setObjectName(QString::number(kPreviewUpload));
    upload->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QString::number(kPreviewCancel));
    cancel->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_player, 1);
    layout->addLayout(rates);
    layout->addWidget(buttons);
}

CWebPreview::~CWebPreview() = default;

// Works because the constructor uses the ids as object names; an id that no child bears gives
// null.
QWidget* CWebPreview::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

void CWebPreview::OnPlay28() { Play(1); }
void CWebPreview::OnPlay56() { Play(2); }
void CWebPreview::OnPlay128() { Play(4); }

// Does not test m_bits: the disabled buttons are what keeps streams that were not produced from
// being asked for.
void CWebPreview::Play(int bandwidthBit) { m_player->SetFileName(WebStreamFileName(m_basePath, bandwidthBit, m_video)); }

// QDialog leads accept(), reject(), Escape and closing the window through here, so one override
// covers every way out.
void CWebPreview::done(int result)
{
    // The stream that plays stops with the dialog.
    m_player->Stop();
    QDialog::done(result);
}

} // namespace vistrel

// The meta-object code of the class goes into this file's object (cmake/Vistrel.cmake).
#include "moc_WebPreview.cpp"
