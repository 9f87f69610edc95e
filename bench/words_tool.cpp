// The word truth and its scorer as a command, for bench/words:
//   words_tool make DIR            spoken recordings and their degraded copies, with a truth file each
//   words_tool human DIR           the same recordings clean and with a human speaker's edges
//   words_tool locate WAV PIECE... where each piece (cut from WAV, its samples unchanged) lies in it
//   words_tool score NAME LIST     one table row from LIST's lines "TRUTH SEGMENTS"
//   words_tool edges NAME LIST     the same, on the words' edges alone
//   words_tool header | conditions the table's head; the copies' names, clean first
// A truth file has a line "START END WORD" per word, in pairs, and a text file beside it (the same name,
// .text) what was said; a segments file "word START END" and "pause START END" lines, in seconds, and a
// word line from a tool that hears words ends with what it heard: the row then gives its word error rate.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "support/degrade.h"
#include "support/human_speech.h"
#include "support/scratch_dir.h"
#include "support/spoken_truth.h"
#include "support/word_score.h"

using namespace yammo;

namespace {

const std::vector<degraded>& degradations() {
    static const std::vector<degraded> list = {
        {degradation::none, 0},
        {degradation::gain, -24},
        // Quieter still, where a fixed hiss under the recogniser would no longer be faint.
        {degradation::gain, -20},
        {degradation::gain, -30},
        {degradation::white_noise, 25},
        {degradation::pink_noise, 25},
        {degradation::hum_50, 20},
        {degradation::dither, 0},
        {degradation::music_bed, 20},
        {degradation::chord_bed, 20},
        {degradation::mp3, 30},
        // Harsher than most recordings: where the words' quiet parts drown.
        {degradation::white_noise, 10},
        {degradation::pink_noise, 10},
        {degradation::chord_bed, 6},
    };
    return list;
}

std::string file_name(const degraded& d) {
    std::string name = d.name();
    for (char& c : name) {
        c = c == ' ' ? '_' : c; // bench/words turns them back for the table
    }
    return name;
}

void write_talk(const std::string& base, const sample& pairs, const std::vector<spoken_word>& words,
                const std::string& said) {
    write_wav(base + ".wav", pairs);
    std::ofstream(base + ".text") << said << '\n';
    std::ofstream truth(base + ".truth");
    for (const spoken_word& w : words) {
        truth << w.start << ' ' << w.end << ' ' << w.text << '\n';
    }
}

int make(const std::string& dir, bool human) {
    int made = 0;
    for (std::size_t v = 0; v < truth_voices().size(); ++v) {
        const voice_setting& voice = truth_voices()[v];
        // Each voice reads every text, one after the other, as one recording.
        std::string all;
        for (const std::string& text : truth_texts()) {
            all += text + " ";
        }
        const spoken_text talk = speak(all, voice);
        if (talk.words.empty()) {
            std::cerr << "words_tool: espeak-ng cannot speak with " << voice.voice << '\n';
            return 1;
        }
        const std::string voice_base = dir + "/v" + std::to_string(v) + "-";
        if (human) {
            // espeak-ng's crisp edges beside a human speaker's, each with its own truth.
            write_talk(voice_base + "clean", talk.pairs, talk.words, all);
            const spoken_text shaped = human_like(talk);
            write_talk(voice_base + "human_like", shaped.pairs, shaped.words, all);
            made += 2;
            continue;
        }
        for (const degraded& d : degradations()) {
            write_talk(voice_base + file_name(d), degrade(talk.pairs, d), talk.words, all);
            ++made;
        }
    }
    std::cout << made << " recordings\n";
    return 0;
}

// The first pair of `piece` found at or after `from` where the piece's first values follow on.
int locate(const sample& whole, const sample& piece, int from) {
    const int probe = std::min(piece.getLength(), 64);
    for (int at = from; at + probe <= whole.getLength(); ++at) {
        bool same = true;
        for (int i = 0; i < probe && same; ++i) {
            same = whole.getLeft(at + i) == piece.getLeft(i) && whole.getRight(at + i) == piece.getRight(i);
        }
        if (same) {
            return at;
        }
    }
    return -1;
}

int locate_pieces(int argc, char** argv) {
    const sample whole = read_recording(argv[2]);
    int from = 0;
    for (int k = 3; k < argc; ++k) {
        const sample piece = read_recording(argv[k]);
        if (piece.getLength() == 0) {
            continue;
        }
        const int at = locate(whole, piece, from);
        if (at < 0) {
            std::cerr << "words_tool: " << argv[k] << " is not in " << argv[2] << '\n';
            return 1;
        }
        std::cout << at / 44100.0 << ' ' << (at + piece.getLength()) / 44100.0 << '\n';
        from = at + piece.getLength();
    }
    return 0;
}

// The figures over every pair of LIST, and the word error rate of what was heard ("-" when nothing was).
struct list_score {
    word_score total;
    std::string error_rate;
};

list_score scored(const std::string& list_file) {
    std::ifstream list(list_file);
    word_score total;
    word_errors errors;
    bool heard_any = false;
    for (std::string truth_name, segments_name; list >> truth_name >> segments_name;) {
        std::vector<stretch> truth;
        std::ifstream t(truth_name);
        for (std::string line; std::getline(t, line);) {
            std::istringstream fields(line);
            stretch s;
            if (fields >> s.start >> s.end) {
                truth.push_back(s);
            }
        }
        std::vector<stretch> words;
        std::vector<stretch> pauses;
        std::string heard;
        std::ifstream g(segments_name);
        for (std::string line; std::getline(g, line);) {
            std::istringstream fields(line);
            std::string kind;
            double start = 0;
            double end = 0;
            if (!(fields >> kind >> start >> end)) {
                continue;
            }
            const stretch s{static_cast<int>(std::lround(start * 44100)),
                            static_cast<int>(std::lround(end * 44100))};
            (kind == "pause" ? pauses : words).push_back(s);
            std::string text;
            std::getline(fields, text);
            heard += text + " ";
        }
        total += score_segmentation(truth, words, pauses);
        if (heard.find_first_not_of(' ') != std::string::npos) {
            heard_any = true;
        }
        const std::string text_name = truth_name.substr(0, truth_name.rfind('.')) + ".text";
        std::ifstream said_file(text_name);
        const std::string said((std::istreambuf_iterator<char>(said_file)), std::istreambuf_iterator<char>());
        errors += word_errors_of(plain_words(said), plain_words(heard));
    }
    char rate[32] = "-";
    if (heard_any) {
        std::snprintf(rate, sizeof rate, "%.1f %%", 100 * errors.rate());
    }
    return {total, rate};
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if ((command == "make" || command == "human") && argc == 3) {
        return make(argv[2], command == "human");
    }
    if (command == "locate" && argc >= 3) {
        return locate_pieces(argc, argv);
    }
    if ((command == "score" || command == "edges") && argc == 4) {
        const list_score s = scored(argv[3]);
        std::cout << "| " << argv[2] << " "
                  << (command == "score" ? score_row(s.total) + ' ' + s.error_rate + " |" : edge_row(s.total))
                  << '\n';
        return 0;
    }
    if (command == "conditions") {
        for (const degraded& d : degradations()) {
            std::cout << file_name(d) << '\n';
        }
        return 0;
    }
    if (command == "header") {
        std::cout << "| tool " << score_header()
                  << " word error rate |\n|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
        return 0;
    }
    std::cerr
        << "usage: words_tool make DIR | human DIR | locate WAV PIECE... | score NAME LIST | edges NAME LIST "
           "| header | conditions\n";
    return 2;
}
