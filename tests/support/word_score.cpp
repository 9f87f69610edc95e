/*
 * Scores a found segmentation against the true word bounds, prints the scores as table rows, and
 * counts word errors between two texts. The scoring only adds up raw counts and lengths; shares
 * and averages are worked out from the sums when asked for. That is why scores of several files
 * can be added field by field and still give correct overall figures, long files weighing more
 * than short ones. For texts, the plain word lists are made first and then compared word by word.
 */
#include "support/word_score.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace yammo {

namespace {

constexpr double pairs_per_ms = 44.1;
constexpr int shortest_true_pause = 3087; // 70 ms
constexpr int enough_overlap = 2205;      // 50 ms
constexpr int deep_pairs = 1323;          // 30 ms

std::vector<stretch> in_order(std::vector<stretch> s) {
    std::sort(s.begin(), s.end(), [](const stretch& a, const stretch& b) { return a.start < b.start; });
    return s;
}

// Stretches that only touch share nothing, since the end is exclusive: 0 to 10 and 10 to 20 give
// 0. Without the max, stretches apart would give a negative length.
int overlap(const stretch& a, const stretch& b) {
    return std::max(0, std::min(a.end, b.end) - std::max(a.start, b.start));
}

} // namespace

double word_score::start_lost_ms() const {
    const int found = words - words_missed;
    // The average is over the words found, because missed words add nothing to the sum. With none
    // found the result is 0, not a division by zero.
    return found > 0 ? start_lost_pairs / found / pairs_per_ms : 0;
}

double word_score::end_lost_ms() const {
    const int found = words - words_missed;
    return found > 0 ? end_lost_pairs / found / pairs_per_ms : 0;
}

// Each new summed field of the struct must be added here too, or totals over several files will
// silently leave it out.
word_score& word_score::operator+=(const word_score& o) {
    word_pairs += o.word_pairs;
    covered_pairs += o.covered_pairs;
    words += o.words;
    words_missed += o.words_missed;
    start_lost_pairs += o.start_lost_pairs;
    end_lost_pairs += o.end_lost_pairs;
    cuts += o.cuts;
    cuts_inside += o.cuts_inside;
    cuts_deep += o.cuts_deep;
    true_pauses += o.true_pauses;
    true_pauses_found += o.true_pauses_found;
    pauses_found += o.pauses_found;
    false_pauses += o.false_pauses;
    outside_pairs += o.outside_pairs;
    words_found += o.words_found;
    found_pairs += o.found_pairs;
    return *this;
}

word_score score_segmentation(const std::vector<stretch>& truth_given,
                              const std::vector<stretch>& words_given, const std::vector<stretch>& pauses) {
    // Sorting lets callers pass the truth in any order; the pause check below relies on it, as it
    // takes neighbours in this list to be neighbours in time.
    const std::vector<stretch> truth = in_order(truth_given);
    const std::vector<stretch> found = in_order(words_given);
    word_score s;
    for (const stretch& t : truth) {
        const int length = t.end - t.start;
        int covered = 0;
        int first = t.end; // the first and the last covered pair
        int last = t.start;
        for (const stretch& f : found) {
            const int o = overlap(t, f);
            if (o > 0) {
                covered += o;
                first = std::min(first, std::max(t.start, f.start));
                last = std::max(last, std::min(t.end, f.end));
            }
        }
        covered = std::min(covered, length); // found words that overlap each other count once
        s.word_pairs += length;
        s.covered_pairs += covered;
        ++s.words;
        // Doubling avoids the rounding of length / 2. A word exactly half covered counts as found:
        // of 1000 pairs, 500 covered is enough and 499 is a miss.
        if (2 * covered < length) {
            ++s.words_missed;
        } else {
            s.start_lost_pairs += first - t.start;
            s.end_lost_pairs += t.end - last;
        }
    }
    for (const stretch& f : found) {
        int inside_words = 0;
        for (const stretch& t : truth) {
            inside_words += overlap(t, f);
        }
        // Overlaps are summed over all true words, so this holds only while those do not overlap
        // each other; otherwise shared time would be subtracted twice.
        s.outside_pairs += (f.end - f.start) - inside_words;
        s.found_pairs += f.end - f.start;
        ++s.words_found;
        // Each found word gives two cuts, even where it touches its neighbour. The breaks below
        // keep a cut from being counted twice in the same tally.
        for (const int cut : {f.start, f.end}) {
            ++s.cuts;
            for (const stretch& t : truth) {
                // Both margins must fit, so a word of 60 ms (2646 pairs) or less can have no deep
                // cut.
                if (cut > t.start + deep_pairs && cut < t.end - deep_pairs) {
                    ++s.cuts_deep;
                    break;
                }
            }
            for (const stretch& t : truth) {
                // The margin here grows with the word: for one from 1000 to 5000 it is 1000, and
                // cuts from 2001 to 3999 count.
                const int quarter = (t.end - t.start) / 4;
                if (cut > t.start + quarter && cut < t.end - quarter) {
                    ++s.cuts_inside;
                    break;
                }
            }
        }
    }
    // Adding 1 to k, rather than taking 1 from the size, keeps the loop from running on an empty
    // truth, where the unsigned size would wrap.
    for (std::size_t k = 0; k + 1 < truth.size(); ++k) {
        const stretch gap{truth[k].end, truth[k + 1].start};
        if (gap.end - gap.start < shortest_true_pause) {
            continue;
        }
        ++s.true_pauses;
        // The shortest gap counted, 3087 pairs, needs 1543 of them covered; from 4410 pairs on,
        // 2205 are enough. One pause must reach this alone, as overlaps of several are not added
        // up.
        const int needed = std::min(enough_overlap, (gap.end - gap.start) / 2);
        for (const stretch& p : pauses) {
            if (overlap(gap, p) >= needed) {
                ++s.true_pauses_found;
                break;
            }
        }
    }
    for (const stretch& p : pauses) {
        ++s.pauses_found;
        for (const stretch& t : truth) {
            // A pause that reaches even one pair past the word's edge is not counted as false.
            if (p.start >= t.start && p.end <= t.end) {
                ++s.false_pauses;
                break;
            }
        }
    }
    return s;
}

std::string score_header() {
    return "| coverage | words in no word | ms lost at start | ms lost at end | cuts inside a word | pause "
           "recall | false pauses | words found | found time outside words |";
}

std::string score_row(const word_score& s) {
    char row[320];
    // The values must stay in the order of the columns in score_header(), since nothing else ties
    // the two together.
    std::snprintf(row, sizeof row,
                  "| %.1f %% | %d of %d | %.1f | %.1f | %.1f %% | %.1f %% | %.1f %% | %d | %.1f %% |",
                  100 * s.coverage(), s.words_missed, s.words, s.start_lost_ms(), s.end_lost_ms(),
                  100 * s.inside_share(), 100 * s.pause_recall(), 100 * s.false_pause_share(), s.words_found,
                  100 * s.outside_share());
    return row;
}

std::string edge_header() {
    return "| cuts 30 ms inside a word | ms lost at start | ms lost at end | coverage | pause recall | found "
           "time outside words |";
}

std::string edge_row(const word_score& s) {
    char row[200];
    std::snprintf(row, sizeof row, "| %.1f %% | %.1f | %.1f | %.1f %% | %.1f %% | %.1f %% |",
                  100 * s.deep_share(), s.start_lost_ms(), s.end_lost_ms(), 100 * s.coverage(),
                  100 * s.pause_recall(), 100 * s.outside_share());
    return row;
}

std::vector<std::string> plain_words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // The added space ends the last word, which would otherwise never be pushed.
    for (const char c : text + " ") {
        // The character functions are undefined for negative values, which a plain char can hold
        // for bytes above 127.
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) != 0 || c == '\'') {
            word += static_cast<char>(std::tolower(u));
        } else if (std::isspace(u) != 0 || c == '-') {
            // A quote or an apostrophe alone is no word.
            if (word.find_first_not_of('\'') != std::string::npos) {
                words.push_back(word);
            }
            word.clear();
        }
    }
    return words;
}

word_errors word_errors_of(const std::vector<std::string>& said, const std::vector<std::string>& heard) {
    // One row of the edit table is enough: before round i, row[j] holds the edits from the first i
    // - 1 words said to the first j heard. Said "a b" and heard "a c b" end at 1, for the inserted
    // word.
    std::vector<int> row(heard.size() + 1);
    for (std::size_t j = 0; j <= heard.size(); ++j) {
        row[j] = static_cast<int>(j);
    }
    for (std::size_t i = 1; i <= said.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= heard.size(); ++j) {
            // The old value is saved before it is overwritten, as it is the diagonal neighbour of
            // the next column.
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (said[i - 1] == heard[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return {row[heard.size()], static_cast<int>(said.size())};
}

} // namespace yammo
