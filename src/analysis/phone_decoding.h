#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/recogniser.h"
#include "analysis/werd.h"
#include "audio/sample.h"
#include "platform/progress.h"

namespace yammo {

// The phones a speech recogniser (PocketSphinx's phone search, over the model's phone language model)
// hears in a recording, with their bounds: the sounds a word the recording never said can be spelled
// from.
//
//     const speech_model model = check_speech_model("");
//     const std::vector<phone_take> phones = decode_phones(input, {}, model, 0);
//
// The recording is heard as the recogniser hears it (recogniser.h: decoder_input_of), in the same
// pieces, a decoder each on the run's threads, so any number of threads gives the same phones.

// One phone heard, as the model names it ("AH", "S"), over pairs [first, first + count) of the recording,
// and how well it sounds like that phone beside the recording's other takes of it: the share of them
// whose acoustic score a frame is lower, from 0 to 1.
struct phone_take {
    std::string phone;
    std::int64_t first = 0;
    std::int64_t count = 0;
    double confidence = 0;
};

// The phone language model beside `model`'s word language model (a .lm.bin or .lm whose name holds
// "-phone", as en-us-phone.lm.bin); a yammo_error naming the folder when there is none.
std::string phone_language_model(const speech_model& model);

// The phones heard where `speech` is (all of the recording when it is empty), in order and never
// overlapping, silences and noises left out, in pieces of at least `piece_seconds` as the recogniser
// cuts them. At most decoders_at_once(jobs, ...) pieces at once.
std::vector<phone_take> decode_phones(const sample& input, const std::vector<werd>& speech,
                                      const speech_model& model, int jobs, const progress_fn& progress = {},
                                      double piece_seconds = decode_piece_seconds);

// Sets each take's confidence from `frame_scores` (its acoustic score a frame, one a take): the share
// of the takes of the same phone that score lower, ties counted half.
void rank_phone_confidences(std::vector<phone_take>& takes, const std::vector<double>& frame_scores);

} // namespace yammo
