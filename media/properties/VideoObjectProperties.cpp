/*
 * Shows and edits the import properties of a video project. The constructor makes sure a
 * properties record exists, reads the stream's facts for the info line, builds the controls and
 * sets the radio buttons from the record's flag bits. accept goes the other way: controls to
 * members, members to record, record to the companion file. Both directions depend on the button
 * id, the choice number and the index into the bit tables being the same number.
 */
#include "media/properties/VideoObjectProperties.h"

#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "editing/DocumentWindowService.h"
#include "editing/TimeFormats.h"
#include "engine/core/Messages.h"
#include "engine/projectfile/AvdFile.h"
#include "engine/projects/ProjektInfo.h"
#include "imaging/VideoProjects.h"
#include "imaging/VideoReader.h"
#include "media/VideoImportProperties.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

namespace vistrel {

namespace {

    // Controls carry their numeric id as decimal text in the object name, which is also how the
    // constructor recognises the first button of each group later.
    QString Id(int id) { return QString::number(id); }

    // The import modules whose streams know the reading options: the AVI,
    // DV, own-format and one further reader.
    constexpr win::GUID kKnownModules[] = {
        { 0xC1C4EDEA, 0xEFD7, 0x4828, { 0xB2, 0xC7, 0xA6, 0xC7, 0x22, 0x33, 0x85, 0xEC } },
        { 0xD8A3603C, 0xF8F0, 0x467D, { 0x9C, 0xC6, 0xEB, 0xCB, 0xFA, 0x6E, 0xF6, 0x83 } },
        { 0x4D50CF6F, 0x1664, 0x46D9, { 0xB3, 0xAB, 0xDC, 0x32, 0x67, 0xF3, 0xA0, 0x24 } },
        { 0xBF8FE8F0, 0x69C0, 0x4DCD, { 0xA3, 0x8C, 0xE6, 0xCF, 0x9B, 0x3C, 0x63, 0xCE } },
    };

    bool IsKnownModule(const win::GUID& id)
    {
        // All bytes of the id must agree; a module that differs in a single byte counts as unknown
        // and its options get disabled.
        for (const win::GUID& known : kKnownModules)
            if (std::memcmp(&known, &id, sizeof id) == 0)
                return true;
        return false;
    }

    VideoImportProperties* RecordOf(ProjektInfo* project)
    {
        // Null stands both for no project and for a project without import properties yet, so
        // callers need just one test.
        return project ? static_cast<VideoImportProperties*>(project->importProperties) : nullptr;
    }

    void SaveCompanion(ProjektInfo* project)
    {
        // The chunk is built from the project as it is now, so edits must be in the record before
        // this is called.
        std::vector<uint8_t> const chunk = VideoImportPropertiesChunk(project);
        SaveAvdFile(project, project->mediaFile, chunk);
    }

    // The choices of the two groups; what they mean for reading is the
    // import module's business, the dialog only keeps the bits.
    constexpr const char* kGroup1Texts[]
        = { "Standard frames", "Fields (interlaced source)", "Large frames", "Decoded by the system" };
    // Entry i of each text list belongs to entry i of the bit table of the same group: "Upper
    // field first" is entry 2 and is stored as bit 4. Reordering the texts alone would change what
    // gets saved.
    constexpr const char* kGroup2Texts[] = { "Field order as stored", "Lower field first", "Upper field first" };

} // namespace

int32_t Group1Choice(int32_t first)
{
    // The order of the tests decides when several bits are set: 0x0A holds 8 and 2 and gives
    // choice 1, because 8 is asked first. Bit 1 is not tested, since choice 0 is also the answer
    // when none of the others is set.
    if (first & 8)
        return 1;
    if (first & 2)
        return 2;
    if (first & 4)
        return 3;
    return 0;
}

int32_t Group2Choice(int32_t second)
{
    // Same scheme with bit 2 ahead of bit 4, so a value of 6 gives choice 1.
    if (second & 2)
        return 1;
    if (second & 4)
        return 2;
    return 0;
}

CVideoObjectProperties::CVideoObjectProperties(ProjektInfo* project, QWidget* parent)
    : QDialog(parent)
    , m_project(project)
{
    setObjectName(Id(kVideoObjectPropertiesTemplate));
    setWindowTitle(QStringLiteral("Video properties"));

    VideoFrameReader* reader = project ? ProjektVideoReader(project) : nullptr;
    if (reader) {
        // The refresh runs only when there is no record, so stored choices are not replaced by
        // opening the dialog; the companion file is written only if the refresh succeeds.
        if (!RecordOf(project) && reader->RefreshImportProperties(project))
            SaveCompanion(project);
        if (VideoImportProperties* record = RecordOf(project))
            m_name = QString::fromStdString(record->name);
    }
    VideoReaderInfo info;
    if (reader && reader->GetInfo(info)) {
        std::string duration;
        int64_t endMs = 0;
        // The length is expressed in the active project's samples and formatted by its settings,
        // not by those of the video. Without an active project or a known end time the text stays
        // empty and the rest of the line still appears.
        if (ProjektInfo* active = DocumentWindows().ActiveProjekt(); active && reader->TimeRangeEndMs(endMs))
            duration = FormatPosition(
                *active, int32_t(std::trunc(ProjektMsToSamples(active, double(endMs)))), 0, true);
        VideoReaderModule module;
        bool const hasModule = reader->ImportModule(module);
        // Set only when the stream gave its info and named its module; otherwise it stays false
        // and the options are disabled below.
        m_recognised = hasModule && IsKnownModule(module.id);
        m_info = QString::fromStdString(FormatTableText(59, duration.c_str(), info.framesPerSecond,
            hasModule ? module.name.c_str() : "", int(info.width), int(info.height)));
    }

    ApplyPlainDialogLook(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Name:"), this));
    m_nameEdit = new QLineEdit(m_name, this);
    m_nameEdit->setObjectName(Id(kVideoPropertiesName));
    m_nameEdit->setMaxLength(int(kVideoImportNameChars));
    m_nameEdit->setMinimumWidth(320);
    nameRow->addWidget(m_nameEdit, 1);
    layout->addLayout(nameRow);

    auto* frame = new QFrame(this);
    frame->setObjectName(Id(kVideoPropertiesFrame));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    auto* frameLayout = new QVBoxLayout(frame);
    m_infoLabel = new QLabel(m_info, frame);
    m_infoLabel->setObjectName(Id(kVideoPropertiesInfo));
    m_infoLabel->setWordWrap(true);
    frameLayout->addWidget(m_infoLabel);
    layout->addWidget(frame);

    auto makeGroup = [this, layout](const char* title, int firstId, std::span<const char* const> texts) {
        auto* box = new QGroupBox(QString::fromUtf8(title), this);
        auto* column = new QVBoxLayout(box);
        auto* group = new QButtonGroup(box);
        for (size_t i = 0; i < texts.size(); ++i) {
            auto* radio = new QRadioButton(QString::fromUtf8(texts[i]), box);
            // The object name counts from the group's first control id, the button id from 0: the
            // third button of the first group is named 1264 but has id 2.
            radio->setObjectName(Id(firstId + int(i)));
            group->addButton(radio, int(i));
            column->addWidget(radio);
        }
        layout->addWidget(box);
        return group;
    };
    m_group1 = makeGroup("Frames", kVideoPropertiesGroup1, kGroup1Texts);
    m_group2 = makeGroup("Field order", kVideoPropertiesGroup2, kGroup2Texts);
    layout->addStretch(1);
    DialogButtonRow const row = AddOkCancelRow(*this, *layout);
    connect(row.ok, &QPushButton::clicked, this, &CVideoObjectProperties::accept);
    connect(row.cancel, &QPushButton::clicked, this, &CVideoObjectProperties::reject);

    // The options from the stored bits, or the first choices, disabled.
    VideoImportProperties* record = RecordOf(project);
    if (m_recognised && record) {
        m_option2 = Group2Choice(record->handlingFlags);
        m_option1 = Group1Choice(record->sourceClass);
    } else {
        // The first button of each group stays enabled because it is the one checked below. Choice
        // 0 is then also what accept stores if the project has a record.
        for (QAbstractButton* button : m_group1->buttons() + m_group2->buttons())
            if (button->objectName() != Id(kVideoPropertiesGroup1)
                && button->objectName() != Id(kVideoPropertiesGroup2))
                button->setEnabled(false);
        m_option1 = m_option2 = 0;
    }
    // Looking a button up by id needs an existing choice here; both branches above replace the
    // initial -1 with a value inside the group's range.
    m_group1->button(m_option1)->setChecked(true);
    m_group2->button(m_option2)->setChecked(true);
}

void CVideoObjectProperties::accept()
{
    m_name = m_nameEdit->text().left(int(kVideoImportNameChars));
    m_option1 = m_group1->checkedId();
    m_option2 = m_group2->checkedId();
    // Closes the dialog with the accepted result before anything is stored, so OK also works for a
    // project that has no record or reader; the early return below then just skips the saving.
    QDialog::accept();
    VideoImportProperties* record = RecordOf(m_project);
    if (!record || !ProjektVideoReader(m_project))
        return;
    // Only the low four bits belong to this group, the others are kept: 0x4A with choice 2 becomes
    // 0x40 | 2 = 0x42. The range test also covers checkedId's -1 for no checked button.
    if (m_option1 >= 0 && size_t(m_option1) < kGroup1Bits.size())
        record->sourceClass = (record->sourceClass & ~0xF) | kGroup1Bits[size_t(m_option1)];
    // Here the group owns the low three bits: 0x0D with choice 2 becomes 0x08 | 4 = 0x0C.
    if (m_option2 >= 0 && size_t(m_option2) < kGroup2Bits.size())
        record->handlingFlags = (record->handlingFlags & ~0x7) | kGroup2Bits[size_t(m_option2)];
    record->name = m_name.toStdString();
    SaveCompanion(m_project);
}

int32_t OpenVideoObjectProperties(ProjektInfo* project)
{
    // The 0 equals QDialog::Rejected, so a missing project looks like a cancelled dialog to the
    // caller.
    if (!project)
        return 0;
    CVideoObjectProperties dialog(project);
    return RunDialog(dialog);
}

} // namespace vistrel
