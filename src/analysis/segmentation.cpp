#include "analysis/segmentation.h"

#include <ostream>

#include "analysis/measures.h"

namespace {

constexpr double min_word_seconds = 0.33;
constexpr double min_pause_seconds = 0.07;
constexpr double max_pause_seconds = 2.0;
constexpr float max_pause_frequency = 300.0F;
constexpr std::size_t enough_pause_count = 10;

double seconds(int pairs) {
    return pairs / static_cast<double>(SAMPLE_RATE);
}

// Whether another whole chunk lies ahead of position.
bool at_end(const sample& input, int position) {
    return position + WINDOW >= input.getLength();
}

// Snips chunk after chunk while the window's silence equals `while_silent`, up to the end.
void advance_while(const sample& input, sample& window, int& position, bool while_silent) {
    while (silent(&window) == while_silent) {
        if (at_end(input, position)) {
            break;
        }
        input.snip(window, position, WINDOW);
    }
}

} // namespace

void locate_words(const sample& input, sample& window, int& position, std::vector<werd>& words,
                  std::ostream& out) {
    out << "parsing sample, locating words..." << std::flush;
    while (!at_end(input, position)) {
        advance_while(input, window, position, true);
        const int stretch_start = position - WINDOW;
        advance_while(input, window, position, false);
        const int stretch_end = position - WINDOW;
        const int stretch_length = stretch_end - stretch_start;
        if (seconds(stretch_length) > min_word_seconds) {
            words.emplace_back(stretch_start, stretch_end, 0.0F);
        }
    }
    out << "done.\n";
}

void locate_pauses(const sample& input, sample& window, int& position, std::vector<werd>& pauses,
                   std::ostream& out) {
    out << "parsing sample, locating pauses between words..." << std::flush;
    position = 0;
    // An input shorter than one chunk holds no pause; its first snip would reach past the end.
    if (input.getLength() > WINDOW) {
        input.snip(window, position, WINDOW);
    }
    while (!at_end(input, position)) {
        advance_while(input, window, position, false);
        int stretch_start = position - WINDOW;
        advance_while(input, window, position, true);
        const int stretch_end = position - WINDOW;
        const int stretch_length = stretch_end - stretch_start;
        const werd candidate(stretch_start, stretch_end, 0.0F);
        // The stretch stays in the window, so the next cycle's first silence test is made on it.
        input.snip(window, stretch_start, stretch_length);
        if (calcFrequency(window) < max_pause_frequency && seconds(stretch_length) > min_pause_seconds &&
            seconds(stretch_length) < max_pause_seconds) {
            pauses.push_back(candidate);
        }
    }
    out << "done.\n";
}

void sort(std::vector<werd>& records) {
    const std::size_t n = records.size();
    for (std::size_t i = 1; i < n; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (records[i].get_length() < records[j].get_length()) {
                werd& a = records[i];
                werd& b = records[j];
                const int start = a.get_start();
                const int end = a.get_end();
                const int length = a.get_length();
                a.set_start(b.get_start());
                a.set_end(b.get_end());
                a.set_length(b.get_length());
                b.set_start(start);
                b.set_end(end);
                b.set_length(length);
            }
        }
    }
}

void sort_pauses(std::vector<werd>& pauses, bool& enough_pauses, std::ostream& out) {
    out << "sorting..." << std::flush;
    sort(pauses);
    enough_pauses = pauses.size() > enough_pause_count;
    out << "done.\n";
}
