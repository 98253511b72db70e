/*
 * Works out a title's name, its length in whole seconds and the state that Cancel restores,
 * without touching a widget. Lengths are held in samples, so seconds are multiplied by the rate in
 * 64 bits and clamped before they go back into 32-bit fields. The saved state is taken when
 * editing begins and written back to the same object.
 */
#include "video/titleeditor/TitleEditorRules.h"

#include "engine/projects/PlayListEntry.h"
#include "video/VideoFields.h"

#include <QString>

#include <algorithm>
#include <climits>

namespace vistrel {

namespace {

    // Removes U+0020 only; tabs are already spaces when MakeTitleName calls this. A string of
    // spaces gives an empty one.
    QString TrimSpaces(const QString& s, bool left)
    {
        qsizetype first = 0, last = s.size();
        if (left)
            while (first < last && s[first] == u' ')
                ++first;
        while (last > first && s[last - 1] == u' ')
            --last;
        return s.mid(first, last - first);
    }

} // namespace

std::string MakeTitleName(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        // Characters, not bytes: a name is cut on a character boundary.
        std::u32string const wide = QString::fromUtf8(line.data(), qsizetype(line.size())).toStdU32String();
        std::u32string visible;
        for (char32_t c : wide)
            visible.push_back(c < 32 || c == 127 || c == 255 ? U' ' : c);
        QString const trimmed = TrimSpaces(QString::fromStdU32String(visible), true);
        if (trimmed.isEmpty())
            continue;
        std::u32string const chars = trimmed.toStdU32String();
        // The cut counts code points. It can fall just after a word: 29 letters, a space and more
        // text leave 29 letters and a space, hence the second trim.
        std::u32string const cut = chars.substr(0, kTitleNameCharacters);
        return TrimSpaces(QString::fromStdU32String(cut), false).toStdString();
    }
    return {};
}

int32_t TitleLengthSeconds(const PlayListEntry& object, int32_t rate)
{
    int64_t const length = int64_t(object.end) - object.start;
    if (length <= 0 || rate <= 0)
        return 0;
    // At 44100, 44100 samples give 1 second and 44101 give 2.
    return int32_t((length - 1) / rate + 1);
}

int32_t MaxTitleSeconds(const PlayListEntry& object, int32_t rate)
{
    if (rate <= 0)
        return 1;
    // From start 0 at 44100 this is 2147483647 / 44100 = 48695 seconds; the smaller of the two
    // rooms counts.
    int64_t const roomEnd = (int64_t(INT32_MAX) - object.start) / rate;
    int64_t const roomSource = (int64_t(INT32_MAX) - object.sourceStart) / rate;
    return int32_t(std::clamp<int64_t>(std::min(roomEnd, roomSource), 1, INT32_MAX));
}

int32_t ClampTitleSeconds(int64_t seconds, const PlayListEntry& object, int32_t rate)
{
    return int32_t(std::clamp<int64_t>(seconds, 1, MaxTitleSeconds(object, rate)));
}

void SetTitleLengthSeconds(PlayListEntry& object, int64_t seconds, int32_t rate)
{
    if (rate <= 0)
        return;
    int64_t const samples = int64_t(ClampTitleSeconds(seconds, object, rate)) * rate;
    object.end = int32_t(int64_t(object.start) + samples);
    object.sourceEnd = int32_t(int64_t(object.sourceStart) + samples);
}

TitleEditorSavedState SaveTitleEditorState(const PlayListEntry& object)
{
    TitleEditorSavedState s;
    s.start = object.start;
    s.length = object.end - object.start;
    s.layoutWord = object.titleWord;
    s.effectFlags = VideoFlags(object);
    if (const TitleRecord* r = TitleOf(&object)) {
        s.hasRecord = true;
        s.record = *r;
    }
    return s;
}

void RestoreTitleEditorState(PlayListEntry& object, const TitleEditorSavedState& s)
{
    // These two words go back even when no record was saved.
    object.titleWord = s.layoutWord;
    VideoFlags(object) = s.effectFlags;
    TitleRecord* r = TitleOf(&object);
    if (!s.hasRecord || !r)
        return;
    object.start = s.start;
    object.end = int32_t(int64_t(s.start) + s.length);
    // The source start is not part of the saved state, so the object's present one is used.
    object.sourceEnd = int32_t(int64_t(object.sourceStart) + s.length);
    *r = s.record;
}

} // namespace vistrel
