#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/werd.h"
#include "audio/sample.h"
#include "platform/progress.h"

namespace yammo {

// The words a speech recogniser (PocketSphinx) hears in a recording, with their text and bounds.
//
//     const speech_model model = find_speech_model("");                  // the package's, or an error
//     const auto heard = recognise(input, speech, model, 0, progress);  // a decoder per thread of the run
//
// The recording is mixed to mono, brought to 16 kHz and to one level whatever its own, with a hiss
// under it just above its own floor. Only where there is speech (`speech`, the speech activity's words)
// is decoded: its stretches, with a little of the silence around them, go into pieces of at least
// decode_piece_seconds, and each piece is decoded by a decoder of its own, on the run's threads
// (platform/parallel_for). The pieces do not depend on the threads, so any number of them gives the same
// words.
struct speech_model {
    std::string acoustic;   // a folder with mdef, means, variances...
    std::string language;   // an n-gram model, .lm.bin or .lm
    std::string dictionary; // the words' pronunciations
};

// Where Debian's pocketsphinx-en-us puts the US English model.
constexpr const char* default_model_dir = "/usr/share/pocketsphinx/model/en-us";

// The model in `dir` (empty: the default), laid out as PocketSphinx lays out its own: one folder holding
// an mdef, one .lm.bin (or .lm) and one .dict. A yammo_error that says what to install when it is not there,
// or names the file that is missing or no regular file: the acoustic folder's mdef, means, variances,
// transition_matrices, feat.params, noisedict and mixture_weights (or sendump), the language model, the
// dictionary.
speech_model find_speech_model(const std::string& dir);

// The model find_speech_model finds, loaded once in a child process, which is all that ends when the
// library ends the process on a damaged file. A yammo_error naming the damaged file, or the acoustic
// folder where the library's log does not tell, when it does not load. It forks: call it before the run
// starts threads of its own.
speech_model check_speech_model(const std::string& dir);

// A recognised word in pairs at 44100 a second, [start, end), with its text as the dictionary spells it
// (without a pronunciation's number), and how sure the decoder is of it: its posterior, from 0 to 1.
struct heard_word {
    int start = 0;
    int end = 0;
    std::string text;
    double confidence = 1;
};

// Pieces no shorter than this are decoded apart; the recording is cut between them where it is quietest.
constexpr double decode_piece_seconds = 30;

// Where the pieces begin, in 10 ms frames of `quiet` (a level per frame, lower is quieter): the first at
// 0, each next one at the quietest frame from `shortest` to twice `shortest` frames on, and no piece
// shorter than `shortest` at the end.
std::vector<int> piece_starts(const std::vector<float>& quiet, int shortest);

// A stretch of the recording, in the decoder's 10 ms frames [first, end).
struct frame_span {
    int first = 0;
    int end = 0;
    bool operator==(const frame_span&) const = default;
};

// What one decoder hears as one utterance: stretches of the recording, one after the other.
using decode_piece = std::vector<frame_span>;

// Each stretch of speech reaches this far into the silence on either side, so that the decoder hears
// the word's edges and some silence to tell them by; a longer silence is not decoded.
constexpr int speech_pad_frames = 25;

// The pieces that decode `speech` (records in input order, in pairs; none: all of the recording), over
// `quiet` (a level per frame, as for piece_starts): every stretch of speech reaches speech_pad_frames
// into the silence around it, but no further than halfway to the next; a stretch longer than twice
// `shortest` is cut at its quietest frames as piece_starts cuts; and the stretches, in order, fill each
// piece until it holds at least `shortest` frames. The last piece may be shorter.
std::vector<decode_piece> decode_pieces(const std::vector<werd>& speech, const std::vector<float>& quiet,
                                        int shortest);

// The recording's frame that frame `at` of `piece` is: the piece's stretches follow one another.
int recording_frame(const decode_piece& piece, int at);

// The recording as every decoder hears it (mono, at 16 kHz, leveled, with the hiss under it), the
// pieces that decode `speech` (as decode_pieces cuts them) and how many of the recording's pairs a
// frame is: what recognise decodes, for another search over the same sound (the phones).
struct decoder_input {
    std::vector<std::int16_t> heard;
    std::vector<decode_piece> pieces;
    int pairs_per_frame = 0;
};
decoder_input decoder_input_of(const sample& input, const std::vector<werd>& speech,
                               double piece_seconds = decode_piece_seconds);

// What one decoder holds at its peak, decoding a piece, measured with the package's US English model:
// 37 MB of search made over the language model's words, 32 MB of language model, 16 MB of dictionary,
// 36 MB of the piece's search (back pointers, lattice, the flat pass), 2 MB of acoustic model (the rest
// is mapped from its files). None of it is shared: the language model writes a cache of the last history
// as it scores, and counts its holders without a lock, and the library takes a dictionary only as a file.
constexpr std::uint64_t decoder_bytes = std::uint64_t{130} << 20;
// How many decoders run at once for `jobs` (0: as many as fit): no more than half of `available` (the
// memory the system says is free) holds, at decoder_bytes each; always at least one. A fixed budget of
// half a gigabyte would hold three, and on many cores make the decoding twice as slow.
std::size_t decoders_at_once(int jobs, std::uint64_t available);

// The words heard where `speech` is (all of the recording when it is empty), fillers and silences left
// out, in order. At most decoders_at_once(jobs, ...) pieces are decoded at once.
std::vector<heard_word> recognise(const sample& input, const std::vector<werd>& speech,
                                  const speech_model& model, int jobs, const progress_fn& progress = {},
                                  double piece_seconds = decode_piece_seconds);

} // namespace yammo
