#include "analysis/recogniser.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

#include <dlfcn.h>
#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include "audio/resample.h"
#include "audio/sample_rate.h"
#include "error.h"

namespace yammo {

namespace {

constexpr int decode_rate = 16000;
constexpr int frame_samples = decode_rate / 100; // the decoder's 10 ms frames
constexpr int pairs_per_frame = SAMPLE_RATE / 100;
// A cut between pieces goes where this many frames are quietest together: a pause, not a stop.
constexpr int quiet_span_frames = 30;
// The hiss the decoder hears under the recording: about 18 values RMS, 65 dB below full scale.
constexpr int decoder_hiss = 32;

const char* const missing_model_advice =
    "install the Debian package pocketsphinx-en-us, or give --model DIR with an acoustic model folder "
    "(one holding an mdef), a .lm.bin and a .dict";

// The library is opened only when a run recognises: its BLAS reserves memory for every core as it is
// loaded, which a run that never decodes should not pay for.
struct sphinx_library {
    decltype(&::cmd_ln_init) cmd_ln_init;
    decltype(&::cmd_ln_free_r) cmd_ln_free_r;
    decltype(&::err_set_logfp) err_set_logfp;
    decltype(&::ps_args) ps_args;
    decltype(&::ps_init) ps_init;
    decltype(&::ps_free) ps_free;
    decltype(&::ps_start_utt) ps_start_utt;
    decltype(&::ps_process_raw) ps_process_raw;
    decltype(&::ps_end_utt) ps_end_utt;
    decltype(&::ps_seg_iter) ps_seg_iter;
    decltype(&::ps_seg_next) ps_seg_next;
    decltype(&::ps_seg_word) ps_seg_word;
    decltype(&::ps_seg_frames) ps_seg_frames;
};

const sphinx_library& sphinx() {
    static const sphinx_library library = [] {
        constexpr const char* name = "libpocketsphinx.so.3";
        void* handle = ::dlopen(name, RTLD_NOW | RTLD_GLOBAL);
        if (handle == nullptr) {
            throw yammo_error(name, "cannot be loaded; install the Debian package libpocketsphinx3");
        }
        const auto find = [handle, name](auto& function, const char* symbol) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, symbol));
            if (function == nullptr) {
                throw yammo_error(name, std::string("has no ") + symbol + "; install PocketSphinx 5prealpha");
            }
        };
        sphinx_library l{};
        find(l.cmd_ln_init, "cmd_ln_init");
        find(l.cmd_ln_free_r, "cmd_ln_free_r");
        find(l.err_set_logfp, "err_set_logfp");
        find(l.ps_args, "ps_args");
        find(l.ps_init, "ps_init");
        find(l.ps_free, "ps_free");
        find(l.ps_start_utt, "ps_start_utt");
        find(l.ps_process_raw, "ps_process_raw");
        find(l.ps_end_utt, "ps_end_utt");
        find(l.ps_seg_iter, "ps_seg_iter");
        find(l.ps_seg_next, "ps_seg_next");
        find(l.ps_seg_word, "ps_seg_word");
        find(l.ps_seg_frames, "ps_seg_frames");
        return l;
    }();
    return library;
}

struct decoder_deleter {
    void operator()(ps_decoder_t* d) const { sphinx().ps_free(d); }
};
using decoder = std::unique_ptr<ps_decoder_t, decoder_deleter>;

decoder make_decoder(const speech_model& model) {
    // The library's log is one for the process: silenced once, before any decoder is made.
    static std::once_flag quiet;
    std::call_once(quiet, [] { sphinx().err_set_logfp(nullptr); });
    static std::mutex settings; // the settings' parser is not known to be safe on two threads at once
    std::unique_lock<std::mutex> hold(settings);
    cmd_ln_t* config =
        sphinx().cmd_ln_init(nullptr, sphinx().ps_args(), TRUE, "-hmm", model.acoustic.c_str(), "-lm",
                             model.language.c_str(), "-dict", model.dictionary.c_str(),
                             // Each piece's own mean, not one carried on from the piece before: so
                             // the words do not depend on which decoder had which piece.
                             "-cmn", "batch", nullptr);
    hold.unlock();
    if (config == nullptr) {
        throw yammo_error(model.acoustic, "the speech model's settings are refused");
    }
    decoder d(sphinx().ps_init(config));
    sphinx().cmd_ln_free_r(config); // the decoder holds its own reference
    if (!d) {
        throw yammo_error(model.acoustic,
                          "the speech model cannot be loaded; " + std::string(missing_model_advice));
    }
    return d;
}

bool is_filler(const std::string& word) {
    return word.empty() || word.front() == '<' || word.front() == '[' || word.front() == '+';
}

// "don't(2)" is the second pronunciation of "don't".
std::string spelling(const std::string& word) {
    const std::size_t paren = word.find('(');
    return paren == std::string::npos || paren == 0 ? word : word.substr(0, paren);
}

// The recording mixed to mono at the decoder's rate, converted a second at a time.
std::vector<std::int16_t> decoder_input(const sample& input) {
    rate_converter to_16k(SAMPLE_RATE, decode_rate, 1);
    std::vector<std::int16_t> mono;
    mono.reserve(static_cast<std::size_t>(input.getLength() / (double(SAMPLE_RATE) / decode_rate)) + 1);
    sample block;
    sample converted;
    const auto take = [&] {
        for (int i = 0; i < converted.getLength(); ++i) {
            mono.push_back(static_cast<std::int16_t>(converted.getLeft(i)));
        }
        converted = sample();
    };
    for (int at = 0; at < input.getLength(); at += SAMPLE_RATE) {
        block = sample();
        const int end = std::min(input.getLength(), at + SAMPLE_RATE);
        for (int i = at; i < end; ++i) {
            const int mean = (input.getLeft(i) + input.getRight(i)) / 2;
            block.add_pair(mean, mean);
        }
        to_16k.convert(block, converted);
        take();
    }
    to_16k.finish(converted);
    take();
    // A steady hiss under it all, for the decoder alone: in digital silence its front end loses the
    // noise it measures speech against, and hears whole words as silence.
    std::uint32_t state = 12345;
    for (std::int16_t& v : mono) {
        int sum = 0;
        for (int k = 0; k < 4; ++k) {
            state = state * 1664525U + 1013904223U;
            sum += static_cast<int>(state >> 24) - 128;
        }
        v = static_cast<std::int16_t>(std::clamp(v + sum * decoder_hiss / 256, -32768, 32767));
    }
    return mono;
}

// Each frame's energy summed over the quiet span that starts there: low where a pause is.
std::vector<float> quiet_levels(const std::vector<std::int16_t>& mono) {
    const std::size_t frames = mono.size() / frame_samples;
    std::vector<double> energy(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        double sum = 0;
        for (int i = 0; i < frame_samples; ++i) {
            const double v = mono[f * frame_samples + static_cast<std::size_t>(i)];
            sum += v * v;
        }
        energy[f] = sum;
    }
    std::vector<float> quiet(frames);
    double running = 0;
    for (std::size_t f = frames; f-- > 0;) {
        running += energy[f];
        if (f + quiet_span_frames < frames) {
            running -= energy[f + quiet_span_frames];
        }
        quiet[f] = static_cast<float>(running);
    }
    return quiet;
}

std::vector<heard_word> decode_piece(ps_decoder_t* d, const std::vector<std::int16_t>& mono, int first_frame,
                                     int end_frame) {
    const std::size_t from = static_cast<std::size_t>(first_frame) * frame_samples;
    const std::size_t to = std::min(mono.size(), static_cast<std::size_t>(end_frame) * frame_samples);
    std::vector<heard_word> words;
    if (to <= from || sphinx().ps_start_utt(d) < 0) {
        return words;
    }
    sphinx().ps_process_raw(d, mono.data() + from, to - from, FALSE, TRUE);
    sphinx().ps_end_utt(d);
    for (ps_seg_t* seg = sphinx().ps_seg_iter(d); seg != nullptr; seg = sphinx().ps_seg_next(seg)) {
        const char* text = sphinx().ps_seg_word(seg);
        if (text == nullptr || is_filler(text)) {
            continue;
        }
        int start_frame = 0;
        int last_frame = 0;
        sphinx().ps_seg_frames(seg, &start_frame, &last_frame);
        words.push_back({(first_frame + start_frame) * pairs_per_frame,
                         (first_frame + last_frame + 1) * pairs_per_frame, spelling(text)});
    }
    return words;
}

} // namespace

speech_model find_speech_model(const std::string& dir) {
    namespace fs = std::filesystem;
    const fs::path root = dir.empty() ? fs::path(default_model_dir) : fs::path(dir);
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        throw yammo_error(root.string(), "no speech model there; " + std::string(missing_model_advice));
    }
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        entries.push_back(entry.path());
    }
    std::sort(entries.begin(), entries.end()); // the same choice on every machine
    speech_model model;
    for (const fs::path& p : entries) {
        const std::string name = p.filename().string();
        if (model.acoustic.empty() && fs::is_regular_file(p / "mdef", ec)) {
            model.acoustic = p.string();
        }
        // A phone model (en-us-phone.lm.bin) recognises sounds, not words.
        const bool lm = name.ends_with(".lm.bin") || name.ends_with(".lm");
        if (model.language.empty() && lm && name.find("-phone") == std::string::npos) {
            model.language = p.string();
        }
        if (model.dictionary.empty() && name.ends_with(".dict")) {
            model.dictionary = p.string();
        }
    }
    if (model.acoustic.empty() || model.language.empty() || model.dictionary.empty()) {
        const std::string lacking = model.acoustic.empty()   ? "an acoustic model folder"
                                    : model.language.empty() ? "a language model"
                                                             : "a dictionary";
        throw yammo_error(root.string(), "the speech model lacks " + lacking + "; " + missing_model_advice);
    }
    return model;
}

std::vector<int> piece_starts(const std::vector<float>& quiet, int shortest) {
    std::vector<int> starts{0};
    const int frames = static_cast<int>(quiet.size());
    shortest = std::max(1, shortest);
    for (int s = 0; frames - s >= 2 * shortest;) {
        const int last = std::min(s + 2 * shortest - 1, frames - shortest);
        const auto quietest = std::min_element(quiet.begin() + s + shortest, quiet.begin() + last + 1);
        s = static_cast<int>(quietest - quiet.begin());
        starts.push_back(s);
    }
    return starts;
}

std::vector<heard_word> recognise(const sample& input, const speech_model& model, int jobs,
                                  const progress_fn& progress, double piece_seconds) {
    const std::vector<std::int16_t> mono = decoder_input(input);
    const int frames = static_cast<int>((mono.size() + frame_samples - 1) / frame_samples);
    std::vector<int> starts = piece_starts(quiet_levels(mono), static_cast<int>(piece_seconds * 100));
    starts.push_back(frames);
    const std::size_t pieces = starts.size() - 1;

    if (jobs <= 0) {
        jobs = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    }
    const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(jobs), pieces);
    std::vector<std::vector<heard_word>> found(pieces);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<std::size_t> finished{0}; // workers that have stopped
    std::mutex failing;
    std::exception_ptr failure;
    const auto work = [&] {
        try {
            for (std::size_t k; (k = next++) < pieces;) {
                // A decoder of its own for each piece: its front end learns the noise from what it has
                // heard, so a reused one would hear a piece differently after different pieces.
                const decoder d = make_decoder(model);
                found[k] = decode_piece(d.get(), mono, starts[k], starts[k + 1]);
                ++done;
            }
        } catch (...) {
            const std::lock_guard<std::mutex> hold(failing);
            if (!failure) {
                failure = std::current_exception();
            }
            next = pieces; // the others stop after their piece
        }
        ++finished;
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < threads; ++t) {
        pool.emplace_back(work);
    }
    // The counter is drawn from this thread alone, while the others decode.
    while (progress && finished < threads) {
        progress(static_cast<double>(done) / static_cast<double>(pieces));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (std::thread& t : pool) {
        t.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    std::vector<heard_word> words;
    for (std::vector<heard_word>& piece : found) {
        words.insert(words.end(), piece.begin(), piece.end());
    }
    return words;
}

} // namespace yammo
