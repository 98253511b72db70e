/*
 * Lists CD drives and cue-sheet images, and opens, plays and reads them through libcdio.
 * Disc::Open fills a Handles that the other methods share; its `image` flag makes the calls that
 * move or play a real disc return early for a sheet. Track gives start addresses that Play and
 * Read take unchanged. Read runs cd-paranoia over a range of sectors, hands the samples to the
 * caller's sink and sends events through a context kept per thread, by which the caller can also
 * stop it.
 */
#include "platform/cd/CdDrive.h"

#include <cdio/cdio.h>
// after cdio.h, which declares what it uses
#include <cdio/audio.h>
#include <cdio/logging.h>
#include <cdio/mmc.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>
#include <cdio/track.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vistrel::cd {

namespace {

    void QuietLog(cdio_log_level_t, const char*) { }

    void SilenceCdioLog()
    {
        // A static local is initialised once even when several threads come here together, so the
        // handler is set a single time.
        static bool const done = [] {
            cdio_log_set_handler(QuietLog);
            return true;
        }();
        (void)done;
    }

    // cd-paranoia's callback takes no context: the read in progress on this
    // thread is its context.
    struct ReadContext {
        // Borrowed from Read's argument, which outlives the context.
        const Disc::Events* events = nullptr;
        // Once set it stays set; Read looks at it after each sector it has delivered.
        bool stop = false;
        int32_t first = 0;
        int32_t reading = -1;
    };
    // Null while no Read runs on this thread; Report and ParanoiaCallback then do nothing.
    thread_local ReadContext* t_read = nullptr;

    void Report(ReadEvent event, int32_t sector, int32_t count)
    {
        // The event function may be missing or empty, and reading then goes on without events. A
        // false from it asks for a stop.
        if (t_read && t_read->events && *t_read->events && !(*t_read->events)(event, sector, count))
            t_read->stop = true;
    }

    void ParanoiaCallback(long inpos, paranoia_cb_mode_t mode)
    {
        if (!t_read)
            return;
        // The position counts 16-bit samples, of which a raw sector of 2352 bytes holds 1176:
        // position 11760 is sector 10.
        auto const sector = int32_t(inpos / (CD_FRAMESIZE_RAW / 2));
        switch (mode) {
        case PARANOIA_CB_VERIFY:
        case PARANOIA_CB_OVERLAP:
            // The callback gives no sign when verifying ends, so both events go out together and
            // no listener is left waiting for the Off.
            Report(ReadEvent::SynchronizingOn, sector, 1);
            Report(ReadEvent::SynchronizingOff, sector, 1);
            break;
        case PARANOIA_CB_FIXUP_EDGE:
        case PARANOIA_CB_FIXUP_ATOM:
        case PARANOIA_CB_FIXUP_DROPPED:
        case PARANOIA_CB_FIXUP_DUPED:
        case PARANOIA_CB_DRIFT:
            Report(ReadEvent::SynchronizationError, sector, 1);
            break;
        case PARANOIA_CB_READERR:
            Report(ReadEvent::ReadAgain, sector, 1);
            break;
        case PARANOIA_CB_SKIP:
            Report(ReadEvent::Skipped, sector, 1);
            break;
        default:
            break;
        }
    }

    /// Whether the TRACK lines of the cue sheet at `path` number its tracks
    /// 1, 2, 3, ... up to 99, as every disc and every ripper numbers them.
    /// libcdio's sheet parser reads outside its track table for a sheet
    /// whose first track is not 1 (and ends the program for some numbers),
    /// so no other sheet reaches it. A sheet that cannot be read passes:
    /// libcdio then refuses it itself.
    bool CueTracksNumberedFromOne(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        long expected = 1;
        for (std::string line; std::getline(in, line);) {
            // Splitting at white space drops the indentation and the carriage return of a sheet
            // with Windows line ends.
            std::istringstream words(line);
            std::string keyword, number;
            if (!(words >> keyword))
                continue;
            for (char& c : keyword)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            if (keyword != "TRACK")
                continue;
            words >> number;
            char* end = nullptr;
            long const n = std::strtol(number.c_str(), &end, 10);
            // Base ten reads "08" as 8, and a tail such as "1x" fails on `*end`. A sheet that
            // starts with TRACK 02 fails because 2 is not the expected 1. A sheet with no TRACK
            // line at all passes.
            if (number.empty() || *end != '\0' || n != expected || n > 99)
                return false;
            ++expected;
        }
        return true;
    }

} // namespace

// Owns the libcdio handle; the destructor also copes with an Open that failed before there was
// one.
struct Disc::Handles {
    CdIo_t* cdio = nullptr;
    // Kept because CloseTray works by path and not on the open handle.
    std::string source;
    bool image = false;
    bool lastPresent = false;
    // False until the first call of Changed; `lastPresent` means nothing before that.
    bool asked = false;
    ~Handles()
    {
        if (cdio)
            cdio_destroy(cdio);
    }
};

std::vector<DriveEntry> ListDrives(const std::vector<std::string>& images)
{
    SilenceCdioLog();
    std::vector<DriveEntry> drives;
    if (char** devices = cdio_get_devices(DRIVER_DEVICE)) {
        for (char** d = devices; *d; ++d)
            drives.push_back({ *d, std::filesystem::path(*d).filename().string(), false });
        cdio_free_device_list(devices);
    }
    for (const std::string& image : images) {
        std::error_code ec;
        // The overload with an error code gives false for a path that cannot be examined, where
        // the other would throw.
        if (!image.empty() && std::filesystem::is_regular_file(image, ec))
            drives.push_back({ image, std::filesystem::path(image).filename().string(), true });
    }
    return drives;
}

std::unique_ptr<Disc> Disc::Open(const std::string& source, std::string* error)
{
    SilenceCdioLog();
    std::unique_ptr<Disc> disc(new Disc());
    disc->m_handles = std::make_unique<Handles>();
    Handles& h = *disc->m_handles;
    std::filesystem::path const path(source);
    std::string extension = path.extension().string();
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // The extension alone decides, in any case of letters: "disc.CUE" is a sheet, and whatever
    // else is given goes to the device driver.
    h.image = extension == ".cue";
    h.source = source;
    // Has to come before cdio_open_cue, which must not see such a sheet.
    if (h.image && !CueTracksNumberedFromOne(source)) {
        if (error)
            *error = "The disc image " + source + " is damaged: its tracks are not numbered 1, 2, 3, ...";
        return nullptr;
    }
    h.cdio = h.image ? cdio_open_cue(source.c_str()) : cdio_open(source.c_str(), DRIVER_DEVICE);
    if (!h.cdio) {
        if (error)
            *error = "The drive " + source + " cannot be opened.";
        return nullptr;
    }
    return disc;
}

// Defined here because Handles is a complete type only in this file.
Disc::~Disc() = default;

bool Disc::Present()
{
    CdIo_t* c = m_handles->cdio;
    if (m_handles->image)
        return true;
    discmode_t const mode = cdio_get_discmode(c);
    return mode != CDIO_DISC_MODE_NO_INFO && mode != CDIO_DISC_MODE_ERROR;
}

bool Disc::Changed()
{
    bool const present = Present();
    // The first call returns false and just records the state to compare with. After that a disc
    // put in or taken out shows as a difference in presence, while the drive's own report catches
    // a disc swapped for another between two calls.
    bool const changed = m_handles->asked && (present != m_handles->lastPresent || cdio_get_media_changed(m_handles->cdio) == 1);
    m_handles->asked = true;
    m_handles->lastPresent = present;
    return changed;
}

int32_t Disc::TrackCount()
{
    track_t const n = cdio_get_num_tracks(m_handles->cdio);
    return n == CDIO_INVALID_TRACK ? 0 : int32_t(n);
}

bool Disc::Track(int32_t number, TrackInfo* info)
{
    CdIo_t* c = m_handles->cdio;
    track_t const first = cdio_get_first_track_num(c);
    int32_t const count = TrackCount();
    if (first == CDIO_INVALID_TRACK || number < 1 || number > count)
        return false;
    // `number` is a position counted from 1, not the disc's own numbering: on a disc whose first
    // track is 5, number 2 is track 6.
    auto const t = track_t(first + number - 1);
    lba_t const start = cdio_get_track_lba(c, t);
    // A track ends where the next one starts, and the last one at the lead-out: with tracks 1 to
    // 10, track 10 would ask for 11 and takes the lead-out instead.
    lba_t const next = cdio_get_track_lba(c, track_t(t + 1 <= first + count - 1 ? t + 1 : CDIO_CDROM_LEADOUT_TRACK));
    if (start == CDIO_INVALID_LBA || next == CDIO_INVALID_LBA)
        return false;
    info->number = number;
    info->start = int32_t(start);
    info->length = int32_t(next - start);
    info->data = cdio_get_track_format(c, t) != TRACK_FORMAT_AUDIO;
    info->copyFlag = cdio_get_track_copy_permit(c, t) == CDIO_TRACK_FLAG_TRUE;
    return true;
}

bool Disc::Play(int32_t start, int32_t length)
{
    if (m_handles->image)
        return false;
    msf_t from, to;
    cdio_lba_to_msf(start, &from);
    // `start` already includes the two seconds before the first track, so it converts directly:
    // 150 is 00:02:00.
    cdio_lba_to_msf(start + length, &to);
    return cdio_audio_play_msf(m_handles->cdio, &from, &to) == DRIVER_OP_SUCCESS;
}

// An image never plays, so stopping it succeeds, while pausing and resuming it fail.
bool Disc::Stop() { return m_handles->image || cdio_audio_stop(m_handles->cdio) == DRIVER_OP_SUCCESS; }
bool Disc::Pause() { return !m_handles->image && cdio_audio_pause(m_handles->cdio) == DRIVER_OP_SUCCESS; }
bool Disc::Resume() { return !m_handles->image && cdio_audio_resume(m_handles->cdio) == DRIVER_OP_SUCCESS; }

bool Disc::Playing()
{
    if (m_handles->image)
        return false;
    cdio_subchannel_t sub {};
    return cdio_audio_read_subchannel(m_handles->cdio, &sub) == DRIVER_OP_SUCCESS
        && sub.audio_status == CDIO_MMC_READ_SUB_ST_PLAY;
}

// Not the opposite of Playing: a stopped disc, or a drive that does not answer, is neither playing
// nor paused.
bool Disc::Paused()
{
    if (m_handles->image)
        return false;
    cdio_subchannel_t sub {};
    return cdio_audio_read_subchannel(m_handles->cdio, &sub) == DRIVER_OP_SUCCESS
        && sub.audio_status == CDIO_MMC_READ_SUB_ST_PAUSED;
}

// Passed by address because libcdio frees the handle once the disc is ejected and sets the pointer
// to null, which ~Handles allows for.
bool Disc::Eject() { return !m_handles->image && cdio_eject_media(&m_handles->cdio) == DRIVER_OP_SUCCESS; }

bool Disc::CloseTray()
{
    if (m_handles->image)
        return false;
    driver_id_t driver = DRIVER_DEVICE;
    return cdio_close_tray(m_handles->source.c_str(), &driver) == DRIVER_OP_SUCCESS;
}

// Blocks until the range is read, a read or the sink fails, or an event asks for a stop. The sink
// gets the sectors in order, one per call, and may have received part of the range when an error
// is returned.
ReadError Disc::Read(int32_t start, int32_t length, const Sink& sink, const Events& events)
{
    CdIo_t* c = m_handles->cdio;
    if (!Present())
        return ReadError::NoDisc;
    char* messages = nullptr;
    // Built on the handle this Disc already holds; hence the closing calls that leave that handle
    // open.
    cdrom_drive_t* drive = cdio_cddap_identify_cdio(c, CDDA_MESSAGE_FORGETIT, &messages);
    if (messages)
        cdio_cddap_free_messages(messages);
    if (!drive || cdio_cddap_open(drive) != 0) {
        if (drive)
            cdio_cddap_close_no_free_cdio(drive);
        return ReadError::ReadFailed;
    }
    cdrom_paranoia_t* paranoia = cdio_paranoia_init(drive);
    // The full mode includes the never-skip bit, so the exclusive or clears it: a sector that
    // stays unreadable is given up after its retries instead of being tried for ever.
    cdio_paranoia_modeset(paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    // Addresses count the two seconds before the first track; sectors do not.
    int32_t const first = start - CDIO_PREGAP_SECTORS;
    cdio_paranoia_seek(paranoia, first, SEEK_SET);
    ReadContext context;
    context.events = &events;
    context.first = first;
    // Put back at the end, so that a Read started from within a sink or an event on this thread
    // leaves the outer one its context.
    ReadContext* const outer = t_read;
    t_read = &context;
    ReadError result = ReadError::None;
    Report(ReadEvent::ReadingOn, first, length);
    for (int32_t i = 0; i < length; ++i) {
        int16_t* samples = cdio_paranoia_read_limited(paranoia, ParanoiaCallback, 10);
        if (!samples) {
            result = ReadError::ReadFailed;
            break;
        }
        // Divided by four, the bytes of one 16-bit stereo pair. A sink that returns false ends the
        // read as a failure, not as a stop.
        if (!sink(samples, kSectorBytes / 4)) {
            result = ReadError::ReadFailed;
            break;
        }
        Report(ReadEvent::Progress, i + 1, length);
        // Checked after the sink has had the sector, so even a stop asked for at ReadingOn lets
        // one sector through.
        if (context.stop) {
            result = ReadError::Stopped;
            break;
        }
    }
    // Sent however the loop ended, and before the context is put back, as Report would otherwise
    // not find this read's events.
    Report(ReadEvent::ReadingOff, first, length);
    t_read = outer;
    // Paranoia reads through the drive, so it goes first.
    cdio_paranoia_free(paranoia);
    cdio_cddap_close_no_free_cdio(drive);
    return result;
}

} // namespace vistrel::cd
