/*
 * Turns sentences into a plan of stretches to copy from the recordings. takes_to_say runs first:
 * it indexes the pool's words by their folded text and gives each word of the text a slot of
 * candidate takes, empty when the pool lacks the word. plan_said then reads those slots for the
 * same sentences, has select_takes pick one take per word over each run of filled slots, and tries
 * to spell the words between the runs. What is chosen goes through said_splicer, which appends to
 * the output plan and the generation log in step, so a piece's place in the output is the plan's
 * length when it is added.
 */
#include "synthesis/say.h"

#include <algorithm>
#include <iomanip>
#include <numeric>
#include <ostream>
#include <set>
#include <sstream>
#include <unordered_map>

#include "audio/sample_rate.h"
#include "synthesis/sentence_ends.h"

namespace yammo {

namespace {

// Every take of the pool's words, by what they say, with where each is cut and its place in its
// recording's sentences.
struct take_index {
    // Indexes into pool.words, ascending because the constructor walks the pool in order. Words
    // whose folded text is empty have no entry.
    std::unordered_map<std::string, std::vector<int>> of_word;
    std::vector<std::string> folded;
    std::vector<take> all;

    // Builds in two passes, since a take's median length is known only once all the takes of its
    // word are gathered. texts, edges and confidences may be shorter than words and have
    // fallbacks; word_source is read for each word and must be at least as long.
    explicit take_index(const say_pool& pool) {
        const std::size_t n = pool.words.size();
        folded.resize(n);
        all.resize(n);
        const auto same_recording = [&pool](std::size_t a, std::size_t b) {
            return pool.word_source[a] == pool.word_source[b];
        };
        for (std::size_t k = 0; k < n; ++k) {
            folded[k] = k < pool.texts.size() ? folded_word(pool.texts[k]) : "";
            take& t = all[k];
            t.word = static_cast<int>(k);
            t.source = pool.word_source[k];
            // The refined edges decide where the take is cut. The sentence tests below measure
            // pauses between the words' own bounds instead, so edges do not change what opens or
            // closes a sentence.
            t.start = k < pool.edges.size() ? pool.edges[k].start : pool.words[k].get_start();
            t.end = k < pool.edges.size() ? pool.edges[k].end : pool.words[k].get_end();
            t.confidence = k < pool.confidences.size() ? pool.confidences[k] : 1.0;
            t.word_class = pool.words[k].get_word_class();
            // The order of the tests matters: k == 0 must be ruled out before word k - 1 is read,
            // and a change of recording before two positions are subtracted, as positions in
            // different recordings cannot be compared.
            t.opens = k == 0 || !same_recording(k - 1, k) ||
                      pool.words[k].get_start() - pool.words[k - 1].get_end() >= sentence_pause_pairs;
            t.closes = k + 1 == n || !same_recording(k, k + 1) ||
                       pool.words[k + 1].get_start() - pool.words[k].get_end() >= sentence_pause_pairs;
            if (!folded[k].empty()) {
                of_word[folded[k]].push_back(static_cast<int>(k));
            }
        }
        for (auto& [word, takes] : of_word) {
            std::vector<int> lengths;
            for (const int k : takes) {
                lengths.push_back(all[static_cast<std::size_t>(k)].end -
                                  all[static_cast<std::size_t>(k)].start);
            }
            // The upper middle when the count is even: lengths 100, 200, 300 and 400 give index 2,
            // so 300. The list is never empty here, because a word enters of_word together with
            // its first take.
            const auto middle = lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2);
            std::nth_element(lengths.begin(), middle, lengths.end());
            for (const int k : takes) {
                all[static_cast<std::size_t>(k)].median_length = *middle;
            }
        }
    }

    // Whether word k's recorded neighbour `step` words on (in its recording) says `text`.
    bool neighbour_says(int k, int step, const std::string& text, const say_pool& pool) const {
        const int other = k + step;
        // The negative case is tested before the cast, which would turn -1 into a huge index.
        // Neighbours in the pool may come from different recordings, and those were never said
        // side by side.
        if (other < 0 || static_cast<std::size_t>(other) >= folded.size() ||
            pool.word_source[static_cast<std::size_t>(other)] !=
                pool.word_source[static_cast<std::size_t>(k)]) {
            return false;
        }
        return folded[static_cast<std::size_t>(other)] == text;
    }
};

// The likeliest takes of a word alone, by the target cost a word inside a sentence has.
std::vector<int> likeliest(const std::vector<int>& takes, const std::vector<take>& all) {
    // Pairs of cost and pool index, so that equal costs are ordered by the lower index and the
    // choice is the same on each run.
    std::vector<std::pair<double, int>> scored;
    for (const int k : takes) {
        scored.emplace_back(target_cost(all[static_cast<std::size_t>(k)], false, false), k);
    }
    const std::size_t keep = std::min(scored.size(), most_takes_per_word);
    // Only the first `keep` need be in order; with fewer takes than the limit, all are kept.
    std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(keep), scored.end());
    std::vector<int> kept;
    for (std::size_t k = 0; k < keep; ++k) {
        kept.push_back(scored[k].second);
    }
    return kept;
}

// The recordings' pause nearest `pairs` long, turn about among the three nearest so that a text's
// commas do not all breathe alike; none when they hold no pause.
class pause_chooser {
  public:
    // Keeps a reference, so the pauses must outlive the chooser. They must be sorted by length,
    // shortest first, for the binary search in choose.
    explicit pause_chooser(const std::vector<werd>& pauses) : pauses(pauses) {}

    // `turn` belongs to the caller, which can so keep separate rotations for separate kinds of
    // pause. With lengths 100, 200, 300, 400, 500 and `pairs` 290, the search lands on 300, the
    // nearest three are 300, 200, 400, and successive turns give them in that order before
    // starting again.
    std::optional<std::size_t> choose(int pairs, int& turn) const {
        if (pauses.empty()) {
            return std::nullopt;
        }
        const auto at = std::lower_bound(pauses.begin(), pauses.end(), pairs,
                                         [](const werd& p, int length) { return p.get_length() < length; });
        // Up to three pauses on either side of the landing point are enough to hold the three
        // nearest, even when all of those lie on one side.
        const auto centre = static_cast<std::ptrdiff_t>(at - pauses.begin());
        std::vector<std::size_t> near;
        for (std::ptrdiff_t k = std::max<std::ptrdiff_t>(0, centre - 3);
             k < std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(pauses.size()), centre + 3); ++k) {
            near.push_back(static_cast<std::size_t>(k));
        }
        // Stable, so of two pauses equally far from the wanted length the shorter comes first.
        std::stable_sort(near.begin(), near.end(), [&](std::size_t a, std::size_t b) {
            return std::abs(pauses[a].get_length() - pairs) < std::abs(pauses[b].get_length() - pairs);
        });
        near.resize(std::min<std::size_t>(near.size(), 3));
        // `near` cannot be empty: the pauses are not, and the window around `centre` takes in at
        // least one of them even when the search runs off the end.
        return near[static_cast<std::size_t>(turn++) % near.size()];
    }

  private:
    const std::vector<werd>& pauses;
};

// Lays the pieces of the output one after another.
class said_splicer {
  public:
    said_splicer(output_plan& output, generation_log& log) : output(output), log(log) {}

    // Pairs `from` through `last` of recording `source`, both included, as every piece of a walk is cut.
    void add(bool is_word, char word_class, int source, int from, int last, int word, int entry = -1) {
        // Both ends count: 100 through 149 is 50 pairs. An empty or backward range adds nothing to
        // either the plan or the log.
        const std::int64_t count = std::int64_t{last} - from + 1;
        if (count <= 0) {
            return;
        }
        output_plan::splice s;
        s.from = from;
        s.count = count;
        s.source = source;
        // output.length is read before add_splice raises it, so the piece records where it starts
        // in the output.
        add_splice(s, {is_word, word_class, from, last, output.length, count, false, entry, source, word});
    }

    void add_silence(std::int64_t count) {
        output_plan::splice s;
        s.count = count;
        s.silence = true;
        add_splice(s, {false, ' ', 0, 0, output.length, count, true});
    }

    // Marks where the output stands now, so it has to be called after the sentence's last piece,
    // its closing pause included.
    void end_sentence() {
        output.ends.push_back(output.length);
        output.counted_ends.push_back(output.counted);
    }

  private:
    // The one place where pieces are appended, which keeps splices and log pieces matched one to
    // one and the lengths equal to what was added.
    void add_splice(const output_plan::splice& s, const output_piece& piece) {
        output.splices.push_back(s);
        output.length += s.count;
        output.counted += s.count;
        log.pieces.push_back(piece);
    }

    output_plan& output;
    generation_log& log;
};

std::string seconds_text(int pairs) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(2) << seconds_of(pairs);
    return s.str();
}

} // namespace

// Gathers the candidates for each word of the text. Slots hold places in out.takes rather than
// pool indexes, and a take wanted by several words is stored once. The words of the sentences are
// looked up as they are, so they must already be folded the way the pool's texts are.
said_takes takes_to_say(const say_pool& pool, const std::vector<said_sentence>& sentences) {
    const take_index index(pool);
    said_takes out;
    std::unordered_map<int, std::size_t> place; // a pool word's place among out.takes
    std::unordered_map<std::string, std::vector<int>> best;
    std::set<std::string> missing;
    const auto place_of = [&](int k) {
        const auto [at, added] = place.try_emplace(k, out.takes.size());
        if (added) {
            out.takes.push_back(index.all[static_cast<std::size_t>(k)]);
        }
        return at->second;
    };
    for (const said_sentence& sentence : sentences) {
        std::vector<std::vector<std::size_t>>& slots = out.slots.emplace_back();
        for (std::size_t i = 0; i < sentence.words.size(); ++i) {
            const std::string& word = sentence.words[i].word;
            std::vector<std::size_t>& slot = slots.emplace_back();
            const auto found = index.of_word.find(word);
            // The slot stays in place but empty, which keeps slots parallel to the sentence's
            // words and tells plan_said that the word must be spelled or left out. The word is
            // listed as missing once, where it is first met.
            if (found == index.of_word.end()) {
                if (missing.insert(word).second) {
                    out.missing.push_back(word);
                }
                continue;
            }
            // The likeliest takes depend on the word alone and are worked out once per word. The
            // neighbours differ from place to place, so they are added to a copy.
            auto [kept, fresh] = best.try_emplace(word);
            if (fresh) {
                kept->second = likeliest(found->second, index.all);
            }
            std::vector<int> chosen = kept->second;
            // Takes that were said beside a take of the next or last word of the text keep that run whole.
            std::size_t runs = 0;
            // Goes through all the word's takes, not just the likeliest, as a take that scores
            // poorly alone may continue a recorded run. Up to most_takes_per_word are added this
            // way, so a slot holds at most twice that number.
            for (const int k : found->second) {
                if (runs == most_takes_per_word) {
                    break;
                }
                const bool after = i > 0 && index.neighbour_says(k, -1, sentence.words[i - 1].word, pool);
                const bool before = i + 1 < sentence.words.size() &&
                                    index.neighbour_says(k, 1, sentence.words[i + 1].word, pool);
                if ((after || before) && std::find(chosen.begin(), chosen.end(), k) == chosen.end()) {
                    chosen.push_back(k);
                    ++runs;
                }
            }
            std::sort(chosen.begin(), chosen.end()); // in the recordings' order, so ties go to the earlier
            for (const int k : chosen) {
                slot.push_back(place_of(k));
            }
        }
    }
    return out;
}

// Works sentence by sentence in two passes: the first settles one piece per word, the second
// splices those pieces with their pauses. `takes` must come from takes_to_say for these same
// sentences, since its slots are matched by position.
said_text plan_said(const say_pool& pool, const std::vector<said_sentence>& sentences,
                    const said_takes& takes, const class_follows& follows, output_plan& output,
                    generation_log& log, const spelling_context& spelling,
                    const std::function<void(const std::string&)>& warn, std::ostream& out) {
    said_text said;
    said_splicer splice(output, log);
    const pause_chooser pauses(pool.pauses);
    int comma_turn = 0;
    int stop_turn = 0;
    std::set<std::string> warned;
    out << "starting to say " << sentences.size() << (sentences.size() == 1 ? " sentence" : " sentences")
        << "...\n";
    for (std::size_t s = 0; s < sentences.size(); ++s) {
        const said_sentence& sentence = sentences[s];
        const std::vector<std::vector<std::size_t>>& slots = takes.slots[s];
        std::vector<said_piece>& pieces = said.sentences.emplace_back();
        // The words the recordings hold are chosen together, in runs between the words they lack.
        for (std::size_t i = 0; i < sentence.words.size();) {
            said_piece piece;
            piece.word = sentence.words[i].word;
            if (!slots[i].empty()) {
                std::size_t end = i;
                std::vector<std::vector<take>> run;
                // Extends the run to the next empty slot or the sentence's end. With words A B C D
                // and no take of C, A and B are chosen together, C is handled alone, and D is a
                // run of its own.
                while (end < sentence.words.size() && !slots[end].empty()) {
                    std::vector<take>& options = run.emplace_back();
                    for (const std::size_t t : slots[end]) {
                        options.push_back(takes.takes[t]);
                    }
                    ++end;
                }
                // The last two arguments say whether the run begins and ends the sentence. For A B
                // C D without C, the first run passes true and false, the second false and true.
                const std::vector<chosen_take> chosen =
                    select_takes(run, follows, {}, i == 0, end == sentence.words.size());
                for (std::size_t k = 0; k < chosen.size(); ++k) {
                    // One piece is added per word in the words' order, here and below, which lets
                    // the second pass use the same index for pieces and sentence.words.
                    said_piece p;
                    p.word = sentence.words[i + k].word;
                    p.chosen = run[k][chosen[k].candidate];
                    p.costs = chosen[k].costs;
                    pieces.push_back(std::move(p));
                }
                i = end;
                continue;
            }
            if (std::optional<std::vector<taken_stretch>> spelled = spell_missing(piece.word, spelling)) {
                piece.how = said_piece::kind::spelled;
                piece.spelling = std::move(*spelled);
            } else {
                piece.how = said_piece::kind::left_out;
                // `warned` spans all the sentences, so a word that recurs is warned about once,
                // though each occurrence is left out.
                if (warned.insert(piece.word).second) {
                    warn("the recording never says \"" + piece.word +
                         "\", and it cannot be spelled: left out");
                }
            }
            pieces.push_back(std::move(piece));
            ++i;
        }
        std::string line;
        std::string classes;
        // Points into `pieces`, which does not grow during this pass. It starts empty for each
        // sentence, so a sentence's first take is cut at its own start.
        const take* last = nullptr; // the take just spliced, with no pause after it
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const said_piece& p = pieces[i];
            if (p.how == said_piece::kind::take) {
                const take& t = p.chosen;
                // A take said right after the last one goes on from it, the breath between them kept.
                const bool goes_on = last != nullptr && last->source == t.source && last->word + 1 == t.word;
                // If the last take ended at 1000 and this one runs from 1200 to 2000, pairs 1001
                // through 2000 are copied, with nothing lost or repeated between the two.
                const int from = goes_on ? last->end + 1 : t.start;
                splice.add(true, t.word_class, t.source, from, t.end, t.word);
                line += " " + p.word + "(" + seconds_text(t.start) + ")";
                classes += t.word_class;
                last = &p.chosen;
            } else if (p.how == said_piece::kind::spelled) {
                for (const taken_stretch& piece : p.spelling) {
                    // first and count become an inclusive range: 500 and 100 give 500 through 599.
                    // The word is -1 because no single pool word stands behind the stretch.
                    splice.add(true, ' ', piece.source, static_cast<int>(piece.first),
                               static_cast<int>(piece.first + piece.count - 1), -1);
                }
                line += " " + p.word + "(spelled)";
                last = nullptr;
            }
            // A word left out still leaves the pause its punctuation asks for.
            const pause_mark mark = sentence.words[i].pause;
            // The text's very last word gets no pause, so the output ends with speech; the last
            // words of earlier sentences keep theirs.
            const bool final_word = s + 1 == sentences.size() && i + 1 == pieces.size();
            if (mark != pause_mark::none && !final_word) {
                const bool stop = mark == pause_mark::stop;
                const int pairs = pairs_of_ms(stop ? stop_pause_ms : comma_pause_ms);
                // Commas and stops rotate separately, so one kind does not advance the other's
                // turn.
                if (const std::optional<std::size_t> k =
                        pauses.choose(pairs, stop ? stop_turn : comma_turn)) {
                    const werd& pause = pool.pauses[*k];
                    const int source = *k < pool.pause_source.size() ? pool.pause_source[*k] : 0;
                    splice.add(false, ' ', source, pause.get_start(), pause.get_end(), -1,
                               static_cast<int>(*k));
                } else {
                    // Reached when the pool holds no pauses: digital silence of exactly the wanted
                    // length takes their place.
                    splice.add_silence(pairs);
                }
                // With a pause in between, the next take must start at its own beginning; going on
                // from the last one would add the recorded gap on top of this pause.
                last = nullptr;
            }
        }
        splice.end_sentence();
        log.sentences.push_back(classes);
        out << "said:" << line << "\n";
    }
    return said;
}

} // namespace yammo
