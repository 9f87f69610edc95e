// Words a recording never said, spelled from its own phones, as a command for bench/spell:
//   spell_tool RECORDING OUTDIR WORD...
// hears the recording's phones once, spells each word from them into OUTDIR/WORD.wav (the takes one
// after the other, each faded in and out over 5 ms, with a little silence around the word), and hears
// each spelled word back with the recogniser, free, not told the word. One line a word:
//   WORD<TAB>PHONES<TAB>TAKES<TAB>HEARD
// PHONES the dictionary's ("-" for a word it lacks), TAKES each chosen take as PHONE@SECONDS ("-" when a
// phone has none), HEARD what the recogniser heard in the spelled word.
#include <cmath>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "analysis/phone_decoding.h"
#include "analysis/recogniser.h"
#include "audio/sample_rate.h"
#include "error.h"
#include "support/scratch_dir.h"
#include "synthesis/phone_spelling.h"

using namespace yammo;

namespace {

constexpr int fade_pairs = SAMPLE_RATE * 5 / 1000;
constexpr int silence_pairs = SAMPLE_RATE * 3 / 10;

void add_silence(sample& out, int pairs) {
    for (int i = 0; i < pairs; ++i) {
        out.add_pair(0, 0);
    }
}

sample rendered(const std::vector<phone_take>& takes, const sample& recording) {
    sample out;
    add_silence(out, silence_pairs);
    for (const phone_take& t : takes) {
        const auto count = static_cast<int>(t.count);
        const int fade = std::min(fade_pairs, count / 2);
        for (int i = 0; i < count; ++i) {
            const int at = static_cast<int>(t.first) + i;
            const int edge = std::min(i, count - 1 - i);
            const double gain = edge < fade ? 0.5 - 0.5 * std::cos(M_PI * (edge + 0.5) / fade) : 1.0;
            out.add_pair(static_cast<int>(std::lround(gain * recording.getLeft(at))),
                         static_cast<int>(std::lround(gain * recording.getRight(at))));
        }
    }
    add_silence(out, silence_pairs);
    return out;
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
        const std::vector<phone_take> inventory = decode_phones(recording, {}, model, 0);
        std::cerr << "spell_tool: " << inventory.size() << " phones heard in " << argv[1] << '\n';
        const std::filesystem::path dir(argv[2]);
        std::filesystem::create_directories(dir);
        for (int a = 3; a < argc; ++a) {
            const std::string word = argv[a];
            const auto phones = phones_of(word);
            std::ostringstream line;
            line << word << '\t';
            if (!phones) {
                std::cout << line.str() << "-\t-\t-\n";
                continue;
            }
            for (std::size_t k = 0; k < phones->size(); ++k) {
                line << (k > 0 ? " " : "") << (*phones)[k];
            }
            line << '\t';
            const auto takes = choose_phone_takes(*phones, inventory, recording);
            if (!takes) {
                std::cout << line.str() << "-\t-\n";
                continue;
            }
            for (std::size_t k = 0; k < takes->size(); ++k) {
                line << (k > 0 ? " " : "") << (*takes)[k].phone << '@' << seconds_of((*takes)[k].first);
            }
            const sample spelled = rendered(*takes, recording);
            write_wav((dir / (word + ".wav")).string(), spelled);
            std::string heard;
            for (const heard_word& w : recognise(spelled, {}, model, 1)) {
                heard += (heard.empty() ? "" : " ") + w.text;
            }
            std::cout << line.str() << '\t' << heard << '\n';
        }
    } catch (const yammo_error& e) {
        std::cerr << "spell_tool: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
