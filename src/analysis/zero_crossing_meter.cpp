#include "analysis/zero_crossing_meter.h"

#include "analysis/pitch_classes.h"
#include "analysis/segmentation.h"

namespace yammo {

namespace {

class zero_crossing_meter final : public pitch_meter {
  public:
    std::string_view name() const override { return "zc"; }

    void measure(const sample& input, const silence_rule& rule, std::vector<werd>& words,
                 std::vector<bool>& voiced, std::ostream& out) override {
        voiced.clear();
        // Each word is measured as a snip into the recipe's window holds it: behind the first pair.
        sample window;
        keep_first_pair(input, window);
        measure_words(input, window, words, out, rule);
    }
};

} // namespace

std::unique_ptr<pitch_meter> open_zero_crossing_meter() {
    return std::make_unique<zero_crossing_meter>();
}

} // namespace yammo
