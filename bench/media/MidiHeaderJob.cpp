// vistrel_midi_header_job: a Standard MIDI File read through the program's
// reader as one process, which the MIDI header benchmark starts fresh and
// measures from outside: the file is opened, every event of every track it
// holds is read, and it is closed.
//
//   vistrel_midi_header_job FILE
//
// Prints the tracks read and the events; exit code 0 when the file opened.

#include "media/midi/MidiFile.h"

#include <cstdio>

using namespace vistrel;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vistrel_midi_header_job FILE\n");
        return 2;
    }
    MidiFile* file = nullptr;
    int const tracks = MidiFileOpen(&file, argv[1], nullptr, 'r');
    if (tracks < 0 || !file)
        return 1;
    long events = 0;
    MidiFileEvent e;
    for (int track = 0; track < tracks; ++track)
        while (MidiFileReadEvents(file, track, &e, 1) == 1)
            ++events;
    std::printf("%d tracks of %u declared, %ld events\n", tracks, file->declaredTracks, events);
    MidiFileClose(file);
    return 0;
}
