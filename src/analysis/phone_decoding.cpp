#include "analysis/phone_decoding.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include <dlfcn.h>
#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include "analysis/sphinx_library.h"
#include "error.h"
#include "platform/available_memory.h"
#include "platform/loaded_library.h"
#include "platform/parallel_for.h"

namespace yammo {

namespace {

struct phone_decoder_deleter {
    void operator()(ps_decoder_t* d) const {
        // The phone search lets go of an utterance's phones when the next one starts, and never when
        // it is freed: an empty one lets go of the last.
        if (sphinx().ps_start_utt(d) >= 0) {
            sphinx().ps_end_utt(d);
        }
        sphinx().ps_free(d);
    }
};
using phone_decoder = std::unique_ptr<ps_decoder_t, phone_decoder_deleter>;

phone_decoder make_phone_decoder(const speech_model& model, const std::string& phones) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { sphinx().err_set_logfp(nullptr); });
    static std::mutex settings; // the settings' parser is not known to be safe on two threads at once
    std::unique_lock<std::mutex> hold(settings);
    cmd_ln_t* config = sphinx().cmd_ln_init(
        nullptr, sphinx().ps_args(), TRUE, "-hmm", model.acoustic.c_str(), "-allphone", phones.c_str(),
        // Phones alone, without their neighbours' context: a take is to be spliced beside others.
        "-allphone_ci", "yes",
        // The phone model's weight as CMU sets it for phone decoding, and wide beams: at the word
        // search's weight the phone model swallows half of the phones (6 a second on talk, not 10).
        "-lw", "2.0", "-beam", "1e-20", "-pbeam", "1e-20", "-cmn", "batch", "-mmap", "yes", nullptr);
    hold.unlock();
    if (config == nullptr) {
        throw yammo_error(model.acoustic, "the speech model's settings are refused");
    }
    phone_decoder d(sphinx().ps_init(config));
    sphinx().cmd_ln_free_r(config);
    if (!d) {
        throw yammo_error(phones,
                          "the phone model cannot be loaded with the acoustic model " + model.acoustic);
    }
    return d;
}

bool is_phone(const std::string& name) {
    return !name.empty() && name != "SIL" && name.front() != '+' && name.front() != '<' &&
           name.front() != '[';
}

struct scored_take {
    phone_take take;
    double frame_score = 0;
};

std::vector<scored_take> decode_piece_phones(ps_decoder_t* d, const decoder_input& in,
                                             const decode_piece& piece, std::int64_t length) {
    constexpr std::size_t frame_samples = 160; // 10 ms at 16 kHz
    std::vector<std::int16_t> heard;
    for (const frame_span& s : piece) {
        const std::size_t from = std::min(in.heard.size(), static_cast<std::size_t>(s.first) * frame_samples);
        const std::size_t to = std::min(in.heard.size(), static_cast<std::size_t>(s.end) * frame_samples);
        heard.insert(heard.end(), in.heard.begin() + static_cast<std::ptrdiff_t>(from),
                     in.heard.begin() + static_cast<std::ptrdiff_t>(to));
    }
    std::vector<scored_take> takes;
    if (heard.empty() || sphinx().ps_start_utt(d) < 0) {
        return takes;
    }
    sphinx().ps_process_raw(d, heard.data(), heard.size(), FALSE, TRUE);
    sphinx().ps_end_utt(d);
    for (ps_seg_t* seg = sphinx().ps_seg_iter(d); seg != nullptr; seg = sphinx().ps_seg_next(seg)) {
        const char* name = sphinx().ps_seg_word(seg);
        if (name == nullptr || !is_phone(name)) {
            continue;
        }
        int start_frame = 0;
        int last_frame = 0;
        sphinx().ps_seg_frames(seg, &start_frame, &last_frame);
        const int first = recording_frame(piece, start_frame);
        const int last = recording_frame(piece, last_frame);
        // A phone heard across the silence left out between two stretches is no one stretch of sound.
        if (last - first != last_frame - start_frame) {
            continue;
        }
        const std::int64_t from = std::int64_t{first} * in.pairs_per_frame;
        const std::int64_t to = std::min<std::int64_t>(length, std::int64_t{last + 1} * in.pairs_per_frame);
        if (to <= from) {
            continue;
        }
        std::int32_t acoustic = 0;
        std::int32_t language = 0;
        std::int32_t backoff = 0;
        // The phone search has no lattice to give a posterior by: the acoustic score is what it has.
        sphinx().ps_seg_prob(seg, &acoustic, &language, &backoff);
        takes.push_back({{name, from, to - from, 0}, double(acoustic) / (last_frame - start_frame + 1)});
    }
    return takes;
}

} // namespace

std::string phone_language_model(const speech_model& model) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(model.language).parent_path();
    std::error_code ec;
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find("-phone") != std::string::npos &&
            (name.ends_with(".lm.bin") || name.ends_with(".lm")) && fs::is_regular_file(entry.path(), ec)) {
            found.push_back(entry.path());
        }
    }
    if (found.empty()) {
        throw yammo_error(folder.string(), "the speech model has no phone language model (a -phone.lm.bin) "
                                           "to hear phones by");
    }
    return std::min_element(found.begin(), found.end())->string(); // the same choice on every machine
}

void rank_phone_confidences(std::vector<phone_take>& takes, const std::vector<double>& frame_scores) {
    std::map<std::string, std::vector<double>> scores;
    for (std::size_t k = 0; k < takes.size(); ++k) {
        scores[takes[k].phone].push_back(frame_scores[k]);
    }
    for (auto& [phone, list] : scores) {
        std::sort(list.begin(), list.end());
    }
    for (std::size_t k = 0; k < takes.size(); ++k) {
        const std::vector<double>& list = scores[takes[k].phone];
        const auto below = std::lower_bound(list.begin(), list.end(), frame_scores[k]) - list.begin();
        const auto tied = std::upper_bound(list.begin(), list.end(), frame_scores[k]) - list.begin() - below;
        takes[k].confidence =
            (static_cast<double>(below) + 0.5 * static_cast<double>(tied)) / static_cast<double>(list.size());
    }
}

std::vector<phone_take> decode_phones(const sample& input, const std::vector<werd>& speech,
                                      const speech_model& model, int jobs, const progress_fn& progress,
                                      double piece_seconds) {
    const std::string phones = phone_language_model(model);
    const decoder_input in = decoder_input_of(input, speech, piece_seconds);
    std::vector<std::vector<scored_take>> found(in.pieces.size());
    parallel_for(in.pieces.size(),
                 [&](std::size_t k) {
                     // A decoder of its own for each piece, as the recogniser's: the phones must not
                     // depend on which pieces a decoder heard before.
                     const phone_decoder d = make_phone_decoder(model, phones);
                     found[k] = decode_piece_phones(d.get(), in, in.pieces[k], input.getLength());
                 },
                 {.at_once = decoders_at_once(jobs, available_memory()),
                  .progress = progress,
                  .every = std::chrono::milliseconds(100)});
    std::vector<phone_take> takes;
    std::vector<double> frame_scores;
    for (std::vector<scored_take>& piece : found) {
        for (scored_take& t : piece) {
            // Pieces meet at a frame: a phone never starts before the one before it ends.
            if (!takes.empty() && t.take.first < takes.back().first + takes.back().count) {
                continue;
            }
            takes.push_back(std::move(t.take));
            frame_scores.push_back(t.frame_score);
        }
    }
    rank_phone_confidences(takes, frame_scores);
    return takes;
}

} // namespace yammo
