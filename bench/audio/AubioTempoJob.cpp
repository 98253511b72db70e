// aubio_tempo_job: the audio benchmark's peer for tempo, the aubio library
// called in process (no interpreter start-up): for each file, aubio's own
// file source reads it in hops and aubio's beat tracker ("default" method,
// 1024-sample window, 512-sample hop: the library's and `aubio tempo`'s
// defaults) marks the beats; the tempo printed is what `aubio tempo` prints,
// the mean of 60 / the beat intervals.
//
//   aubio_tempo_job FILE...
//
// Prints one line per file: its tempo in BPM (0 when fewer than two beats).

#include <aubio/aubio.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    uint_t const window = 1024, hop = 512;
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        aubio_source_t* source = new_aubio_source(argv[i], 0, hop);
        if (!source) {
            std::printf("0\n");
            ++failed;
            continue;
        }
        uint_t const rate = aubio_source_get_samplerate(source);
        aubio_tempo_t* tempo = new_aubio_tempo("default", window, hop, rate);
        fvec_t* in = new_fvec(hop);
        fvec_t* out = new_fvec(2);
        std::vector<double> beats;
        uint_t read = 0;
        do {
            aubio_source_do(source, in, &read);
            aubio_tempo_do(tempo, in, out);
            if (out->data[0] != 0)
                beats.push_back(aubio_tempo_get_last_s(tempo));
        } while (read == hop);
        double bpm = 0;
        for (size_t b = 1; b < beats.size(); ++b)
            bpm += 60.0 / (beats[b] - beats[b - 1]) / double(beats.size() - 1);
        std::printf("%.3f\n", bpm);
        del_fvec(out);
        del_fvec(in);
        del_aubio_tempo(tempo);
        del_aubio_source(source);
    }
    aubio_cleanup();
    return failed ? 1 : 0;
}
