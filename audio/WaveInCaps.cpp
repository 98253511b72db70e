/*
 * Builds the whole dialog in the constructor: the device is asked about twelve formats, the
 * answers are packed into a bit word, and the check boxes are set from it. The bit number, 4 times
 * the rate index plus the kind index, ties together the word, the box table and the grid. Control
 * ids are stored as object names, which is how Control finds a widget.
 */
#include "audio/WaveInCaps.h"

#include "controls/dialogs/DialogLook.h"
#include "platform/sound/SoundInputDevices.h"

#include <alsa/asoundlib.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vistrel {

namespace {
    // Indexed by format bit, so the order matters; the ids aren't consecutive, as bits 8 and 9 use
    // 148 and 149.
    constexpr int kBoxes[12] = { 125, 126, 127, 128, 129, 130, 131, 132, 148, 149, 135, 136 };
    constexpr int32_t kRates[3] = { 11025, 22050, 44100 };
}

uint32_t WaveInFormatBits(sound::SoundInput& device)
{
    uint32_t bits = 0;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k) {
            // Bit 0 of k selects stereo and bit 1 selects 16 bits: r = 1 with k = 3 asks for 22050
            // Hz, 16-bit stereo and sets bit 7.
            sound::SoundFormat const format { (k & 1) ? 2 : 1, kRates[r], (k & 2) ? 16 : 8 };
            if (device.Supports(format))
                bits |= 1u << (4 * r + k);
        }
    return bits;
}

// Returns 0 for a bit outside the table.
int WaveInFormatBox(int bit) { return bit >= 0 && bit < 12 ? kBoxes[bit] : 0; }

CWaveInCaps::CWaveInCaps(int32_t deviceNumber, QWidget* parent)
    : CMyBeautyDialog(kWaveInCapsTemplate, parent)
{
    setWindowTitle(QStringLiteral("Possibilities Recording"));
    ApplySkinnedDialogLook(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);

    std::unique_ptr<sound::SoundInput> device = sound::CreateSoundInputDevice(deviceNumber);
    auto* info = new QGridLayout;
    auto row = [&](int r, const char* caption, int id, const QString& value) {
        info->addWidget(new QLabel(QString::fromUtf8(caption), this), r, 0);
        auto* v = new QLabel(value, this);
        v->setObjectName(QString::number(id));
        info->addWidget(v, r, 1);
    };
    // ALSA numbers no manufacturers or products; its library version stands
    // for the driver's.
    unsigned const version = SND_LIB_VERSION;
    row(0, "Device:", 209, QString::fromStdString(sound::SoundInputDeviceName(deviceNumber)));
    // The major number sits in bits 16 to 23 and the minor in bits 8 to 15, so 0x01020A shows as
    // 1.2.
    row(1, "Driver version:", 210, QString::asprintf("%d.%d", int((version >> 16) & 0xFF), int((version >> 8) & 0xFF)));
    row(2, "Manufacturer:", 213, QStringLiteral("0"));
    row(3, "Product:", 215, QStringLiteral("0"));
    layout->addLayout(info);

    // Without a device the word is 0 and all boxes stay unchecked.
    uint32_t const bits = device ? WaveInFormatBits(*device) : 0;
    auto* formats = new QGroupBox(QStringLiteral("Formats"), this);
    auto* grid = new QGridLayout(formats);
    const char* rates[3] = { "11 kHz", "22 kHz", "44.1 kHz" };
    const char* kinds[4] = { "8 bit mono", "8 bit stereo", "16 bit mono", "16 bit stereo" };
    for (int r = 0; r < 3; ++r) {
        grid->addWidget(new QLabel(QString::fromUtf8(rates[r]), formats), 0, r);
        for (int k = 0; k < 4; ++k) {
            int const bit = 4 * r + k;
            auto* box = new QCheckBox(QString::fromUtf8(kinds[k]), formats);
            box->setObjectName(QString::number(kBoxes[bit]));
            bool const reported = (bits >> bit) & 1;
            box->setChecked(reported);
            // Box 126, the 8-bit stereo one at 11 kHz, stays disabled even when its format isn't
            // reported.
            box->setEnabled(!reported && kBoxes[bit] != 126);
            // Row 0 holds the rate label, so the kinds start at row 1.
            grid->addWidget(box, k + 1, r);
        }
    }
    layout->addWidget(formats);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

// The search is recursive, so it also reaches the boxes inside the group; an unknown id gives
// null.
QWidget* CWaveInCaps::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

} // namespace vistrel
