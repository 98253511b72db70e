#include "shell/tests/MainRoadSupport.h"

#include "audio/ArrangementMixer.h"
#include "audio/MixUnit.h"
#include "audio/ObjectRendering.h"
#include "audio/PlaybackUnit.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/testing/TestMain.h"
#include "shell/arranger/ArrangerView.h"

#include "controls/dialogs/DialogRun.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDropEvent>
#include <QMenu>
#include <QTest>
#include <QMimeData>
#include <QUrl>

#include <cstring>

#include <gtest/gtest.h>

namespace vistrel::testing {

bool DropFiles(shell::CRud4View& view, const std::vector<std::string>& paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : paths)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
    data.setUrls(urls);
    const QPoint centre = view.rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &drop);
    return drop.isAccepted();
}

std::vector<int16_t> SoxSamples(const std::string& path)
{
    std::string raw;
    if (RunProgram({ "sox", path, "-t", "s16", "-c", "2", "-" }, &raw) != 0)
        return {};
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

std::vector<int16_t> OfflineMix(ProjektInfo* project, int32_t from, int32_t to)
{
    struct Restore {
        ProjektInfo* project;
        BlockRange marked;
        ~Restore()
        {
            project->markedRange = marked;
            ReleaseMixReadPointers();
        }
    } const restore { project, project->markedRange };
    project->markedRange.start = from;
    project->markedRange.end = to;
    constexpr int32_t kFrames = 4096;
    std::vector<int16_t> output(2 * kFrames), trackBuffer(2 * kFrames), objectBuffer(2 * kFrames);
    MixUnit unit {};
    unit.project = project;
    unit.framesPerBuffer = kFrames;
    unit.bufferBytes = 4 * kFrames;
    unit.playMode = kPlayModeStopAtStart;
    unit.position = from;
    unit.rangeStart = from;
    unit.rangeEnd = to;
    unit.ring[0] = output.data();
    unit.trackBuffer = trackBuffer.data();
    unit.objectBuffer = objectBuffer.data();
    std::vector<int16_t> all;
    while (int32_t(all.size() / 2) < to - from) {
        if (MixArrangementBuffer(&unit, -1) != 1)
            return {};
        all.insert(all.end(), output.begin(), output.end());
    }
    all.resize(size_t(2 * (to - from)));
    return all;
}

PopupChooser::PopupChooser(QStringList path, int giveUpMs)
    : m_path(std::move(path))
{
    m_poll.setInterval(20);
    QObject::connect(&m_poll, &QTimer::timeout, [this] { Look(); });
    m_poll.start();
    m_giveUp.setSingleShot(true);
    QObject::connect(&m_giveUp, &QTimer::timeout, [this] {
        m_poll.stop();
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    m_giveUp.start(giveUpMs);
}

PopupChooser::~PopupChooser()
{
    m_poll.stop();
    m_giveUp.stop();
}

void PopupChooser::Look()
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || menu == m_last || m_index >= m_path.size())
        return;
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text().section('\t', 0, 0).trimmed();
    m_seen << texts.join(" | ");
    const QString wanted = m_path[m_index];
    for (QAction* action : menu->actions()) {
        if (action->text().section('\t', 0, 0).trimmed() != wanted || !action->isEnabled())
            continue;
        m_last = menu;
        const QPoint at = menu->actionGeometry(action).center();
        QTest::mouseMove(menu, at);
        ++m_index;
        if (m_index == m_path.size()) {
            m_poll.stop();
            m_chosen = true;
        }
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
        if (action->menu() && !action->menu()->isVisible())
            menu->setActiveAction(action);
        return;
    }
}

DialogAnswers::DialogAnswers()
{
    SetDialogRunner([this](QDialog& dialog) {
        dialog.show();
        QApplication::processEvents();
        if (m_answers.empty()) {
            ADD_FAILURE() << "an unexpected dialog: " << dialog.windowTitle().toStdString();
            dialog.reject();
            return int(QDialog::Rejected);
        }
        Answer answer = std::move(m_answers.front());
        m_answers.pop_front();
        ++m_answered;
        const int result = answer(dialog);
        dialog.hide();
        return result;
    });
}

DialogAnswers::~DialogAnswers() { SetDialogRunner(nullptr); }

}  // namespace vistrel::testing
