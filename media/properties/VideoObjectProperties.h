#pragma once
// The properties of a video object ("Video properties", template 1019),
// opened by the object properties command for an object whose source is a
// video with a stream: the video's name, a line of what the stream reports
// (length, frame rate, import module, frame size), and two groups of
// reading options that are stored as flag bits in the video's import
// properties, kept in its ".avd" companion file. The options are offered
// only for videos that one of the four known import modules reads; for
// any other both groups show and store their first choice.
//
// Thread: the user-interface thread.

#include <QDialog>

#include <array>
#include <cstdint>

class QButtonGroup;
class QLabel;
class QLineEdit;

namespace vistrel {

struct ProjektInfo;

constexpr int kVideoObjectPropertiesTemplate = 1019;
/// Control ids.
constexpr int kVideoPropertiesName = 101;
constexpr int kVideoPropertiesInfo = 1257;
constexpr int kVideoPropertiesFrame = 1256;
/// The first radio button of each group; the group's other choices follow.
constexpr int kVideoPropertiesGroup1 = 1262; ///< 1262, 1263, 1264, 1265
constexpr int kVideoPropertiesGroup2 = 1258; ///< 1258, 1259, 1260

/// The first property flags bit of choice 0..3 of group 1262, and the
/// second property flags bit of choice 0..2 of group 1258.
constexpr std::array<int32_t, 4> kGroup1Bits { 1, 8, 2, 4 };
constexpr std::array<int32_t, 3> kGroup2Bits { 1, 2, 4 };

/// The choice a flag word shows: the first choice whose bit is set in the
/// order the dialog asks (group 1262: 8, 2, 4; group 1258: 2, 4), else 0.
int32_t Group1Choice(int32_t firstFlags);
int32_t Group2Choice(int32_t secondFlags);

class CVideoObjectProperties final : public QDialog {
public:
    explicit CVideoObjectProperties(ProjektInfo* project, QWidget* parent = nullptr);

    bool Recognised() const { return m_recognised; }
    QString Info() const { return m_info; }
    int32_t Option1() const { return m_option1; }
    int32_t Option2() const { return m_option2; }

    void accept() override;

private:
    QString m_name;
    QString m_info;
    int32_t m_option1 = -1;
    int32_t m_option2 = -1;
    ProjektInfo* m_project;
    bool m_recognised = false;
    QLineEdit* m_nameEdit = nullptr;
    QLabel* m_infoLabel = nullptr;
    QButtonGroup* m_group1 = nullptr;
    QButtonGroup* m_group2 = nullptr;
    QWidget* m_frame = nullptr;
};

/// Runs the dialog for the video project `project` (through RunDialog): 0
/// without a project, else the dialog's result.
int32_t OpenVideoObjectProperties(ProjektInfo* project);

} // namespace vistrel
