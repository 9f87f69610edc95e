#include "analysis/recogniser.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include <dlfcn.h>
#include <fcntl.h>
#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <sphinxbase/logmath.h>
#include <sys/wait.h>
#include <unistd.h>

#include "analysis/sphinx_library.h"
#include "audio/resample.h"
#include "audio/sample_rate.h"
#include "error.h"
#include "platform/available_memory.h"
#include "platform/loaded_library.h"
#include "platform/parallel_for.h"

namespace yammo {

namespace {

constexpr int decode_rate = 16000;
constexpr int frame_samples = decode_rate / 100; // the decoder's 10 ms frames
constexpr int pairs_per_frame = SAMPLE_RATE / 100;
// A cut between pieces goes where this many frames are quietest together: a pause, not a stop.
constexpr int quiet_span_frames = 30;
// The level the decoder hears speech at: the RMS that its loud frames reach (loud_share of the way up
// the frames where there is speech), as espeak-ng's and most recorded speech does near full scale.
constexpr double decoder_speech_rms = 5000;
constexpr double loud_share = 0.9;
// A silence is never brought up to speech: at most 60 dB.
constexpr double max_decoder_gain = 1000;
// The hiss under the decoder, this far below the speech. On the word truth 35 dB gave the most words
// covered and the fewest heard wrong of 25 to 55 dB (97 % and 61 %, against 93 % and 64 % at 50 dB), on
// every copy: it goes under a hum or a chord bed too, which fill only a few of the decoder's bands, and
// is lost in a broadband noise that is louder.
constexpr double hiss_below_speech_db = 35;

const char* const missing_model_advice =
    "install the Debian package pocketsphinx-en-us, or give --model DIR with an acoustic model folder "
    "(one holding an mdef), a .lm.bin and a .dict";

struct decoder_deleter {
    void operator()(ps_decoder_t* d) const { sphinx().ps_free(d); }
};
using decoder = std::unique_ptr<ps_decoder_t, decoder_deleter>;

cmd_ln_t* decoder_settings(const speech_model& model) {
    return sphinx().cmd_ln_init(nullptr, sphinx().ps_args(), TRUE, "-hmm", model.acoustic.c_str(), "-lm",
                                model.language.c_str(), "-dict", model.dictionary.c_str(),
                                // Each piece's own mean, not one carried on from the piece before: so
                                // the words do not depend on which decoder had which piece.
                                "-cmn", "batch",
                                // The mixture weights mapped from the file, shared by every decoder
                                // rather than copied into each: about 5 MB a decoder.
                                "-mmap", "yes", nullptr);
}

decoder make_decoder(const speech_model& model) {
    // The library's log is one for the process: silenced once, before any decoder is made.
    static std::once_flag quiet;
    std::call_once(quiet, [] { sphinx().err_set_logfp(nullptr); });
    static std::mutex settings; // the settings' parser is not known to be safe on two threads at once
    std::unique_lock<std::mutex> hold(settings);
    cmd_ln_t* config = decoder_settings(model);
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

// What a trial load's child ends with, besides 0 for a model that loads.
enum trial_end : int { model_refused = 2, no_library = 3, library_exited = 4 };

// The files of an acoustic model folder that PocketSphinx opens, as its log names them.
const char* const acoustic_files[] = {"mdef",        "means",     "variances",       "transition_matrices",
                                      "feat.params", "noisedict", "mixture_weights", "sendump"};

// Loads the model and ends, in a child: 0 when it loads. Nothing of the parent's may run here, not its
// signal handlers (which would remove its files), its exit handlers or its buffered output: the library
// ends the process with exit() on some damaged files, and an exit handler of the child's own, the last
// made and so the first run, turns that into _exit before any of the parent's.
[[noreturn]] void load_in_child(const speech_model& model, int log) {
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction now {};
        if (::sigaction(sig, nullptr, &now) == 0 && now.sa_handler != SIG_IGN && now.sa_handler != SIG_DFL) {
            std::signal(sig, SIG_DFL);
        }
    }
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO); // never into the parent's output, which may be the audio itself
    ::dup2(log, STDERR_FILENO);
    try {
        const sphinx_library& library = sphinx();
        library.err_set_logfp(stderr);
        std::atexit([] { ::_exit(library_exited); });
        cmd_ln_t* config = decoder_settings(model);
        ::_exit(config != nullptr && library.ps_init(config) != nullptr ? 0 : model_refused);
    } catch (const yammo_error& e) {
        const std::string line = "yammo: " + e.file() + "\t" + e.what() + "\n";
        (void)!::write(STDERR_FILENO, line.data(), line.size());
    } catch (...) {
    }
    ::_exit(no_library);
}

// The library's log, one entry a message: "ERROR: "file.c", line 12: what", "INFO: file.c(12): what"
// and so on, with the lines that start with no such tag joined to the one before.
std::vector<std::string> log_entries(const std::string& log) {
    const auto tagged = [](const std::string& line) {
        for (const char* tag : {"INFO:", "WARN:", "ERROR:", "FATAL", "SYSTEM_ERROR:", "DEBUG:", "yammo: "}) {
            if (line.starts_with(tag)) {
                return true;
            }
        }
        return false;
    };
    std::vector<std::string> entries;
    std::size_t from = 0;
    while (from < log.size()) {
        const std::size_t end = std::min(log.find('\n', from), log.size());
        const std::string line = log.substr(from, end - from);
        if (tagged(line) || entries.empty()) {
            entries.push_back(line);
        } else {
            entries.back() += " " + line;
        }
        from = end + 1;
    }
    return entries;
}

// The reason as one short line, whatever bytes a damaged file put into it.
std::string one_line(const std::string& text) {
    std::string line;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        const char shown = u == ' ' || u == '\t' ? ' ' : u < ' ' || u >= 0x7F ? '?' : c;
        if (shown != ' ' || (!line.empty() && line.back() != ' ')) {
            line += shown;
        }
    }
    while (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    constexpr std::size_t longest = 160;
    return line.size() > longest ? line.substr(0, longest) + "..." : line;
}

// The failure a trial load logged, as the yammo_error that names the part of the model it came from.
// The failure is the log's first error, not counting a line of the dictionary ignored. Its file is the
// one it names; or, for the fatal one that ended the load, the last file the log says it read; or else
// the part the library's source is about.
yammo_error failure_in_log(const std::string& log, const speech_model& model) {
    std::vector<std::string> files{model.language, model.dictionary};
    for (const char* name : acoustic_files) {
        files.push_back((std::filesystem::path(model.acoustic) / name).string());
    }
    // A longer name first, so that a folder's file is not taken for a shorter one it starts with.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    const auto named_in = [&files](const std::string& entry) {
        const auto f = std::find_if(files.begin(), files.end(), [&entry](const std::string& name) {
            return entry.find(name) != std::string::npos;
        });
        return f == files.end() ? std::string() : *f;
    };
    const std::vector<std::string> entries = log_entries(log);
    for (const std::string& entry : entries) {
        if (entry.starts_with("yammo: ")) { // the child's own, when the library could not be opened
            return {"", entry.substr(entry.find('\t') + 1)};
        }
    }
    const auto failure = std::find_if(entries.begin(), entries.end(), [](const std::string& e) {
        return (e.starts_with("ERROR:") || e.starts_with("FATAL") || e.starts_with("SYSTEM_ERROR:")) &&
               !e.ends_with("ignored");
    });
    const bool fatal = failure != entries.end() && failure->starts_with("FATAL");
    if (failure == entries.end()) {
        return {model.acoustic, "the speech model cannot be loaded; " + std::string(missing_model_advice)};
    }
    std::string file = named_in(*failure);
    for (auto e = entries.begin(); fatal && named_in(*failure).empty() && e != failure; ++e) {
        if (e->starts_with("INFO:") && !named_in(*e).empty()) {
            file = named_in(*e); // the last read before the end
        }
    }
    const std::size_t at = failure->find(", line ");
    const std::size_t colon = at == std::string::npos ? std::string::npos : failure->find(": ", at);
    const std::string reason = colon == std::string::npos ? *failure : failure->substr(colon + 2);
    if (file.empty()) {
        file = failure->find("\"ngram") != std::string::npos  ? model.language
               : failure->find("\"dict") != std::string::npos ? model.dictionary
                                                              : model.acoustic;
    }
    return {file, "the speech model cannot be loaded: " + one_line(reason)};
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
std::vector<float> decoder_mono(const sample& input) {
    rate_converter to_16k(SAMPLE_RATE, decode_rate, 1);
    std::vector<float> mono;
    mono.reserve(static_cast<std::size_t>(input.getLength() / (double(SAMPLE_RATE) / decode_rate)) + 1);
    sample block;
    sample converted;
    const auto take = [&] {
        for (int i = 0; i < converted.getLength(); ++i) {
            mono.push_back(static_cast<float>(converted.getLeft(i)));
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
    return mono;
}

// Each whole frame's RMS.
std::vector<float> frame_levels(const std::vector<float>& mono) {
    std::vector<float> rms(mono.size() / frame_samples);
    for (std::size_t f = 0; f < rms.size(); ++f) {
        double sum = 0;
        for (int i = 0; i < frame_samples; ++i) {
            const double v = mono[f * frame_samples + static_cast<std::size_t>(i)];
            sum += v * v;
        }
        rms[f] = static_cast<float>(std::sqrt(sum / frame_samples));
    }
    return rms;
}

// The value `share` of the way up `values`; 0 for none.
float share_up(std::vector<float> values, double share) {
    if (values.empty()) {
        return 0;
    }
    const auto at =
        values.begin() + static_cast<std::ptrdiff_t>(share * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

// The recording as the decoder hears it: its speech brought to one level, whatever the recording's own,
// and a steady hiss under it at a level set by the speech's. In digital silence the decoder's front end
// loses the noise it measures speech against and hears whole words as silence; a hiss fixed in
// values, though, is no longer faint beside quiet speech.
std::vector<std::int16_t> leveled_for_decoder(const std::vector<float>& mono,
                                              const std::vector<decode_piece>& pieces) {
    const std::vector<float> rms = frame_levels(mono);
    std::vector<float> in_speech;
    for (const decode_piece& piece : pieces) {
        for (const frame_span& s : piece) {
            for (int f = s.first; f < std::min<int>(s.end, static_cast<int>(rms.size())); ++f) {
                in_speech.push_back(rms[static_cast<std::size_t>(f)]);
            }
        }
    }
    const float loud = share_up(in_speech.empty() ? rms : in_speech, loud_share);
    const double gain = loud > 0 ? std::min(max_decoder_gain, decoder_speech_rms / loud) : 1.0;
    const double hiss = decoder_speech_rms * std::pow(10.0, -hiss_below_speech_db / 20);
    // Four uniform draws from -128 to 127 sum to about 148 RMS.
    const double hiss_scale = hiss / 147.8;
    std::vector<std::int16_t> out(mono.size());
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < mono.size(); ++i) {
        int sum = 0;
        for (int k = 0; k < 4; ++k) {
            state = state * 1664525U + 1013904223U;
            sum += static_cast<int>(state >> 24) - 128;
        }
        const double v = gain * mono[i] + hiss_scale * sum;
        out[i] = static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
    }
    return out;
}

// Each frame's energy summed over the quiet span that starts there: low where a pause is.
std::vector<float> quiet_levels(const std::vector<float>& mono) {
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

// The word's posterior over the piece's lattice: the share of the paths through it that hear this word
// there, which the best path's score alone does not say.
double word_confidence(ps_decoder_t* d, ps_seg_t* seg) {
    std::int32_t acoustic = 0;
    std::int32_t language = 0;
    std::int32_t backoff = 0;
    const std::int32_t log_posterior = sphinx().ps_seg_prob(seg, &acoustic, &language, &backoff);
    return std::clamp(sphinx().logmath_exp(sphinx().ps_get_logmath(d), log_posterior), 0.0, 1.0);
}

std::vector<heard_word> decode_one(ps_decoder_t* d, const std::vector<std::int16_t>& mono,
                                   const decode_piece& piece) {
    std::vector<std::int16_t> heard;
    for (const frame_span& s : piece) {
        const std::size_t from = std::min(mono.size(), static_cast<std::size_t>(s.first) * frame_samples);
        const std::size_t to = std::min(mono.size(), static_cast<std::size_t>(s.end) * frame_samples);
        heard.insert(heard.end(), mono.begin() + static_cast<std::ptrdiff_t>(from),
                     mono.begin() + static_cast<std::ptrdiff_t>(to));
    }
    std::vector<heard_word> words;
    if (heard.empty() || sphinx().ps_start_utt(d) < 0) {
        return words;
    }
    sphinx().ps_process_raw(d, heard.data(), heard.size(), FALSE, TRUE);
    sphinx().ps_end_utt(d);
    for (ps_seg_t* seg = sphinx().ps_seg_iter(d); seg != nullptr; seg = sphinx().ps_seg_next(seg)) {
        const char* text = sphinx().ps_seg_word(seg);
        if (text == nullptr || is_filler(text)) {
            continue;
        }
        int start_frame = 0;
        int last_frame = 0;
        sphinx().ps_seg_frames(seg, &start_frame, &last_frame);
        words.push_back({recording_frame(piece, start_frame) * pairs_per_frame,
                         (recording_frame(piece, last_frame) + 1) * pairs_per_frame, spelling(text),
                         word_confidence(d, seg)});
    }
    return words;
}

} // namespace

std::size_t decoders_at_once(int jobs, std::uint64_t available) {
    const std::uint64_t budget = available / 2;
    const auto fit = static_cast<std::size_t>(std::max<std::uint64_t>(1, budget / decoder_bytes));
    return jobs > 0 ? std::min(fit, static_cast<std::size_t>(jobs)) : fit;
}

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
    const fs::path acoustic(model.acoustic);
    for (const char* name :
         {"mdef", "means", "variances", "transition_matrices", "feat.params", "noisedict"}) {
        if (!fs::exists(acoustic / name, ec)) {
            throw yammo_error((acoustic / name).string(), "missing from the acoustic model folder");
        }
    }
    if (!fs::exists(acoustic / "mixture_weights", ec) && !fs::exists(acoustic / "sendump", ec)) {
        throw yammo_error((acoustic / "mixture_weights").string(),
                          "missing from the acoustic model folder (or a sendump in its place)");
    }
    std::vector<std::string> files{model.language, model.dictionary};
    for (const char* name : acoustic_files) {
        if (fs::exists(acoustic / name, ec)) {
            files.push_back((acoustic / name).string());
        }
    }
    // The library would wait on a pipe for ever and read a device without end.
    for (const std::string& f : files) {
        if (!fs::is_regular_file(f, ec)) {
            throw yammo_error(f, "not a regular file, as a speech model's files are");
        }
        if (::access(f.c_str(), R_OK) != 0) {
            throw yammo_error(f, std::string("cannot be read: ") + std::strerror(errno));
        }
    }
    return model;
}

speech_model check_speech_model(const std::string& dir) {
    const speech_model model = find_speech_model(dir);
    int log[2];
    if (::pipe2(log, O_CLOEXEC) != 0) {
        throw yammo_error(model.acoustic,
                          std::string("the speech model cannot be tried: ") + std::strerror(errno));
    }
    // A SIGCHLD ignored (as a parent may leave it) would take the child's status away.
    struct sigaction child_ended {};
    struct sigaction before {};
    child_ended.sa_handler = SIG_DFL;
    ::sigaction(SIGCHLD, &child_ended, &before);
    const pid_t child = ::fork();
    if (child < 0) {
        ::sigaction(SIGCHLD, &before, nullptr);
        const int failure = errno;
        ::close(log[0]);
        ::close(log[1]);
        throw yammo_error(model.acoustic,
                          std::string("the speech model cannot be tried: ") + std::strerror(failure));
    }
    if (child == 0) {
        ::close(log[0]);
        load_in_child(model, log[1]);
    }
    ::close(log[1]);
    // The whole log is read, so that the child never waits on a full pipe; only its start is kept,
    // where the first failure is.
    constexpr std::size_t kept = std::size_t{1} << 20;
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = ::read(log[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (text.size() < kept) {
            text.append(buffer, std::min(static_cast<std::size_t>(n), kept - text.size()));
        }
    }
    ::close(log[0]);
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    ::sigaction(SIGCHLD, &before, nullptr);
    if (ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return model;
    }
    if (WIFSIGNALED(status)) {
        throw yammo_error(model.acoustic,
                          "the speech model cannot be loaded: the recogniser crashed on it (" +
                              std::string(strsignal(WTERMSIG(status))) + ")");
    }
    throw failure_in_log(text, model);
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

std::vector<decode_piece> decode_pieces(const std::vector<werd>& speech, const std::vector<float>& quiet,
                                        int shortest) {
    const int frames = static_cast<int>(quiet.size());
    shortest = std::max(1, shortest);
    // Each stretch of speech in frames, reaching into the silence around it.
    std::vector<frame_span> spans;
    if (speech.empty()) {
        spans.push_back({0, frames});
    }
    for (const werd& w : speech) {
        const int first = std::clamp(w.get_start() / pairs_per_frame - speech_pad_frames, 0, frames);
        const int end = std::clamp(w.get_end() / pairs_per_frame + 1 + speech_pad_frames, first, frames);
        // Two stretches whose reach meets are one: the silence between them is decoded too.
        if (!spans.empty() && first <= spans.back().end) {
            spans.back().end = std::max(spans.back().end, end);
        } else {
            spans.push_back({first, end});
        }
    }
    std::vector<frame_span> cut;
    for (const frame_span& s : spans) {
        if (s.end - s.first < 2 * shortest) {
            cut.push_back(s);
            continue;
        }
        const std::vector<float> inside(quiet.begin() + s.first, quiet.begin() + s.end);
        std::vector<int> starts = piece_starts(inside, shortest);
        starts.push_back(s.end - s.first);
        for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
            cut.push_back({s.first + starts[k], s.first + starts[k + 1]});
        }
    }
    std::vector<decode_piece> pieces;
    int filled = shortest;
    for (const frame_span& s : cut) {
        if (s.end <= s.first) {
            continue;
        }
        if (filled >= shortest) {
            pieces.emplace_back();
            filled = 0;
        }
        pieces.back().push_back(s);
        filled += s.end - s.first;
    }
    return pieces;
}

int recording_frame(const decode_piece& piece, int at) {
    for (const frame_span& s : piece) {
        if (at < s.end - s.first) {
            return s.first + at;
        }
        at -= s.end - s.first;
    }
    return piece.empty() ? 0 : piece.back().end;
}

decoder_input decoder_input_of(const sample& input, const std::vector<werd>& speech, double piece_seconds) {
    decoder_input in;
    in.pairs_per_frame = pairs_per_frame;
    const std::vector<float> mono = decoder_mono(input); // gone before the decoders take their memory
    in.pieces = decode_pieces(speech, quiet_levels(mono), static_cast<int>(piece_seconds * 100));
    in.heard = leveled_for_decoder(mono, in.pieces);
    return in;
}

std::vector<heard_word> recognise(const sample& input, const std::vector<werd>& speech,
                                  const speech_model& model, int jobs, const progress_fn& progress,
                                  double piece_seconds) {
    const decoder_input in = decoder_input_of(input, speech, piece_seconds);
    const std::vector<decode_piece>& pieces = in.pieces;
    const std::vector<std::int16_t>& heard = in.heard;
    std::vector<std::vector<heard_word>> found(pieces.size());
    parallel_for(pieces.size(),
                 [&](std::size_t k) {
                     // A decoder of its own for each piece: its front end learns the noise from what it has
                     // heard, so a reused one would hear a piece differently after different pieces.
                     const decoder d = make_decoder(model);
                     found[k] = decode_one(d.get(), heard, pieces[k]);
                 },
                 {.at_once = decoders_at_once(jobs, available_memory()),
                  .progress = progress,
                  .every = std::chrono::milliseconds(100)});
    std::vector<heard_word> words;
    for (std::vector<heard_word>& piece : found) {
        words.insert(words.end(), piece.begin(), piece.end());
    }
    return words;
}

} // namespace yammo
