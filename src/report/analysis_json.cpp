/*
 * Turns the record of one run into a JSON text. analysis_json fills an insertion-ordered document
 * section by section, from the input and settings through the words and grammar to the output's
 * pieces, and small helpers shape the parts that recur, such as a stretch given both in pairs and
 * in seconds. Settings outside the basic set get a key only when they were asked for or differ
 * from the default. follow_counts stands outside the document's building so that a caller can also
 * count the words of one recording taken alone.
 */
#include "report/analysis_json.h"

#include <nlohmann/json.hpp>

#include "report/valid_utf8.h"
#include "request/run_request.h"
#include "synthesis/say.h"

namespace yammo {

namespace {

using json = nlohmann::ordered_json;

// A bare char would enter the JSON as a number, so a class is wrapped as a string of one
// character.
std::string letter(char c) {
    return std::string(1, c);
}

json stretch(int start, int end) {
    return {{"start", start}, {"end", end}, {"start_s", seconds_of(start)}, {"end_s", seconds_of(end)}};
}

// Each sentence of a said text, word by word: the take that said it and what it cost, or how it was
// spelled, or that it was left out.
json said_sentences(const said_text& said) {
    json sentences = json::array();
    for (const std::vector<said_piece>& sentence : said.sentences) {
        json words = json::array();
        std::string text;
        for (const said_piece& p : sentence) {
            // The sentence is joined from the raw words, with a space before each but the first,
            // and made valid UTF-8 once it is whole.
            text += (text.empty() ? "" : " ") + p.word;
            json w = {{"word", valid_utf8(p.word)}};
            if (p.how == said_piece::kind::take) {
                const take& t = p.chosen;
                w["how"] = "take";
                w["source"] = t.source;
                w["word_index"] = t.word;
                // Merges the four keys of the stretch into the word's own object instead of
                // nesting them.
                w.update(stretch(t.start, t.end));
                w["confidence"] = t.confidence;
                w["costs"] = {{"target", p.costs.target}, {"join", p.costs.join}, {"total", p.costs.total}};
            } else if (p.how == said_piece::kind::spelled) {
                w["how"] = "spelled";
                json pieces = json::array();
                for (const taken_stretch& s : p.spelling) {
                    json piece = stretch(static_cast<int>(s.first), static_cast<int>(s.first + s.count));
                    piece["source"] = s.source;
                    pieces.push_back(piece);
                }
                w["stretches"] = pieces;
            } else {
                w["how"] = "left out";
            }
            words.push_back(w);
        }
        sentences.push_back({{"text", valid_utf8(text)}, {"words", words}});
    }
    return sentences;
}

} // namespace

// Looks at each word and the one after it, so n words give n - 1 counts: classes A B A B give
// counts[A][B] = 2 and counts[B][A] = 1. Writing the test as i + 1 < size keeps an empty list from
// wrapping round, which size - 1 would do.
std::array<std::array<int, max_class_count>, max_class_count> follow_counts(const std::vector<werd>& words) {
    std::array<std::array<int, max_class_count>, max_class_count> counts{};
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        ++counts[class_index(words[i].get_word_class())][class_index(words[i + 1].get_word_class())];
    }
    return counts;
}

// Keys come out in the order they are first assigned. A section such as "settings" must be
// assigned whole before its optional keys are added, since a later whole assignment would drop
// them.
std::string analysis_json(const run_record& record) {
    const analysis_record& analysis = record.analysis;
    const run_request& request = record.request;
    const findings& found = analysis.found;
    json doc;
    doc["input"] = {{"file", valid_utf8(analysis.name)},
                    {"pairs", analysis.pairs},
                    {"seconds", seconds_of(analysis.pairs)},
                    {"pair_rate", SAMPLE_RATE}, // what "pairs" and every other pair count are counted in
                    {"sample_rate", record.file_sample_rate},
                    {"channels", record.file_channels}};
    // A fixed threshold takes no part in recognised words.
    const json threshold = request.threshold.automatic ? json("auto")
                           : request.recognise         ? json(nullptr)
                                                       : json(request.threshold.bound);
    // An absent seed is written as null, so the key is there in every record. The fade is turned
    // from pairs into milliseconds in floating point to keep fractions: 441 pairs at 44100 pairs a
    // second would be 10 ms.
    doc["settings"] = {{"threshold", threshold},
                       {"seconds", seconds_of(request.target_pairs)},
                       {"pauses", request.use_pauses},
                       {"exact", request.exact},
                       {"fade_ms", static_cast<double>(request.fade_pairs) * 1000 / SAMPLE_RATE},
                       {"seed", request.seed ? json(*request.seed) : json(nullptr)}};
    // Only when asked for, so that a run without them writes the record it always did.
    if (request.edges.pad_pairs > 0) {
        doc["settings"]["pad_ms"] = static_cast<double>(request.edges.pad_pairs) * 1000 / SAMPLE_RATE;
    }
    if (!request.shape.is_default()) {
        doc["settings"]["rate"] = request.shape.rate;
        doc["settings"]["channels"] = request.shape.channels;
    }
    if (request.level) {
        doc["settings"]["level"] = true;
    }
    if (request.room_tone) {
        // The end is the last pair inside the tone, not the one after it: a start of 1000 and a
        // length of 500 give an end of 1499.
        doc["settings"]["room_tone"] = {{"start", analysis.tone.start},
                                        {"end", analysis.tone.start + analysis.tone.length - 1},
                                        {"start_s", seconds_of(analysis.tone.start)}};
    }
    if (request.loudness) {
        // Null says that loudness was asked for without normalising to a target; the true peak is
        // recorded either way.
        doc["settings"]["loudness_lufs"] =
            request.loudness->normalise ? json(request.loudness->lufs) : json(nullptr);
        doc["settings"]["true_peak_db"] = request.loudness->true_peak_db;
    }
    if (request.pitch == pitch_measure::f0) {
        doc["settings"]["pitch"] = "f0";
    }
    if (request.classes.count != class_count) {
        doc["settings"]["classes"] = request.classes.count;
    }
    if (request.classes.bands != band_rule::equal) {
        doc["settings"]["bands"] = name_of(request.classes.bands);
    }
    if (request.chain.order != 1) {
        doc["settings"]["order"] = request.chain.order;
    }
    if (request.chain.weighted) {
        doc["settings"]["weighted"] = true;
    }
    if (!request.follow_name.empty()) {
        doc["settings"]["follow"] = valid_utf8(request.follow_name);
    }
    // This tests whether a limit was given, not its value, so a limit of 0 is still recorded.
    if (request.min_word_ms) {
        doc["settings"]["min_word_ms"] = *request.min_word_ms;
    }
    if (request.max_word_ms) {
        doc["settings"]["max_word_ms"] = *request.max_word_ms;
    }
    if (request.recognise) {
        doc["settings"]["recognise"] = true;
    }
    if (request.min_confidence) {
        doc["settings"]["min_confidence"] = *request.min_confidence;
    }
    // The bound is null for recognised words, as in the settings. "pauses_used" needs both the
    // request and enough pauses found, so it can be false although the setting "pauses" is true.
    json summary = {{"words", found.words},
                    {"mean_word_s", found.mean_word_seconds},
                    {"pauses", found.pauses},
                    {"mean_pause_s", found.mean_pause_seconds},
                    {"threshold", request.recognise ? json(nullptr) : json(found.bound)},
                    {"pauses_used", request.use_pauses && analysis.enough_pauses}};
    if (request.recognise) {
        summary["words_by"] = "recogniser";
    }
    if (request.threshold.automatic) {
        summary["noise_floor"] = found.measured.noise_floor;
        summary["speech_level"] = found.measured.speech;
    }
    doc["summary"] = summary;

    json words = json::array();
    // The analysis keeps its facts about words in parallel lists, all indexed by k. class_from may
    // be shorter than the words, but voiced is tested only for being empty, so once filled it must
    // have an entry for each word.
    for (std::size_t k = 0; k < analysis.words.size(); ++k) {
        const werd& w = analysis.words[k];
        const word_edge e = cut_of(analysis.words, analysis.edges, k); // where it is cut: widened, if asked
        json entry = stretch(e.start, e.end);
        // An entry of 0 or more means the class was taken from another word, so this word has no
        // frequency of its own to report. With class_from {-1, 0} the first word shows its
        // frequency, and the second shows null and "class_from": 0.
        const bool unvoiced = k < analysis.class_from.size() && analysis.class_from[k] >= 0;
        entry["frequency"] = unvoiced ? json(nullptr) : json(w.get_freq()); // F0 under --pitch f0
        entry["class"] = letter(w.get_word_class());
        if (!analysis.voiced.empty()) {
            entry["voiced"] = static_cast<bool>(analysis.voiced[k]);
        }
        if (unvoiced) {
            entry["class_from"] = analysis.class_from[k]; // the nearest voiced word, by its index here
        }
        if (request.recognise) {
            entry["text"] = valid_utf8(word_text(analysis, k));
            // The key stays when no confidence is known, with null as its value, so that unknown
            // is not mistaken for 0.
            const std::optional<double> sure = word_confidence(analysis, k);
            entry["confidence"] = sure ? json(*sure) : json(nullptr);
        }
        words.push_back(entry);
    }
    doc["words"] = words;
    json pauses = json::array();
    for (const werd& p : analysis.pauses) {
        pauses.push_back(stretch(p.get_start(), p.get_end()));
    }
    doc["pauses"] = pauses;

    json bounds = json::array();
    // Only the inner bounds are listed: 5 bands give bound(1) to bound(4). The outer limits follow
    // as "lowest" and "highest".
    for (int k = 1; k < found.bands.count; ++k) {
        bounds.push_back(found.bands.bound(k));
    }
    doc["bands"] = {{"bounds", bounds}, {"lowest", found.bands.min_freq}, {"highest", found.bands.max_freq}};
    // Both keys appear as soon as either choice differs from the default, so a reader never finds
    // one without the other.
    if (request.pitch == pitch_measure::f0 || request.classes.bands != band_rule::equal) {
        doc["bands"]["measure"] = request.pitch == pitch_measure::f0 ? "f0" : "zc";
        doc["bands"]["rule"] = name_of(request.classes.bands);
    }

    // A run without a grammar is written from a default one, which keeps the section and its keys
    // in the document.
    static const grammar none;
    const grammar& g = record.classes != nullptr ? *record.classes : none;
    json successors = json::object();
    json counts = json::object();
    const auto followers = follow_counts(analysis.words);
    for (int c = 0; c < g.count; ++c) {
        const std::string from = letter(class_letter(c));
        json list = json::array();
        // The end marker shares the list with the class letters but is no class, so it is spelled
        // out as "end".
        for (const char next : g.successors[static_cast<std::size_t>(c)]) {
            list.push_back(next == end_marker ? "end" : letter(next));
        }
        successors[from] = list;
        json row = json::object();
        for (int d = 0; d < g.count; ++d) {
            // Pairs that never occur are left out, so a class that nothing follows gets an empty
            // object rather than a row of zeros.
            if (const int n = followers[static_cast<std::size_t>(c)][static_cast<std::size_t>(d)]; n > 0) {
                row[letter(class_letter(d))] = n;
            }
        }
        counts[from] = row;
    }
    doc["grammar"] = {{"first", letter(g.first_class)},
                      {"last", letter(g.last_class)},
                      {"successors", successors},
                      {"counts", counts}};
    // With an order of 1 the successors and counts above already tell what follows a single class.
    if (g.memory.order > 1) {
        // What followed each run of classes the grammar remembers, longest runs included.
        json runs = json::object();
        for (const auto& [run_of, next] : g.memory.followers) {
            json row = json::object();
            for (const auto& [follower, n] : next) {
                row[follower == end_marker ? "end" : letter(follower)] = n;
            }
            runs[run_of] = row;
        }
        doc["grammar"]["runs"] = runs;
    }
    doc["sentences"] = record.log != nullptr ? record.log->sentences : std::vector<std::string>();

    json pieces = json::array();
    const std::vector<output_piece>& made = pieces_of(record);
    for (std::size_t k = 0; k < made.size(); ++k) {
        const output_piece& p = made[k];
        json entry = {{"kind", p.is_silence ? "silence" : p.is_word ? "word" : "pause"}};
        if (p.is_word) {
            entry["class"] = letter(p.word_class);
        }
        // Silence is not taken from the recording, so it has no input positions; its place and
        // length in the output are still given.
        if (!p.is_silence) {
            entry["input_start"] = p.input_start;
            entry["input_end"] = p.input_end;
        }
        entry["output_start"] = p.output_start;
        entry["length"] = p.length;
        if (request.recognise) {
            entry["text"] = valid_utf8(piece_said(record, k));
        }
        pieces.push_back(entry);
    }
    if (record.said != nullptr) {
        doc["said"] = said_sentences(*record.said);
    }
    doc["output"] = {
        {"file", valid_utf8(request.output_name)}, {"pairs", record.output_pairs}, {"pieces", pieces}};
    // Bytes that are not valid UTF-8 and were not cleaned on the way in are replaced here; the
    // default handler would throw and lose the whole record.
    return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

} // namespace yammo
