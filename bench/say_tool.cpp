// What bench/say measures, as a command:
//   say_tool speak DIR                   the truth's paragraphs in three voices: DIR/vK.wav and vK.text
//   say_tool script TEXT HEARD OUT       TEXT's sentences whose every word the run HEARD (its JSON) holds
//   say_tool wer TEXT HEARD              the word error rate of what HEARD heard against TEXT: "edits said"
//   say_tool steps SAID WAV...           the F0 step (semitones) and level step (dB) at the joins of the
//                                        takes SAID's JSON chose, and of takes of the same words drawn at
//                                        random (20 draws): "chosen_f0 chosen_db random_f0 random_db joins"
//   say_tool choose HEARD WAV HOURS SCRIPT
//                                        the takes for SCRIPT's sentences chosen from HEARD's words copied
//                                        into a pool of HOURS hours (the copies read from WAV), timed
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "corpus/stretches.h"
#include "platform/parallel_for.h"
#include "support/scratch_dir.h"
#include "support/spoken_truth.h"
#include "support/word_score.h"
#include "synthesis/say.h"
#include "synthesis/take_features.h"

using namespace yammo;

namespace {

// A file that cannot be opened reads as empty input, which the parser rejects with an exception;
// nothing in this tool catches it, so a wrong path ends the run there.
nlohmann::json json_of(const std::string& path) {
    return nlohmann::json::parse(std::ifstream(path));
}

// Unlike json_of, a file that cannot be opened gives an empty string here and no error.
std::string text_of(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Folds each word before keeping it, so a caller must look words up in their folded form; repeats
// collapse into one entry.
std::set<std::string> heard_words(const nlohmann::json& doc) {
    std::set<std::string> words;
    for (const auto& w : doc["words"]) {
        words.insert(folded_word(w.value("text", "")));
    }
    return words;
}

// Recordings held in memory, by their index.
class held_recordings : public stretch_reader {
  public:
    // A recording's index is its place in `paths`, so the WAVs must be given in the order the
    // JSON's "source" numbers count them.
    explicit held_recordings(const std::vector<std::string>& paths) {
        for (const std::string& p : paths) {
            held.push_back(read_recording(p));
        }
    }
    // Each held sample is wrapped as a reader of one recording, which is why 0 is passed on once
    // `source` has picked the sample. An index outside the list throws from at().
    std::span<const sample::value> stretch(int source, std::int64_t from, std::int64_t count,
                                           std::vector<sample::value>& scratch) const override {
        return sample_stretches(held.at(static_cast<std::size_t>(source))).stretch(0, from, count, scratch);
    }
    std::int64_t pairs(int source) const override {
        return held.at(static_cast<std::size_t>(source)).getLength();
    }

  private:
    std::vector<sample> held;
};

// Running sums over joins. Pitch has its own count, since a join adds to f0 only when both sides
// have a pitch, while every join adds to db; each sum must be divided by its own count.
struct step_sums {
    double f0 = 0;
    int voiced = 0;
    double db = 0;
    int joins = 0;
    void add(const take_features& a, const take_features& b) {
        // Both values must be above zero for the ratio and its logarithm to be finite.
        if (a.f0_out > 0 && b.f0_in > 0) {
            // Twelve semitones to a doubling, with the direction dropped: 110 to 220 gives 12, and
            // so does 220 to 110.
            f0 += std::abs(12 * std::log2(b.f0_in / a.f0_out));
            ++voiced;
        }
        db += std::abs(b.level_in_db - a.level_out_db);
        ++joins;
    }
};

// Walks the chosen takes of each sentence in order, measuring the step from one take's end to the
// next one's start, then does the same for random takes of the same words. The random figures are
// the baseline the chosen ones are read against.
int steps(const std::string& said_json, const std::vector<std::string>& wavs) {
    const nlohmann::json doc = json_of(said_json);
    const held_recordings audio(wavs);
    take_meter meter;
    std::unordered_map<std::string, std::vector<take>> takes_of;
    for (const auto& w : doc["words"]) {
        take t;
        t.source = w.value("source", 0);
        t.start = w["start"];
        t.end = w["end"];
        // Groups all takes of a word under its folded text, the key by which the draws below look
        // up each said word.
        takes_of[folded_word(w.value("text", ""))].push_back(t);
    }
    const auto features = [&](const take& t) { return meter.measure(audio, t); };
    step_sums chosen;
    step_sums drawn;
    // A fixed seed, and the generator's raw output rather than a library distribution, so the same
    // input gives the same draws on every run.
    std::mt19937 random(1);
    for (const auto& sentence : doc["said"]) {
        std::vector<std::string> words;
        take_features last;
        bool joined = false; // a take before this one, with nothing left out between
        for (const auto& w : sentence["words"]) {
            // A word not said by a take breaks the chain, so the takes on either side of it are
            // not counted as a join. For take, take, other, take the chosen sum gets one join.
            if (w["how"] != "take") {
                joined = false;
                continue;
            }
            take t;
            t.source = w["source"];
            t.start = w["start"];
            t.end = w["end"];
            const take_features f = features(t);
            if (joined) {
                chosen.add(last, f);
            }
            last = f;
            joined = true;
            words.push_back(w["word"]);
        }
        // Each draw picks a take for each word independently, and may hit the chosen one. The
        // words run on without the gaps, so a sentence with four takes adds 20 * 3 = 60 joins to
        // `drawn`.
        for (int draw = 0; draw < 20; ++draw) {
            take_features before;
            for (std::size_t k = 0; k < words.size(); ++k) {
                const std::vector<take>& all = takes_of[words[k]];
                const take_features f = features(all[random() % all.size()]);
                if (k > 0) {
                    drawn.add(before, f);
                }
                before = f;
            }
        }
    }
    // With nothing counted the mean is printed as 0, so a zero can also mean that there were no
    // joins, or no voiced ones.
    const auto mean = [](double sum, int n) { return n > 0 ? sum / n : 0.0; };
    std::cout << mean(chosen.f0, chosen.voiced) << ' ' << mean(chosen.db, chosen.joins) << ' '
              << mean(drawn.f0, drawn.voiced) << ' ' << mean(drawn.db, drawn.joins) << ' ' << chosen.joins
              << '\n';
    return 0;
}

// Builds the pool in memory from one recording's words and pauses repeated under different source
// numbers, then times four phases: choosing takes, drawing the stretches at their edges, measuring
// them, and planning the output. Reading the JSON and the script and building the pool stay
// outside the clock.
int choose(const std::string& heard_json, const std::string& wav, double hours, const std::string& script) {
    const nlohmann::json doc = json_of(heard_json);
    std::vector<werd> one_words;
    std::vector<std::string> one_texts;
    std::vector<double> one_confidences;
    for (const auto& w : doc["words"]) {
        one_words.emplace_back(w["start"], w["end"], w["frequency"], w["class"].get<std::string>()[0]);
        one_texts.push_back(w.value("text", ""));
        one_confidences.push_back(w.value("confidence", 1.0));
    }
    std::vector<werd> one_pauses;
    for (const auto& p : doc["pauses"]) {
        one_pauses.emplace_back(p["start"], p["end"], 0);
    }
    const int pairs = doc["input"]["pairs"];
    // Rounded up to whole copies, so the pool may be longer than asked: 1.25 hours from a ten
    // minute recording is 7.5, hence 8 copies.
    const auto copies = static_cast<int>(std::ceil(hours * 3600 * SAMPLE_RATE / pairs));
    std::vector<werd> words;
    std::vector<int> word_source;
    std::vector<std::string> texts;
    std::vector<double> confidences;
    std::vector<werd> pauses;
    std::vector<int> pause_source;
    std::vector<stretch_source> sources;
    // Starts and ends stay relative to the recording; only the source number tells the copies
    // apart. The word vectors must grow together, as index k means the same word in each, and
    // every source names the same WAV.
    for (int c = 0; c < copies; ++c) {
        words.insert(words.end(), one_words.begin(), one_words.end());
        word_source.insert(word_source.end(), one_words.size(), c);
        texts.insert(texts.end(), one_texts.begin(), one_texts.end());
        confidences.insert(confidences.end(), one_confidences.begin(), one_confidences.end());
        sources.push_back({wav, pairs});
    }
    for (int c = 0; c < copies; ++c) { // by length, as a pool's are
        for (const werd& p : one_pauses) {
            pauses.push_back(p);
            pause_source.push_back(c);
        }
    }
    // Sorts indices instead of the pauses, so that each pause and its source can be moved alike.
    // Being stable, it keeps equal lengths in copy order: lengths 5 and 3 in two copies become 3
    // (copy 0), 3 (copy 1), 5 (copy 0), 5 (copy 1).
    std::vector<std::size_t> order(pauses.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return pauses[a].get_length() < pauses[b].get_length();
    });
    std::vector<werd> sorted;
    std::vector<int> sorted_source;
    for (const std::size_t k : order) {
        sorted.push_back(pauses[k]);
        sorted_source.push_back(pause_source[k]);
    }
    const std::vector<word_edge> edges;
    const say_pool pool{words, word_source, texts, confidences, edges, sorted, sorted_source};
    const std::vector<said_sentence> sentences = sentences_of_text(text_of(script));
    using clock = std::chrono::steady_clock;
    const auto seconds = [](clock::time_point a, clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    use_threads(0);
    const auto t0 = clock::now();
    said_takes takes = takes_to_say(pool, sentences);
    const auto t1 = clock::now();
    // The edge stretches of all takes are gathered first, so the reader is built with the whole
    // list at once.
    std::vector<source_stretch> wanted;
    for (const take& t : takes.takes) {
        for (const take_edge& e : edges_of(t)) {
            wanted.push_back({e.source, e.from, e.count});
        }
    }
    const drawn_stretches read(sources, wanted);
    const auto t2 = clock::now();
    measure_takes(read, takes.takes);
    const auto t3 = clock::now();
    std::vector<char> classes;
    std::vector<bool> breaks;
    // Marks the first word of each later copy, where the word before it in the vector belongs to
    // another source. Two copies of three words give a break at index 3 alone; index 0 is never
    // marked.
    for (std::size_t k = 0; k < words.size(); ++k) {
        classes.push_back(words[k].get_word_class());
        breaks.push_back(k > 0 && word_source[k] != word_source[k - 1]);
    }
    const class_follows follows = class_follows_of(classes, breaks, class_count);
    output_plan output;
    generation_log log;
    // Receives the text plan_said writes to its stream, keeping standard output to the one line of
    // figures.
    std::ostringstream quiet;
    plan_said(
        pool, sentences, takes, follows, output, log, {}, [](const std::string&) {}, quiet);
    const auto t4 = clock::now();
    // Four counts (copies, words, sentences, takes), then the seconds of the four phases and their
    // total. The last phase includes working out the class follows.
    std::cout << copies << ' ' << words.size() << ' ' << sentences.size() << ' ' << takes.takes.size() << ' '
              << seconds(t0, t1) << ' ' << seconds(t1, t2) << ' ' << seconds(t2, t3) << ' ' << seconds(t3, t4)
              << ' ' << seconds(t0, t4) << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string what = args.empty() ? "" : args[0];
    if (what == "speak" && args.size() == 2) {
        // All paragraphs joined by single spaces into one text, which every voice speaks and each
        // .text file repeats.
        std::string text;
        for (const std::string& paragraph : truth_texts()) {
            text += (text.empty() ? "" : " ") + paragraph;
        }
        for (std::size_t v = 0; v < 3; ++v) {
            const spoken_text talk = speak(text, truth_voices()[v]);
            write_wav(args[1] + "/v" + std::to_string(v) + ".wav", talk.pairs);
            std::ofstream(args[1] + "/v" + std::to_string(v) + ".text") << text << '\n';
            std::cout << "v" << v << ' ' << truth_voices()[v].name() << '\n';
        }
        return 0;
    }
    if (what == "script" && args.size() == 4) {
        // Each sentence whole when the recording holds all its words, or else each of its clauses (between
        // commas) of two words or more that it holds.
        const std::set<std::string> heard = heard_words(json_of(args[2]));
        std::ofstream out(args[3]);
        int kept = 0;
        // Splits at commas, starting from one empty clause. A comma on the last word leaves an
        // empty clause at the end, which adds nothing to the joined sentence and is dropped by the
        // size test otherwise.
        for (const said_sentence& s : sentences_of_text(text_of(args[1]))) {
            std::vector<std::vector<std::string>> clauses(1);
            for (const said_word& w : s.words) {
                clauses.back().push_back(w.word);
                if (w.pause == pause_mark::comma) {
                    clauses.emplace_back();
                }
            }
            const auto held = [&heard](const std::vector<std::string>& words) {
                return std::all_of(words.begin(), words.end(),
                                   [&](const std::string& w) { return heard.count(w) > 0; });
            };
            std::vector<std::string> all;
            for (const auto& c : clauses) {
                all.insert(all.end(), c.begin(), c.end());
            }
            // Take "a b, c, d e" with only "e" unheard: "a b" is kept, "c" is too short, and "d e"
            // is not held. Had all five been heard, the line would be "a b c d e." without its
            // commas.
            if (!held(all)) {
                std::erase_if(clauses,
                              [&](const std::vector<std::string>& c) { return c.size() < 2 || !held(c); });
            } else {
                clauses = {all};
            }
            for (const auto& c : clauses) {
                std::string line;
                for (const std::string& w : c) {
                    line += (line.empty() ? "" : " ") + w;
                }
                // The full stop makes each kept clause a sentence of its own for whoever reads
                // OUT; the count printed at the end is of these lines, not of TEXT's sentences.
                out << line << ".\n";
                ++kept;
            }
        }
        std::cout << kept << '\n';
        return 0;
    }
    if (what == "wer" && args.size() == 3) {
        std::vector<std::string> heard;
        const nlohmann::json doc = json_of(args[2]);
        for (const auto& w : doc["words"]) {
            heard.push_back(folded_word(w.value("text", "")));
        }
        const word_errors e = word_errors_of(plain_words(text_of(args[1])), heard);
        // Prints the two counts and not their ratio, so results from several texts can be summed
        // before dividing.
        std::cout << e.edits << ' ' << e.said << '\n';
        return 0;
    }
    if (what == "steps" && args.size() >= 3) {
        return steps(args[1], {args.begin() + 2, args.end()});
    }
    if (what == "choose" && args.size() == 5) {
        return choose(args[1], args[2], std::stod(args[3]), args[4]);
    }
    // Reached by a known command with the wrong number of arguments as well as by an unknown one.
    std::cerr << "usage: say_tool speak DIR | script TEXT HEARD OUT | wer TEXT HEARD | steps SAID WAV... | "
                 "choose HEARD WAV HOURS SCRIPT\n";
    return 2;
}
