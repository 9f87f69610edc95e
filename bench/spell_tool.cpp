// Words a recording never said, spelled from its own phones, as a command for bench/spell:
//   spell_tool RECORDING OUTDIR WORD...
// hears the recording's phones once, spells each word from them into OUTDIR/WORD.wav (the takes one
// after the other, each run of takes that were neighbours in the recording faded in and out over 5 ms,
// with a little silence around the word), and hears
// each spelled word back with the recogniser: free, not told the word, and told only that it is one of
// the WORDs. The same for each word as espeak-ng speaks it, as a measure of the recogniser. One line a
// word:
//   WORD<TAB>PHONES<TAB>TAKES<TAB>HEARD<TAB>CHOSEN<TAB>ESPEAK_HEARD<TAB>ESPEAK_CHOSEN
// PHONES the dictionary's ("-" for a word it lacks), TAKES each chosen take as PHONE@SECONDS ("-" when a
// phone has none), HEARD what the recogniser heard free, CHOSEN which of the WORDs it heard ("-": none).
// SPELL_COSTS=CONFIDENCE,LENGTH,SPLICE,LEVEL_DB,F0_SEMITONES,CONTEXT tries other weights (spelling_costs).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include "analysis/phone_decoding.h"
#include "analysis/recogniser.h"
#include "audio/sample_rate.h"
#include "error.h"
#include "support/espeak_file.h"
#include "support/scratch_dir.h"
#include "synthesis/phone_spelling.h"

using namespace yammo;

namespace {

constexpr int fade_pairs = SAMPLE_RATE * 5 / 1000;
constexpr int silence_pairs = SAMPLE_RATE * 3 / 10;

// The stretches one after the other, each faded in and out over 5 ms. (Takes were faded each, and a
// fade-out laid over the next stretch's fade-in: the recogniser told as many words apart, or fewer.)
sample rendered(const std::vector<recorded_stretch>& stretches, const sample& recording) {
    std::vector<double> left(silence_pairs, 0.0);
    std::vector<double> right(silence_pairs, 0.0);
    std::size_t at = left.size();
    for (const recorded_stretch& r : stretches) {
        const auto count = static_cast<int>(r.count);
        const int fade = std::min(fade_pairs, count / 2);
        left.resize(std::max(left.size(), at + static_cast<std::size_t>(count)), 0.0);
        right.resize(left.size(), 0.0);
        for (int i = 0; i < count; ++i) {
            const int edge = std::min(i, count - 1 - i);
            const double gain = edge < fade ? 0.5 - 0.5 * std::cos(M_PI * (edge + 0.5) / fade) : 1.0;
            const int from = static_cast<int>(r.first) + i;
            left[at + static_cast<std::size_t>(i)] += gain * recording.getLeft(from);
            right[at + static_cast<std::size_t>(i)] += gain * recording.getRight(from);
        }
        at += static_cast<std::size_t>(count);
    }
    left.resize(left.size() + silence_pairs, 0.0);
    right.resize(left.size(), 0.0);
    sample out;
    for (std::size_t i = 0; i < left.size(); ++i) {
        out.add_pair(static_cast<int>(std::clamp(std::lround(left[i]), -32768L, 32767L)),
                     static_cast<int>(std::clamp(std::lround(right[i]), -32768L, 32767L)));
    }
    return out;
}

// A decoder that hears one of a closed set of words, and nothing else.
class one_of_words {
  public:
    one_of_words(const speech_model& model, const std::vector<std::string>& words, const std::string& dir) {
        const std::string grammar = dir + "/choices.gram";
        std::ofstream out(grammar);
        out << "#JSGF V1.0;\ngrammar choices;\npublic <word> =";
        for (std::size_t k = 0; k < words.size(); ++k) {
            out << (k > 0 ? " | " : " ") << words[k];
        }
        out << ";\n";
        out.close();
        err_set_logfp(nullptr);
        cmd_ln_t* config =
            cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", model.acoustic.c_str(), "-jsgf", grammar.c_str(),
                        "-dict", model.dictionary.c_str(), "-cmn", "batch", nullptr);
        d = config != nullptr ? ps_init(config) : nullptr;
        if (d == nullptr) {
            throw yammo_error(grammar, "the recogniser cannot be set to hear these words");
        }
        cmd_ln_free_r(config);
    }
    ~one_of_words() { ps_free(d); }
    one_of_words(const one_of_words&) = delete;
    one_of_words& operator=(const one_of_words&) = delete;

    std::string heard(const sample& spoken) {
        const decoder_input in = decoder_input_of(spoken, {});
        ps_start_utt(d);
        ps_process_raw(d, in.heard.data(), in.heard.size(), FALSE, TRUE);
        ps_end_utt(d);
        std::int32_t score = 0;
        const char* hyp = ps_get_hyp(d, &score);
        return hyp != nullptr && *hyp != '\0' ? hyp : "-";
    }

  private:
    ps_decoder_t* d = nullptr;
};

std::string heard_free(const sample& spoken, const speech_model& model) {
    std::string heard;
    for (const heard_word& w : recognise(spoken, {}, model, 1)) {
        heard += (heard.empty() ? "" : " ") + w.text;
    }
    return heard.empty() ? "-" : heard;
}

// The recording's phones, kept in `kept` ("PHONE FIRST COUNT CONFIDENCE" lines) and read from there
// when it is already made, so that the costs can be tried again without hearing the phones again.
std::vector<phone_take> phones_heard(const sample& recording, const speech_model& model,
                                     const std::string& kept) {
    std::vector<phone_take> phones;
    if (std::ifstream in(kept); in) {
        for (phone_take t; in >> t.phone >> t.first >> t.count >> t.confidence;) {
            phones.push_back(t);
        }
        return phones;
    }
    phones = decode_phones(recording, {}, model, 0);
    std::ofstream out(kept);
    out.precision(17);
    for (const phone_take& t : phones) {
        out << t.phone << ' ' << t.first << ' ' << t.count << ' ' << t.confidence << '\n';
    }
    return phones;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: spell_tool RECORDING OUTDIR WORD...\n";
        return 2;
    }
    try {
        const speech_model model = check_speech_model("");
        const sample recording = read_recording(argv[1]);
        const std::filesystem::path dir(argv[2]);
        std::filesystem::create_directories(dir);
        const std::vector<phone_take> inventory =
            phones_heard(recording, model, (dir / "phones.tsv").string());
        std::cerr << "spell_tool: " << inventory.size() << " phones heard in " << argv[1] << '\n';
        one_of_words choices(model, std::vector<std::string>(argv + 3, argv + argc), dir.string());
        for (int a = 3; a < argc; ++a) {
            const std::string word = argv[a];
            const auto phones = phones_of(word);
            std::ostringstream line;
            line << word << '\t';
            if (!phones) {
                std::cout << line.str() << "-\t-\t-\t-\t-\t-\n";
                continue;
            }
            for (std::size_t k = 0; k < phones->size(); ++k) {
                line << (k > 0 ? " " : "") << (*phones)[k];
            }
            line << '\t';
            spelling_costs costs;
            if (const char* e = std::getenv("SPELL_COSTS")) {
                std::sscanf(e, "%lf,%lf,%lf,%lf,%lf,%lf", &costs.confidence, &costs.length, &costs.splice,
                            &costs.level_db, &costs.f0_semitones, &costs.context);
            }
            const auto began = std::chrono::steady_clock::now();
            const auto takes = choose_phone_takes(*phones, inventory, recording, costs);
            std::cerr << "spell_tool: " << word << " chosen in "
                      << std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count()
                      << " s\n";
            if (!takes) {
                std::cout << line.str() << "-\t-\t-\t-\t-\n";
                continue;
            }
            for (std::size_t k = 0; k < takes->size(); ++k) {
                line << (k > 0 ? " " : "") << (*takes)[k].phone << '@' << seconds_of((*takes)[k].first);
            }
            const sample spelled = rendered(spliced_stretches(*takes), recording);
            write_wav((dir / (word + ".wav")).string(), spelled);
            const sample spoken = spoken_recording(word, "-v en-us");
            std::cout << line.str() << '\t' << heard_free(spelled, model) << '\t' << choices.heard(spelled)
                      << '\t' << heard_free(spoken, model) << '\t' << choices.heard(spoken) << '\n';
        }
    } catch (const yammo_error& e) {
        std::cerr << "spell_tool: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
