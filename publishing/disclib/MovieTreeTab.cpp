/*
 * Builds one edit widget inside a host window and keeps the disc model in step with what the user
 * does there. The functions at the end own the single tab; Show picks a disc by handle, Fill
 * rebuilds the rows from the program's answers, and edits go back by the movie pointer and chapter
 * index stored in those rows. Code that needs the disc looks it up again by handle rather than
 * keeping a pointer. A preview runs in the program and reports to a static function, which finds
 * the tab through s_previewing.
 */
#include "publishing/disclib/MovieTreeTab.h"

#include "publishing/disclib/DiscImageMaker.h"
#include "publishing/disclib/DiscModel.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace qldisc {

namespace {

    // Both roles live in column 0: top-level rows carry the movie pointer under the first, their
    // children the chapter index under the second.
    constexpr int kMovieRole = Qt::UserRole + 1;
    constexpr int kChapterRole = Qt::UserRole + 2;

    class MovieTree final : public QWidget {
    public:
        explicit MovieTree(QWidget* host)
            : QWidget(host)
        {
            setObjectName(QStringLiteral("DiscMovieTreeTab"));
            setAutoFillBackground(true);
            m_tree = new QTreeWidget(this);
            m_tree->setObjectName(QStringLiteral("MovieTree"));
            m_tree->setWindowTitle(QStringLiteral("DVD Movie Tree"));
            m_tree->setColumnCount(3);
            m_tree->setHeaderLabels({ QStringLiteral("Movie / chapter"), QStringLiteral("Start / length"), QStringLiteral("Menu text") });
            m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
            m_tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
            m_type = new QComboBox(this);
            m_type->setObjectName(QStringLiteral("DiscType"));
            // The entry's index is stored as Disc::type unchanged, so the order of these three
            // must match the type numbers.
            m_type->addItems({ QStringLiteral("DVD"), QStringLiteral("VCD"), QStringLiteral("SVCD") });
            m_make = new QPushButton(QStringLiteral("Make disc image"), this);
            m_make->setObjectName(QStringLiteral("MakeDiscImage"));
            m_burn = new QPushButton(QStringLiteral("Burn"), this);
            m_burn->setObjectName(QStringLiteral("BurnDisc"));
            m_preview = new QPushButton(QStringLiteral("Preview"), this);
            m_preview->setObjectName(QStringLiteral("DiscPreview"));
            m_stop = new QPushButton(QStringLiteral("Stop"), this);
            m_stop->setObjectName(QStringLiteral("DiscStopPreview"));
            m_writer = new QPushButton(QStringLiteral("Writer settings..."), this);
            m_writer->setObjectName(QStringLiteral("DiscWriterSettings"));
            m_status = new QLabel(this);
            m_status->setObjectName(QStringLiteral("DiscStatus"));
            m_status->setWordWrap(true);
            m_title = new QLabel(this);
            QFont font = m_title->font();
            font.setBold(true);
            font.setPointSize(font.pointSize() + 2);
            m_title->setFont(font);

            auto* bar = new QHBoxLayout;
            bar->addWidget(new QLabel(QStringLiteral("Disc type:"), this));
            bar->addWidget(m_type);
            bar->addWidget(m_writer);
            bar->addStretch(1);
            bar->addWidget(m_preview);
            bar->addWidget(m_stop);
            bar->addWidget(m_make);
            bar->addWidget(m_burn);
            auto* layout = new QVBoxLayout(this);
            layout->addWidget(m_title);
            layout->addWidget(m_tree, 1);
            layout->addLayout(bar);
            layout->addWidget(m_status);

            // Choosing an entry in code emits this signal too; m_filling keeps Fill from writing
            // to the disc, and the comparison ignores a choice of the same type.
            connect(m_type, &QComboBox::currentIndexChanged, this, [this](int index) {
                if (Disc* disc = FindDisc(m_disc); disc && !m_filling && disc->type != index) {
                    disc->type = index;
                    m_changed = true;
                }
            });
            // itemChanged also comes for text, data and flags set in code, so without m_filling
            // the rows that Fill builds would be taken for edits by the user.
            connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
                if (!m_filling)
                    ChapterEdited(item, column);
            });
            connect(m_make, &QPushButton::clicked, this, [this] { MakeImage(); });
            connect(m_burn, &QPushButton::clicked, this, [this] { Burn(); });
            connect(m_preview, &QPushButton::clicked, this, [this] { StartPreview(); });
            connect(m_stop, &QPushButton::clicked, this, [this] { StopPreview(); });
            connect(m_writer, &QPushButton::clicked, this, [this] { WriterSettings(); });
        }

        ~MovieTree() override
        {
            // The program may still report on a preview after the tab is gone; with the pointer
            // cleared, PreviewNotified returns 0 instead of reaching a destroyed label.
            if (s_previewing == this)
                s_previewing = nullptr;
            if (m_notifyHandle && Lib().link.release)
                Lib().link.release(m_notifyHandle);
        }

        /// What the program reports of a preview: (1, 0, 0) it stopped,
        /// (1, 3, n) chapter n was reached, (1, 1, 1) it plays.
        static int32_t PreviewNotified(int32_t, int32_t what, int32_t value, uint32_t)
        {
            MovieTree* tab = s_previewing;
            if (!tab)
                return 0;
            if (what == 0) {
                s_previewing = nullptr;
                tab->m_status->setText(QStringLiteral("Preview stopped."));
            } else if (what == 3) {
                // The value counts chapters from 0, so a report with 2 reads "Preview: chapter 3".
                tab->m_status->setText(QStringLiteral("Preview: chapter %1").arg(value + 1));
            } else {
                tab->m_status->setText(QStringLiteral("Preview playing."));
            }
            return 1;
        }

        QLabel* Status() const { return m_status; }

        // The change flag is dropped only for another disc, so showing the same one again keeps
        // edits not yet taken. m_disc must be set before Fill looks it up.
        void Show(int32_t disc)
        {
            if (disc != m_disc)
                m_changed = false;
            m_disc = disc;
            Fill();
            UpdateBurn();
            if (parentWidget())
                setGeometry(parentWidget()->rect());
            show();
            raise();
        }

        // Reading the flag also clears it, so a second call without an edit in between returns
        // false.
        bool TakeChanged()
        {
            bool const changed = m_changed;
            m_changed = false;
            return changed;
        }

        // Discs are numbered from 1, so with 0 Fill finds no disc and leaves title and tree empty.
        void Forget(int32_t disc)
        {
            if (disc == m_disc) {
                m_disc = 0;
                Fill();
            }
        }

        void Fill()
        {
            // Set before the first widget call and cleared after the last, since setCurrentIndex
            // and the item setters below emit signals that would otherwise write back to the
            // model.
            m_filling = true;
            m_tree->clear();
            Disc* disc = FindDisc(m_disc);
            m_title->setText(disc ? QString::fromStdString(disc->name) : QString());
            m_type->setCurrentIndex(disc ? disc->type : 0);
            // The conditional yields a copy of the movie list, or an empty one without a disc, so
            // the loop does not walk the disc's own vector while the query callbacks run.
            for (void* movie : disc ? disc->movies : std::vector<void*>()) {
                MovieFacts facts;
                QueryMovie(movie, facts);
                auto* item = new QTreeWidgetItem(m_tree,
                    { QString::fromStdString(facts.title), QString::asprintf("%.1f s", facts.seconds), QString() });
                // The address is stored as an integer and turned back into a pointer on use, so
                // rows must not outlive the movies they name.
                item->setData(0, kMovieRole, QVariant::fromValue<quintptr>(quintptr(movie)));
                for (int32_t c = 0; c < facts.chapters; ++c) {
                    ChapterFacts chapter;
                    // A chapter that cannot be queried gets no row, so a row's position may differ
                    // from its chapter index. With chapters 0 to 2 and 1 failing, the second row
                    // stores 2.
                    if (!QueryChapter(movie, c, chapter))
                        continue;
                    ChapterData* data = FindChapterData(chapter.data);
                    auto* child = new QTreeWidgetItem(item,
                        { QString::fromStdString(chapter.name), QString::asprintf("%.1f s", chapter.start),
                            data ? QString::fromStdString(data->menuText) : QString() });
                    child->setData(0, kChapterRole, c);
                    child->setFlags(child->flags() | Qt::ItemIsEditable);
                }
                item->setExpanded(true);
            }
            m_filling = false;
        }

        QTreeWidget* Tree() const { return m_tree; }

    private:
        // Writes a menu text into the library's chapter data, but a name through the program's
        // callbacks. Movie rows have no parent and are left at once.
        void ChapterEdited(QTreeWidgetItem* item, int column)
        {
            QTreeWidgetItem* parent = item->parent();
            if (!parent)
                return;
            void* movie = reinterpret_cast<void*>(parent->data(0, kMovieRole).value<quintptr>());
            int32_t const index = item->data(0, kChapterRole).toInt();
            ChapterFacts chapter;
            if (!QueryChapter(movie, index, chapter))
                return;
            if (column == 2) {
                if (ChapterData* data = FindChapterData(chapter.data)) {
                    data->menuText = item->text(2).toStdString();
                    // With the loaded bytes kept, SerializeChapter would write them back as they
                    // were and the new text would be lost.
                    data->loaded.clear();
                    m_changed = true;
                }
            } else if (column == 0) {
                auto set = Callback<DiscChapterFn>(kDiscCbSetChapter);
                auto get = Callback<DiscChapterFn>(kDiscCbGetChapter);
                DiscChapterInfo info {};
                info.size = sizeof info;
                // Read, change, write: get fills the record first, so set hands back the other
                // fields as they were. If get fails, nothing is written.
                if (set && get && get(movie, index, &info) == 0) {
                    QByteArray const name = item->text(0).toUtf8();
                    std::memset(info.name, 0, sizeof info.name);
                    // Copies at most one byte less than the field holds; the last byte stays the
                    // zero from memset, so a long name is cut but still terminated.
                    std::strncpy(info.name, name.constData(), sizeof info.name - 1);
                    set(movie, index, &info);
                    m_changed = true;
                }
            }
        }

        void MakeImage()
        {
            Disc* disc = FindDisc(m_disc);
            if (!disc)
                return;
            m_status->setText(QStringLiteral("Making the disc image..."));
            m_make->setEnabled(false);
            // setText only schedules a paint, and the image is made before control returns to the
            // event loop; repaint shows the text now.
            m_status->repaint();
            std::string message;
            std::string const image = DiscImagePath(*disc);
            bool const made = MakeDiscImage(*disc, image, message);
            m_lastImage = made ? image : std::string();
            m_make->setEnabled(true);
            m_status->setText(QString::fromStdString(message));
            UpdateBurn();
        }

        void UpdateBurn()
        {
            std::string message;
            m_writers = DiscWriters(message);
            m_burn->setEnabled(!m_writers.empty());
            m_burn->setToolTip(QString::fromStdString(message));
            // The message goes to the label only while that is empty; MakeImage sets its result
            // first, and a missing writer must not cover it.
            if (m_writers.empty() && m_status->text().isEmpty())
                m_status->setText(QString::fromStdString(message));
        }

        void Burn()
        {
            Disc* disc = FindDisc(m_disc);
            if (!disc || m_writers.empty())
                return;
            std::string message;
            std::string const image = m_lastImage.empty() ? DiscImagePath(*disc) : m_lastImage;
            BurnDiscImage(m_writers.front(), image, message);
            m_status->setText(QString::fromStdString(message));
        }

        // The selected movie (or the movie of the selected chapter) from the
        // selected chapter's start to the next chapter's, plays in the
        // program; the program reports its chapters and its end.
        void StartPreview()
        {
            QTreeWidgetItem* item = m_tree->currentItem();
            if (!item)
                item = m_tree->topLevelItem(0);
            if (!item)
                return;
            QTreeWidgetItem* movieItem = item->parent() ? item->parent() : item;
            void* movie = reinterpret_cast<void*>(movieItem->data(0, kMovieRole).value<quintptr>());
            MovieFacts facts;
            if (!QueryMovie(movie, facts))
                return;
            // The whole movie is the range unless a chapter is selected, whose end is held to the
            // movie's: in a movie of 30 s, a chapter at 10 s with a length of 25 s plays from 10
            // to 30, not 35.
            double start = 0.0, end = facts.seconds;
            if (item->parent()) {
                int32_t const index = item->data(0, kChapterRole).toInt();
                ChapterFacts chapter;
                if (QueryChapter(movie, index, chapter)) {
                    start = chapter.start;
                    end = std::min(facts.seconds, chapter.start + chapter.length);
                }
            }
            auto startPreview = Callback<DiscStartPreviewFn>(kDiscCbStartPreview);
            if (!startPreview || !Lib().link.hold)
                return;
            if (!m_notifyHandle)
                m_notifyHandle = Lib().link.hold(reinterpret_cast<void*>(&MovieTree::PreviewNotified));
            // The request is filled by byte offset: size at 0, width and height at 12 and 16, the
            // two times at 24 and 40, the handle at 56. That leaves 16 bytes for each time;
            // untouched bytes stay zero.
            uint8_t request[64] = {};
            auto word = [&](size_t at, int32_t value) { std::memcpy(request + at, &value, 4); };
            word(0, int32_t(sizeof request));
            word(12, width());
            word(16, height());
            // Unit 0 counts 48000 to the second, so a start of 2.5 s becomes 120000.
            DiscTime const from { 0, 0, int64_t(start * 48000.0) };
            DiscTime const to { 0, 0, int64_t(end * 48000.0) };
            std::memcpy(request + 24, &from, sizeof from);
            std::memcpy(request + 40, &to, sizeof to);
            word(56, int32_t(m_notifyHandle));
            // Set before the call so that a report made during startPreview already finds the tab;
            // any result but 1 takes it back.
            s_previewing = this;
            if (startPreview(movie, request) == 1) {
                m_status->setText(QStringLiteral("Preview playing."));
            } else {
                s_previewing = nullptr;
                m_status->setText(QStringLiteral("The preview cannot play."));
            }
        }

        // Changes nothing in the tab: the status text and s_previewing follow when the program
        // reports the stop to PreviewNotified.
        void StopPreview()
        {
            if (auto stop = Callback<DiscStopPreviewFn>(kDiscCbStopPreview))
                stop();
        }

        // The MPEG writer's settings for the disc's type.
        void WriterSettings()
        {
            Disc* disc = FindDisc(m_disc);
            auto configure = Callback<DiscConfigureWriterFn>(kDiscCbConfigureWriter);
            if (!disc || !configure)
                return;
            if (configure(disc->writer, disc->type) != 0)
                m_status->setText(QStringLiteral("This disc has no MPEG writer."));
        }

        // PreviewNotified is a plain function without an object, so the tab under preview is kept
        // here, one for the whole program.
        static inline MovieTree* s_previewing = nullptr;
        DiscHandle32 m_notifyHandle = 0;
        QPushButton* m_preview = nullptr;
        QPushButton* m_stop = nullptr;
        QPushButton* m_writer = nullptr;
        QTreeWidget* m_tree = nullptr;
        QComboBox* m_type = nullptr;
        QPushButton* m_make = nullptr;
        QPushButton* m_burn = nullptr;
        QLabel* m_status = nullptr;
        QLabel* m_title = nullptr;
        int32_t m_disc = 0;
        bool m_changed = false;
        bool m_filling = false;
        std::string m_lastImage;
        std::vector<std::string> m_writers;
    };

    // A QPointer, because the host owns the tab as its child: when the host is destroyed the
    // pointer turns null, and the next ShowMovieTree makes a new tab.
    QPointer<MovieTree> s_tab;

} // namespace

void ShowMovieTree(QWidget* host, int32_t disc)
{
    if (s_tab && s_tab->parentWidget() != host)
        delete s_tab.data();
    if (!s_tab)
        s_tab = new MovieTree(host);
    s_tab->Show(disc);
}

bool HideMovieTree()
{
    if (!s_tab)
        return false;
    s_tab->hide();
    return s_tab->TakeChanged();
}

void RefreshMovieTree()
{
    // A hidden tab is left as it is, since Show fills it again before it appears.
    if (s_tab && s_tab->isVisible())
        s_tab->Fill();
}

void ForgetDiscInTree(int32_t disc)
{
    if (s_tab)
        s_tab->Forget(disc);
}

void CloseMovieTree() { delete s_tab.data(); }

} // namespace qldisc
