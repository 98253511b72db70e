#include "explorer/frame/DirectoryView.h"

#include "controls/SkinFiles.h"
#include "explorer/frame/ExplorerHost.h"
#include "explorer/frame/FramePlacement.h"

#include <QMouseEvent>
#include <QPainter>

namespace vistrel {

namespace {
    const QColor kPanel(0x25, 0x27, 0x2B);
    const QColor kRaised(0x30, 0x33, 0x38);
    const QColor kLine(0x3B, 0x3F, 0x45);
    const QColor kAccent(0x4A, 0x9E, 0xFF);
}

CDirectoryView::CDirectoryView(const std::string& section, float, float scaleY, QWidget* parent)
    : QWidget(parent)
    , m_section(section)
    , m_scaleY(scaleY)
{
    win::RECT r;
    if (GetSkinRect("INPUT_SECTION", "DIRV_OFFSET", r, 1, 0))
        m_topOffset = int(float(r.left) * scaleY + 0.5f);
    if (GetSkinRect("INPUT_SECTION", "DIRV_BTN_SPACE", r, 1, 0))
        m_buttonSpacing = int(float(r.left) * scaleY + 0.5f);
    m_buttonHeight = std::max(18, int(24.0f * scaleY + 0.5f));
    ExplorerHost* host = GetExplorerHost();
    if (!host)
        return;
    auto add = [&](const std::string& path, const std::string& text, int commandId, int kind) {
        if (path.empty())
            return;
        std::string const folder = StripTrailingBackslash(path);
        std::string caption = text.empty() ? GetLastPathComponent(folder) : text;
        if (caption.empty())
            caption = folder;
        m_buttons.push_back({ folder, caption, commandId, kind });
    };
    add(host->ExportDirectory(), "", 33232, 0);
    add(host->BorderDirectory(), "", 33230, 0);
    for (int i = 0;; ++i) {
        std::string const pathKey = "PathName_" + std::to_string(i);
        std::string const textKey = "BtnText_" + std::to_string(i);
        std::string const path = host->GetIniString(section.c_str(), pathKey.c_str(), "PathDummy");
        if (path == "PathDummy")
            break;
        add(path, host->GetIniString(section.c_str(), textKey.c_str(), "ButtonDummy"), 33230, 2);
    }
}

CDirectoryView::~CDirectoryView() { SaveUserButtons(); }

void CDirectoryView::AddUserButton(const std::string& path)
{
    std::string const folder = StripTrailingBackslash(path);
    if (folder.empty())
        return;
    std::string caption = GetLastPathComponent(folder);
    if (caption.empty())
        caption = folder;
    m_buttons.push_back({ folder, caption, 33230, 2 });
    m_currentButton = int(m_buttons.size()) - 1;
    update();
}

void CDirectoryView::DeleteButton(int index)
{
    if (index < 0 || size_t(index) >= m_buttons.size())
        return;
    m_buttons.erase(m_buttons.begin() + index);
    m_currentButton = -1;
    update();
}

void CDirectoryView::SaveUserButtons()
{
    ExplorerHost* host = GetExplorerHost();
    if (!host)
        return;
    int written = 0;
    for (const ButtonInfo& button : m_buttons) {
        if (button.kind != 2)
            continue;
        std::string const n = std::to_string(written++);
        host->WriteIniString(m_section.c_str(), ("PathName_" + n).c_str(), button.path.c_str());
        host->WriteIniString(m_section.c_str(), ("BtnText_" + n).c_str(), button.text.c_str());
    }
    for (int n = written;; ++n) {
        std::string const pathKey = "PathName_" + std::to_string(n);
        if (host->GetIniString(m_section.c_str(), pathKey.c_str(), "PathDummy") == "PathDummy")
            break;
        host->DeleteIniKey(m_section.c_str(), pathKey.c_str());
        host->DeleteIniKey(m_section.c_str(), ("BtnText_" + std::to_string(n)).c_str());
    }
}

std::string CDirectoryView::GetCurrentButtonLocation() const
{
    if (m_currentButton < 0 || size_t(m_currentButton) >= m_buttons.size())
        return {};
    return m_buttons[size_t(m_currentButton)].path;
}

void CDirectoryView::SelectButtonByPath(const std::string& path)
{
    std::string const wanted = StripTrailingBackslash(path);
    int found = -1;
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].path == wanted)
            found = int(i);
    if (found != m_currentButton) {
        m_currentButton = found;
        update();
    }
}

void CDirectoryView::PressButton(int index)
{
    if (index < 0 || size_t(index) >= m_buttons.size())
        return;
    m_currentButton = index;
    update();
    emit LocationChosen();
}

QRect CDirectoryView::ButtonRect(int index) const
{
    int const margin = 8;
    return QRect(margin, m_topOffset + index * (m_buttonHeight + m_buttonSpacing), width() - 2 * margin,
        m_buttonHeight);
}

void CDirectoryView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kPanel);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font("Liberation Sans");
    font.setPixelSize(std::max(11, int(12.0f * m_scaleY + 0.5f)));
    p.setFont(font);
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        QRectF const r = QRectF(ButtonRect(int(i))).adjusted(0.5, 0.5, -0.5, -0.5);
        bool const selected = int(i) == m_currentButton;
        p.setPen(selected ? kAccent : kLine);
        p.setBrush(selected ? kAccent : kRaised);
        p.drawRoundedRect(r, 4, 4);
        p.setPen(QColor(0xE8, 0xE9, 0xEB));
        QString const text = p.fontMetrics().elidedText(QString::fromStdString(m_buttons[i].text), Qt::ElideRight,
            int(r.width()) - 16);
        p.drawText(r.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
}

void CDirectoryView::mousePressEvent(QMouseEvent* event)
{
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (ButtonRect(int(i)).contains(event->position().toPoint())) {
            PressButton(int(i));
            return;
        }
}

} // namespace vistrel
