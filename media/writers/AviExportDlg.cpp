/*
 * Builds one settings dialog in four variants, chosen by template id, and turns the user's choices
 * into the shared ExportSettings(). The constructor lays out the controls and OnSetup loads
 * quality and compressors; size, rate and rendering choices follow in OnShowWindow when the dialog
 * first appears. accept checks the input before it writes the first setting, while reject saves
 * only the compressor values. The AVI variant also owns a list of open compressors, of which at
 * most one leaves the dialog, through TakeCompressor. The functions at the end run the dialog for
 * each variant.
 */
#include "media/writers/AviExportDlg.h"

#include "controls/dialogs/DialogFields.h"
#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/dialogs/FileDialogEx.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/VideoService.h"
#include "imaging/VideoProjects.h"
#include "imaging/VideoReader.h"
#include "media/export/BMPSeriesExport.h"
#include "media/writers/VideoExportSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSlider>
#include <QVBoxLayout>

#include <cstdio>

namespace vistrel {

namespace {

    // Turns a control number into an object name. Control and Edit find widgets by this name, so a
    // number may be used only once in a dialog, and a lookup gives null for a control the current
    // template did not build.
    QString Id(int id) { return QString::number(id); }

    // Project flags that mark an interlaced slideshow.
    constexpr int32_t kProjektFieldA = 0x10000;
    constexpr int32_t kProjektFieldB = 0x20000;

    // Field A wins when both flags are set. The result 0, 1 or 2 is also the button index in the
    // frame type group and the value of the frameType setting.
    int FrameTypeOf(const ProjektInfo* project)
    {
        if (!project)
            return 0;
        if (project->projektFlags & kProjektFieldA)
            return 1;
        if (project->projektFlags & kProjektFieldB)
            return 2;
        return 0;
    }

    const char* CaptionOf(int templateId)
    {
        switch (templateId) {
        case kAviExportTemplate:
            return "Video export settings";
        case kOwnFormatExportTemplate:
            return "Orvel Video Export";
        case kBitmapSeriesExportTemplate:
            return "Bitmap series export settings";
        default:
            return "MPEG export settings";
        }
    }

    // The fader look of the skin on a plain slider: a 4-pixel track in the
    // line colour, the filled part in the accent, a round-cornered thumb.
    constexpr const char* kSliderStyle =
        "QSlider::groove:horizontal { height: 4px; background: #3B3F45; border-radius: 2px; }"
        "QSlider::sub-page:horizontal { background: #3B3F45; border-radius: 2px; }"
        "QSlider::add-page:horizontal { background: #4A9EFF; border-radius: 2px; }"
        "QSlider::handle:horizontal { width: 12px; height: 16px; margin: -6px 0; border-radius: 3px;"
        " background: #E8E9EB; border: 1px solid #3B3F45; }"
        "QSlider::handle:horizontal:disabled { background: #5E636A; }";

} // namespace

// Reads size and rate from the first video of the project; each output may be null. The frame type
// comes from the project flags and is stored before the video is looked up, so it is filled in
// even when the function returns false, while rect and framesPerSecond are then left untouched.
bool GetSourceVideoInfo(const ProjektInfo* project, win::RECT* rect, double* framesPerSecond, int32_t* frameType)
{
    if (frameType)
        *frameType = FrameTypeOf(project);
    PlayListEntry const* video = FindFirstVideoEntry(project);
    VideoFrameReader* reader = video ? ProjektVideoReader(video->sourceProjekt) : nullptr;
    VideoReaderInfo info;
    if (!reader || !reader->GetInfo(info))
        return false;
    if (rect)
        *rect = { 0, 0, info.width, info.height };
    if (framesPerSecond)
        *framesPerSecond = info.framesPerSecond;
    return true;
}

CAviExportDlg::CAviExportDlg(int templateId, ProjektInfo* project, IOVVideoExport* audioWriter, QWidget* parent)
    : CMyBeautyDialog(templateId, parent)
    , m_templateId(templateId)
    , m_project(project)
    , m_audioWriter(audioWriter)
    , m_frameType(FrameTypeOf(project))
{
    setWindowTitle(QString::fromUtf8(CaptionOf(templateId)));
    ApplySkinnedDialogLook(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(12);
    auto* left = new QGridLayout;
    left->setSpacing(8);
    BuildCommonPart(left);
    columns->addLayout(left);
    auto* right = new QVBoxLayout;
    right->setSpacing(8);
    // Only these two variants create the quality slider. The others leave m_quality unset, which
    // is why OnSetup and accept test it before use.
    if (templateId == kAviExportTemplate)
        BuildAviPart(right);
    else if (templateId == kOwnFormatExportTemplate)
        BuildOwnFormatPart(right);

    auto* frames = new QGroupBox(QStringLiteral("Rendering"), this);
    auto* framesLayout = new QVBoxLayout(frames);
    auto* all = new QRadioButton(QStringLiteral("Recalculate all frames"), frames);
    all->setObjectName(Id(kRecalcAll));
    auto* modified = new QRadioButton(QStringLiteral("Recalculate modified frames only"), frames);
    modified->setObjectName(Id(kRecalcModified));
    auto* preview = new QCheckBox(QStringLiteral("Preview 'modified frames only'"), frames);
    preview->setObjectName(Id(kPreviewModified));
    framesLayout->addWidget(all);
    framesLayout->addWidget(modified);
    framesLayout->addWidget(preview);
    connect(all, &QRadioButton::clicked, this, [preview] {
        preview->setChecked(false);
        preview->setEnabled(false);
    });
    // Tied to clicked, so the click() that OnShowWindow sends to this button switches the preview
    // box on as well.
    connect(modified, &QRadioButton::clicked, this, [preview] {
        preview->setChecked(true);
        preview->setEnabled(true);
    });
    if (templateId == kAviExportTemplate || templateId == kOwnFormatExportTemplate) {
        right->addWidget(frames);
        right->addStretch(1);
    } else {
        // BuildCommonPart fills grid rows 0 to 2 with size, frame rate and frame type, so the box
        // goes into row 3. The right column stays empty in these variants.
        left->addWidget(frames, 3, 0);
    }
    columns->addLayout(right, 1);
    layout->addLayout(columns);

    DialogButtonRow const row = AddOkCancelRow(*this, *layout);
    connect(row.ok, &QPushButton::clicked, this, &CAviExportDlg::accept);
    connect(row.cancel, &QPushButton::clicked, this, &CAviExportDlg::reject);

    // Has to come last, because it finds controls by number and fills them.
    OnSetup();
}

CAviExportDlg::~CAviExportDlg()
{
    // After accept or reject the list is already empty, and after TakeCompressor m_result is null,
    // so no handle is freed twice. The loop matters when the dialog is destroyed without either of
    // them having run.
    for (AviCompressor* c : m_compressors)
        CloseAviCompressor(c);
    CloseAviCompressor(m_result);
}

QWidget* CAviExportDlg::Control(int id) const { return findChild<QWidget*>(Id(id)); }

QLineEdit* CAviExportDlg::Edit(int id) const { return findChild<QLineEdit*>(Id(id)); }

// Passes ownership to the caller, who has to close the handle. Clearing m_result keeps the
// destructor from freeing it too, and a second call gives null.
AviCompressor* CAviExportDlg::TakeCompressor()
{
    AviCompressor* result = m_result;
    m_result = nullptr;
    return result;
}

// Choices are numbered by position: sizes 1 to 4 from the table, 5 for the monitor, 6 for user
// defined; rates 1 to 4 from the table, 5 for user defined. SetSizeChoice and SetRateChoice store
// these numbers, accept translates them back into values, and OnShowWindow adds them to the first
// control number. A new entry means changing all of these places together.
void CAviExportDlg::BuildCommonPart(QGridLayout* grid)
{
    auto radio = [this](QWidget* box, QVBoxLayout* into, int id, const char* caption) {
        auto* r = new QRadioButton(QString::fromUtf8(caption), box);
        r->setObjectName(Id(id));
        into->addWidget(r);
        return r;
    };
    auto edit = [this](QWidget* box, int id, int width) {
        auto* e = new QLineEdit(box);
        e->setObjectName(Id(id));
        e->setFixedWidth(width);
        // Stays disabled until a click on the user-defined button reaches SetSizeChoice or
        // SetRateChoice.
        e->setEnabled(false);
        return e;
    };

    auto* size = new QGroupBox(QStringLiteral("Size"), this);
    auto* sizeLayout = new QVBoxLayout(size);
    const std::pair<int, const char*> sizes[] = { { kSize160, "160 x 120" }, { kSize320, "320 x 240" },
                                                  { kSize640, "640 x 480" }, { kSize768, "768 x 576" } };
    int choice = 1;
    for (auto const& [id, caption] : sizes) {
        // The handler needs its own copy, since choice moves on with the loop and is used again
        // for the rates.
        int const c = choice++;
        connect(radio(size, sizeLayout, id, caption), &QRadioButton::clicked, this, [this, c] { SetSizeChoice(c); });
    }
    auto* monitorRow = new QHBoxLayout;
    auto* monitor = new QRadioButton(QStringLiteral("Video monitor size"), size);
    monitor->setObjectName(Id(kSizeMonitor));
    auto* monitorLabel = new QLabel(size);
    monitorLabel->setObjectName(Id(kMonitorSizeLabel));
    monitorLabel->setForegroundRole(QPalette::PlaceholderText);
    monitorRow->addWidget(monitor);
    monitorRow->addWidget(monitorLabel);
    monitorRow->addStretch();
    sizeLayout->addLayout(monitorRow);
    connect(monitor, &QRadioButton::clicked, this, [this] { SetSizeChoice(5); });
    auto* userRow = new QHBoxLayout;
    auto* user = new QRadioButton(QStringLiteral("User defined:"), size);
    user->setObjectName(Id(kSizeUser));
    userRow->addWidget(user);
    userRow->addWidget(edit(size, kUserWidth, 52));
    userRow->addWidget(new QLabel(QStringLiteral("x"), size));
    userRow->addWidget(edit(size, kUserHeight, 52));
    userRow->addStretch();
    sizeLayout->addLayout(userRow);
    connect(user, &QRadioButton::clicked, this, [this] { SetSizeChoice(6); });
    grid->addWidget(size, 0, 0);

    auto* rate = new QGroupBox(QStringLiteral("Frame rate"), this);
    auto* rateLayout = new QVBoxLayout(rate);
    const std::pair<int, const char*> rates[] = { { kRate15, "15 frames/s" }, { kRate24, "24 frames/s" },
                                                  { kRate25, "25 frames/s" }, { kRate2997, "30 frames/s drop" } };
    choice = 1;
    for (auto const& [id, caption] : rates) {
        int const c = choice++;
        connect(radio(rate, rateLayout, id, caption), &QRadioButton::clicked, this, [this, c] { SetRateChoice(c); });
    }
    auto* userRateRow = new QHBoxLayout;
    auto* userRate = new QRadioButton(QStringLiteral("User defined:"), rate);
    userRate->setObjectName(Id(kRateUser));
    userRateRow->addWidget(userRate);
    userRateRow->addWidget(edit(rate, kUserRate, 64));
    userRateRow->addWidget(new QLabel(QStringLiteral("frames/s"), rate));
    userRateRow->addStretch();
    rateLayout->addLayout(userRateRow);
    connect(userRate, &QRadioButton::clicked, this, [this] { SetRateChoice(5); });
    grid->addWidget(rate, 1, 0);

    auto* type = new QGroupBox(QStringLiteral("Frame type"), this);
    auto* typeLayout = new QHBoxLayout(type);
    auto* types = new QButtonGroup(type);
    const std::pair<int, const char*> kinds[] = { { kFrames, "Frames" }, { kFieldA, "Field A" },
                                                  { kFieldB, "Field B" } };
    int index = 0;
    for (auto const& [id, caption] : kinds) {
        auto* r = new QRadioButton(QString::fromUtf8(caption), type);
        r->setObjectName(Id(id));
        // The group numbers the buttons 0, 1 and 2 to match FrameTypeOf, so the project's own type
        // can be looked up and checked directly. The table must keep this order.
        types->addButton(r, index++);
        typeLayout->addWidget(r);
    }
    typeLayout->addStretch();
    types->button(m_frameType)->setChecked(true);
    grid->addWidget(type, 2, 0);
}

// The slider holds the reverse of the quality, position = 100 - quality: quality 75 sits at
// position 25, and the label shows 100 - 25 = 75. Code that reads or sets the slider has to
// convert, as OnSetup, FinishCompressors and accept do.
void CAviExportDlg::BuildQuality(QVBoxLayout* column)
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Quality:"), this));
    m_quality = new QSlider(Qt::Horizontal, this);
    m_quality->setObjectName(Id(kQualitySlider));
    m_quality->setRange(0, 100);
    m_quality->setInvertedAppearance(true);
    m_quality->setStyleSheet(QString::fromUtf8(kSliderStyle));
    row->addWidget(m_quality, 1);
    auto* text = new QLabel(QStringLiteral("Dummy"), this);
    text->setObjectName(Id(kQualityText));
    text->setMinimumWidth(28);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(text);
    column->addLayout(row);
    connect(m_quality, &QSlider::valueChanged, this, [text](int position) { text->setText(QString::number(100 - position)); });
}

void CAviExportDlg::BuildAviPart(QVBoxLayout* column)
{
    auto* box = new QGroupBox(QStringLiteral("Compressor"), this);
    auto* layout = new QVBoxLayout(box);
    auto* list = new QListWidget(box);
    list->setObjectName(Id(kCompressorList));
    list->setMinimumHeight(96);
    layout->addWidget(list);
    auto* buttons = new QHBoxLayout;
    auto* info = new QPushButton(QStringLiteral("Info..."), box);
    info->setObjectName(Id(kCompressorInfo));
    auto* configure = new QPushButton(QStringLiteral("Configuration..."), box);
    configure->setObjectName(Id(kCompressorConfigure));
    for (QPushButton* b : { info, configure }) {
        // Push buttons in a Qt dialog are auto-default, so without this the Enter key could press
        // one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(new QLabel(QStringLiteral("Keyframe every"), box));
    auto* key = new QLineEdit(box);
    key->setObjectName(Id(kKeyFrameEdit));
    key->setFixedWidth(56);
    keyRow->addWidget(key);
    keyRow->addWidget(new QLabel(QStringLiteral("frames"), box));
    keyRow->addStretch();
    layout->addLayout(keyRow);
    auto* qualityColumn = new QVBoxLayout;
    BuildQuality(qualityColumn);
    layout->addLayout(qualityColumn);
    column->addWidget(box);
    // Also fires when OnSetup selects the starting row; by then the key-frame field and the slider
    // that the handler switches exist.
    connect(list, &QListWidget::currentRowChanged, this, [this] { UpdateCompressorControls(); });

    auto* noAudio = new QCheckBox(QStringLiteral("No audio track"), this);
    noAudio->setObjectName(Id(kNoAudioAvi));
    connect(noAudio, &QCheckBox::clicked, this, [this](bool checked) { m_noAudio = checked; });
    column->addWidget(noAudio);

    auto* after = new QGroupBox(QStringLiteral("After the export"), this);
    auto* afterLayout = new QVBoxLayout(after);
    auto* commandSwitch = new QCheckBox(QStringLiteral("Run this program with the exported file:"), after);
    commandSwitch->setObjectName(Id(kCommandSwitch));
    afterLayout->addWidget(commandSwitch);
    auto* commandRow = new QHBoxLayout;
    auto* command = new QLineEdit(after);
    command->setObjectName(Id(kCommandLine));
    command->setMaxLength(259);
    commandRow->addWidget(command, 1);
    auto* browse = new QPushButton(QStringLiteral("?"), after);
    browse->setObjectName(Id(kCommandBrowse));
    browse->setAutoDefault(false);
    browse->setFixedWidth(28);
    commandRow->addWidget(browse);
    afterLayout->addLayout(commandRow);
    column->addWidget(after);
    connect(browse, &QPushButton::clicked, this, [this] { ChooseCommand(); });
}

void CAviExportDlg::BuildOwnFormatPart(QVBoxLayout* column)
{
    auto* box = new QGroupBox(QStringLiteral("Picture quality"), this);
    auto* layout = new QVBoxLayout(box);
    BuildQuality(layout);
    column->addWidget(box);

    auto* sound = new QGroupBox(QStringLiteral("Sound"), this);
    auto* soundLayout = new QVBoxLayout(sound);
    auto* choose = new QPushButton(QStringLiteral("Choose audio encoder..."), sound);
    choose->setObjectName(Id(kChooseAudioEncoder));
    choose->setAutoDefault(false);
    auto* description = new QLabel(QStringLiteral("PCM"), sound);
    description->setObjectName(Id(kAudioDescription));
    description->setWordWrap(true);
    description->setForegroundRole(QPalette::PlaceholderText);
    auto* noAudio = new QCheckBox(QStringLiteral("No audio track"), sound);
    noAudio->setObjectName(Id(kNoAudioOwnFormat));
    soundLayout->addWidget(choose, 0, Qt::AlignLeft);
    soundLayout->addWidget(description);
    soundLayout->addWidget(noAudio);
    column->addWidget(sound);
    connect(choose, &QPushButton::clicked, this, [this] { ChooseAudioEncoder(); });
    // accept does not use m_noAudio for the noAudioTrack setting but reads the box itself.
    connect(noAudio, &QCheckBox::clicked, this, [this](bool checked) { m_noAudio = checked; });
}

void CAviExportDlg::OnSetup()
{
    int32_t quality = 100;
    if (m_templateId == kAviExportTemplate) {
        int32_t keyFrames = 15;
        int32_t index = 0;
        LoadAviExportSettings(&quality, &keyFrames, &index);
        Edit(kKeyFrameEdit)->setText(QString::number(keyFrames));
        auto* list = static_cast<QListWidget*>(Control(kCompressorList));
        for (const AviCompressorInfo* info : EnumAviCompressors()) {
            AviCompressor* c = OpenAviCompressor(info);
            if (!c)
                continue;
            // Handles and list rows are added in step, so a row number is also the index into
            // m_compressors. An entry that cannot be opened gets neither.
            m_compressors.push_back(c);
            list->addItem(QString::fromUtf8(info->description));
        }
        // A stored row that does not exist, for instance 5 in a list of four, falls back to the
        // first one; an empty list gets no row.
        list->setCurrentRow(index >= 0 && index < list->count() ? index : (list->count() ? 0 : -1));
        // With an empty list the row stays at -1 and currentRowChanged does not fire, so the
        // controls are brought up to date here as well.
        UpdateCompressorControls();
    } else if (m_templateId == kOwnFormatExportTemplate) {
        quality = 75;
    }
    if (m_quality) {
        m_quality->setValue(100 - std::clamp(quality, 0, 100));
        // A new slider stands at 0, so setting position 0 for quality 100 emits no valueChanged,
        // and the label would keep its placeholder text without this line.
        static_cast<QLabel*>(Control(kQualityText))->setText(QString::number(100 - m_quality->value()));
    }
}

void CAviExportDlg::showEvent(QShowEvent* event)
{
    CMyBeautyDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. The starting values are filled in once only, so that a later show does not
    // overwrite what the user has entered.
    if (!event->spontaneous() && !m_shown) {
        m_shown = true;
        OnShowWindow();
    }
}

// Takes the starting values from the first source that has them: the choices last confirmed in
// this run, then the project's first video, then the monitor size with the program's frame rate.
// Buttons are pressed with click() because setChecked() does not emit clicked, and it is the
// handlers of that signal that set m_sizeChoice and m_rateChoice and enable the input fields.
void CAviExportDlg::OnShowWindow()
{
    win::RECT source {};
    double rate = 0.0;
    ExportSettingsChoices const last = LastExportSettingsChoices();
    if (last.size >= 1 && last.size <= 6 && last.rate >= 1 && last.rate <= 5) {
        // The settings of the last export of this run, as they were chosen.
        VideoExportSettings const& settings = ExportSettings();
        // Needs consecutive control numbers: choice 1 is kSize160 itself, and choice 6 is five
        // further on, which has to be kSizeUser. The rate buttons follow the same rule from
        // kRate15.
        static_cast<QRadioButton*>(Control(kSize160 + last.size - 1))->click();
        if (last.size == 6) {
            Edit(kUserWidth)->setText(QString::number(settings.width));
            Edit(kUserHeight)->setText(QString::number(settings.height));
        }
        static_cast<QRadioButton*>(Control(kRate15 + last.rate - 1))->click();
        if (last.rate == 5) {
            char text[32];
            // Three decimals in at least six places: 12.5 becomes 12.500, 23.976 stays as it is,
            // and 9.5 gets a leading blank, which accept trims off.
            std::snprintf(text, sizeof text, "%6.3lf", settings.framesPerSecond);
            Edit(kUserRate)->setText(QString::fromLatin1(text));
        }
    } else if (GetSourceVideoInfo(m_project, &source, &rate, nullptr)) {
        int const w = source.right - source.left;
        int const h = source.bottom - source.top;
        // Remains user defined unless both sides match a listed size: 640 x 480 selects kSize640,
        // while 1280 x 720 goes into the two fields.
        int sizeId = kSizeUser;
        const int known[4][3] = { { 160, 120, kSize160 }, { 320, 240, kSize320 }, { 640, 480, kSize640 },
                                  { 768, 576, kSize768 } };
        for (auto const& k : known)
            if (w == k[0] && h == k[1])
                sizeId = k[2];
        static_cast<QRadioButton*>(Control(sizeId))->click();
        if (sizeId == kSizeUser) {
            Edit(kUserWidth)->setText(QString::number(w));
            Edit(kUserHeight)->setText(QString::number(h));
        }
        // The drop rate is recognised only as a whole 29, as it always was.
        int rateId = rate == 15.0 ? kRate15 : rate == 24.0 ? kRate24 : rate == 25.0 ? kRate25 : rate == 29.0 ? kRate2997 : kRateUser;
        static_cast<QRadioButton*>(Control(rateId))->click();
        if (rateId == kRateUser) {
            char text[32];
            std::snprintf(text, sizeof text, "%6.3lf", rate);
            Edit(kUserRate)->setText(QString::fromLatin1(text));
        }
    } else {
        // The slideshow as the monitor shows it, at the slideshow's frame
        // rate.
        static_cast<QRadioButton*>(Control(kSizeMonitor))->click();
        double const own = Video().ProgramFrameRate();
        // A program rate of 30 matches no button and appears as 30.000 in the user-defined field.
        int const rateId = own == 15.0 ? kRate15 : own == 24.0 ? kRate24 : own == 25.0 ? kRate25 : own == 29.97 ? kRate2997 : kRateUser;
        static_cast<QRadioButton*>(Control(rateId))->click();
        if (rateId == kRateUser) {
            char text[32];
            std::snprintf(text, sizeof text, "%6.3lf", own);
            Edit(kUserRate)->setText(QString::fromLatin1(text));
        }
    }
    // Not taken from the last export: every new dialog starts with modified frames only and the
    // preview on.
    static_cast<QRadioButton*>(Control(kRecalcModified))->click();
    static_cast<QCheckBox*>(Control(kPreviewModified))->setChecked(true);
    Control(1)->setFocus();
    if (m_templateId == kAviExportTemplate) {
        Edit(kCommandLine)->setText(QString::fromStdString(Settings().ExternAVIEncoderPath));
        static_cast<QCheckBox*>(Control(kCommandSwitch))->setChecked(Settings().ExternAVIEncoderOn != 0);
    }
    ExportFrameSize const monitor = ExportMonitorSize();
    static_cast<QLabel*>(Control(kMonitorSizeLabel))->setText(QStringLiteral("( %1 x %2 )").arg(monitor.width).arg(monitor.height));
}

// accept reads the two fields only for choice 6, so text left in them has no effect after another
// size is picked.
void CAviExportDlg::SetSizeChoice(int choice)
{
    m_sizeChoice = choice;
    Edit(kUserWidth)->setEnabled(choice == 6);
    Edit(kUserHeight)->setEnabled(choice == 6);
    if (choice == 6)
        Edit(kUserWidth)->setFocus();
}

void CAviExportDlg::SetRateChoice(int choice)
{
    m_rateChoice = choice;
    Edit(kUserRate)->setEnabled(choice == 5);
    if (choice == 5)
        Edit(kUserRate)->setFocus();
}

// Follows the flags of the selected compressor: Motion JPEG has a quality but no key-frame
// interval, FFV1 has neither. Without a selected row the flags count as 0 and both controls are
// disabled. A disabled control keeps its value, which FinishCompressors and accept still read.
void CAviExportDlg::UpdateCompressorControls()
{
    auto* list = static_cast<QListWidget*>(Control(kCompressorList));
    int const row = list->currentRow();
    uint32_t const flags = row >= 0 && size_t(row) < m_compressors.size() ? m_compressors[size_t(row)]->info->flags : 0;
    Edit(kKeyFrameEdit)->setEnabled((flags & VIDCF_TEMPORAL) != 0);
    m_quality->setEnabled((flags & VIDCF_QUALITY) != 0);
    // None of our compressors has an about box or a configuration page.
    Control(kCompressorInfo)->setEnabled(false);
    Control(kCompressorConfigure)->setEnabled(false);
}

void CAviExportDlg::ChooseCommand()
{
    std::string chosen;
    std::string fileName = Edit(kCommandLine)->text().toStdString();
    std::string folder;
    // Cancelling or an empty answer leaves the command line as it was.
    if (AskFileName(chosen, 0, folder, fileName, 174, 0, nullptr) && !chosen.empty())
        Edit(kCommandLine)->setText(QString::fromStdString(chosen));
}

// The settings blob of Configure serves here as a 260-byte text buffer whose content becomes the
// label; its last byte is set to null so that a completely filled buffer still ends. Without an
// audio writer, or when Configure answers anything but S_OK, the label keeps its text.
void CAviExportDlg::ChooseAudioEncoder()
{
    if (!m_audioWriter)
        return;
    char description[260] = {};
    ExportSettingsBlob blob { description, int32_t(sizeof description) };
    if (m_audioWriter->Configure(nullptr, 0, 0, 0, &blob) != win::S_OK)
        return;
    description[sizeof description - 1] = 0;
    static_cast<QLabel*>(Control(kAudioDescription))->setText(QString::fromUtf8(description));
}

// Ends the dialog's hold on the compressors: it closes all but keep and empties the list, so the
// destructor no longer finds any there. It then saves quality, key-frame interval and row for the
// next dialog, after a cancel as well as after OK. keep is told the quality x 100, so slider
// position 25 means 75 and then 7500.
void CAviExportDlg::FinishCompressors(AviCompressor* keep)
{
    if (m_templateId != kAviExportTemplate)
        return;
    auto* list = static_cast<QListWidget*>(Control(kCompressorList));
    for (AviCompressor* c : m_compressors)
        if (c != keep)
            CloseAviCompressor(c);
    m_compressors.clear();
    int32_t const quality = 100 - m_quality->value();
    if (keep)
        keep->quality = quality * 100;
    bool isNumber = false;
    // On cancel the field has not been checked, so text that is not a number is saved as 0. A
    // missing row, -1, is also saved as 0.
    int const keyFrames = Edit(kKeyFrameEdit)->text().trimmed().toInt(&isNumber);
    SaveAviExportSettings(quality, isNumber ? keyFrames : 0, std::max(list->currentRow(), 0));
}

void CAviExportDlg::accept()
{
    QString const caption = windowTitle();
    int keyFrames = 0;
    // This check and those in the two switches come before the first assignment to the shared
    // settings, so an early return leaves the dialog open and the settings as they were.
    if (m_templateId == kAviExportTemplate && !CheckIntegerField(Edit(kKeyFrameEdit), 0, 9999, caption, keyFrames))
        return;

    VideoExportSettings& settings = ExportSettings();
    ExportFrameSize const monitor = ExportMonitorSize();
    int32_t width = settings.width;
    int32_t height = settings.height;
    switch (m_sizeChoice) {
    case 1:
        width = 160, height = 120;
        break;
    case 2:
        width = 320, height = 240;
        break;
    case 3:
        width = 640, height = 480;
        break;
    case 4:
        width = 768, height = 576;
        break;
    case 5:
        width = monitor.width, height = monitor.height;
        break;
    case 6:
        // Text that is not a number converts to 0 and is turned down like a typed 0.
        width = Edit(kUserWidth)->text().trimmed().toInt();
        height = Edit(kUserHeight)->text().trimmed().toInt();
        if (width == 0 || height == 0)
            return;
        break;
    // Without a choice the size already in the shared settings is kept; the rate switch does the
    // same.
    default:
        break;
    }
    double rate = settings.framesPerSecond;
    switch (m_rateChoice) {
    case 1:
        rate = 15.0;
        break;
    case 2:
        rate = 24.0;
        break;
    case 3:
        rate = 25.0;
        break;
    case 4:
        rate = 29.97;
        break;
    case 5:
        rate = Edit(kUserRate)->text().trimmed().toDouble();
        if (rate == 0.0)
            return;
        break;
    default:
        break;
    }
    // Integer division rounds down to a multiple of 4: 1366 x 770 becomes 1364 x 768.
    settings.width = width / 4 * 4;
    settings.height = height / 4 * 4;
    // Lets the next dialog of this run open with the same buttons pressed; for the user-defined
    // ones OnShowWindow reads the numbers back from ExportSettings(), so they appear as rounded
    // here.
    LastExportSettingsChoices() = { m_sizeChoice, m_rateChoice };
    ExportReferenceSize() = monitor;
    settings.framesPerSecond = rate;
    settings.recalcModifiedOnly = static_cast<QRadioButton*>(Control(kRecalcModified))->isChecked() ? 1 : 0;
    settings.previewModifiedOnly = static_cast<QCheckBox*>(Control(kPreviewModified))->isChecked() ? 1 : 0;
    if (m_templateId == kAviExportTemplate) {
        Settings().ExternAVIEncoderPath = Edit(kCommandLine)->text().left(259).toStdString();
        Settings().ExternAVIEncoderOn = static_cast<QCheckBox*>(Control(kCommandSwitch))->isChecked() ? 1 : 0;
    }
    settings.frameType = static_cast<QRadioButton*>(Control(kFieldB))->isChecked() ? 2
        : static_cast<QRadioButton*>(Control(kFieldA))->isChecked()                 ? 1
                                                                                     : 0;
    settings.keyFrameInterval = keyFrames;
    settings.quality = m_quality ? 100 - m_quality->value() : 100;
    // The bitmap series and MPEG variants have no such box, so the lookup gives null and the
    // setting is cleared; otherwise the value of an earlier export would remain.
    if (auto* noAudio = findChild<QCheckBox*>(Id(m_templateId == kOwnFormatExportTemplate ? kNoAudioOwnFormat : kNoAudioAvi)))
        settings.noAudioTrack = noAudio->isChecked() ? 1 : 0;
    else
        settings.noAudioTrack = 0;

    if (m_templateId == kAviExportTemplate) {
        auto* list = static_cast<QListWidget*>(Control(kCompressorList));
        int const row = list->currentRow();
        // Has to be picked before FinishCompressors, which empties the list. From then on m_result
        // is what owns the chosen compressor.
        AviCompressor* chosen = row >= 0 && size_t(row) < m_compressors.size() ? m_compressors[size_t(row)] : nullptr;
        FinishCompressors(chosen);
        m_result = chosen;
    }
    CMyBeautyDialog::accept();
}

// Leaves ExportSettings() and m_result untouched. In variants other than AVI, FinishCompressors
// returns at once and nothing is saved.
void CAviExportDlg::reject()
{
    // Closing the window keeps the compressor choice and its values for the
    // next time, but chooses nothing.
    FinishCompressors(nullptr);
    CMyBeautyDialog::reject();
}

// The untyped pointer is the context given to CAVIExport::Configure and has to point to a
// ProjektInfo. The caller owns the returned compressor, which is taken out before the dialog's
// destructor would close it. Null means that the user cancelled or that the list had nothing to
// select.
AviCompressor* ShowAviExportSettings(void* project)
{
    CAviExportDlg dialog(kAviExportTemplate, static_cast<ProjektInfo*>(project), nullptr, nullptr);
    if (RunDialog(dialog) != QDialog::Accepted)
        return nullptr;
    return dialog.TakeCompressor();
}

int ShowOwnFormatExportSettings(ProjektInfo* project, IOVVideoExport* audioWriter, bool* noAudio)
{
    CAviExportDlg dialog(kOwnFormatExportTemplate, project, audioWriter, nullptr);
    int const result = RunDialog(dialog) == QDialog::Accepted ? 1 : 0;
    // Stored after a cancel too, so the caller has to look at the result before using it.
    if (noAudio)
        *noAudio = dialog.NoAudio();
    return result;
}

int ShowBitmapSeriesSettings(ProjektInfo* project)
{
    CAviExportDlg dialog(kBitmapSeriesExportTemplate, project, nullptr, nullptr);
    return RunDialog(dialog) == QDialog::Accepted ? 1 : 0;
}

int ShowMpegExportSettings(ProjektInfo* project)
{
    CAviExportDlg dialog(kMpegExportTemplate, project, nullptr, nullptr);
    return RunDialog(dialog) == QDialog::Accepted ? 1 : 0;
}

namespace {

    // On cancel info keeps its old content. After OK it is reset before it is filled, so nothing
    // from an earlier export stays in it.
    bool BitmapSeriesSettings(ProjektInfo* project, ExportVideoInfo* info)
    {
        if (!ShowBitmapSeriesSettings(project))
            return false;
        *info = ExportVideoInfo {};
        FillVideoInfoFromSettings(info, nullptr);
        return true;
    }

} // namespace

// Gives the bitmap series export the function that shows its dialog. Calling this again later in
// the run would drop the last confirmed choices, and the next dialog would start from the
// project's video or the monitor size.
void RegisterExportSettingsDialogs()
{
    RegisterBitmapSeriesSettingsDialog(&BitmapSeriesSettings);
    // A run of the program starts without a confirmed export.
    LastExportSettingsChoices() = {};
}

} // namespace vistrel
