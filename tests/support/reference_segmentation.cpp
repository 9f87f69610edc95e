/*
 * Runs the word and pause passes over an adapter that fills the caller's window with each snip and
 * measures it there. Both measures judge what the window holds at that moment, so a snip has to
 * come first. The input, window, position and lists all belong to the caller. Sorting the found
 * records is a separate step that trades their bounds.
 */
#include "support/reference_segmentation.h"

#include <ostream>

#include "analysis/segmentation_passes.h"

namespace yammo {

namespace {

using namespace segmentation_passes;

// The analysis window as the passes see it: every snip copied into the real buffer.
class copying_window {
  public:
    copying_window(const sample& input, sample& window, int amplitude_bound)
        : input(input), window(window), rule{amplitude_bound} {}
    // Qualified because the plain name would find this member instead of the free function.
    bool silent() const { return yammo::silent(&window, rule); }
    float frequency() const { return calcFrequency(window); }
    void snip(int& position, int length) { input.snip(window, position, length); }

  private:
    const sample& input;
    sample& window;
    silence_rule rule;
};

void exchange_stretches(werd& a, werd& b) {
    const int start = a.get_start();
    const int end = a.get_end();
    a.set_bounds(b.get_start(), b.get_end());
    b.set_bounds(start, end);
}

} // namespace

void locate_words(const sample& input, sample& window, int& position, std::vector<werd>& words,
                  std::ostream& out, int amplitude_bound) {
    // Flushed so that the label shows while the pass is still running.
    out << words_text << std::flush;
    copying_window w(input, window, amplitude_bound);
    word_pass(input, w, position, words);
    out << "done.\n";
}

void locate_pauses(const sample& input, sample& window, int& position, std::vector<werd>& pauses,
                   std::ostream& out, int amplitude_bound) {
    out << pauses_text << std::flush;
    copying_window w(input, window, amplitude_bound);
    pause_pass(input, w, position, pauses);
    out << "done.\n";
}

void sort(std::vector<werd>& records) {
    const std::size_t n = records.size();
    for (std::size_t i = 1; i < n; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            // The longer record displaced from j is carried on in slot i and compared with the
            // rest. Ties may therefore swap: lengths 5a, 5b, 3 become 3, 5b, 5a, which a stable
            // sort would not give.
            if (records[i].get_length() < records[j].get_length()) {
                exchange_stretches(records[i], records[j]);
            }
        }
    }
}

} // namespace yammo
