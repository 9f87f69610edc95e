#include "analysis/f0_meter.h"

#include "analysis/fundamental.h"
#include "analysis/zero_crossing_meter.h"

namespace yammo {

namespace {

class f0_meter final : public pitch_meter {
  public:
    std::string_view name() const override { return "f0"; }

    void measure(const sample& input, const silence_rule& rule, std::vector<werd>& words,
                 std::vector<bool>& voiced, std::ostream& out) override {
        // The crossings first, as an F0 run has always told them; the fundamentals then replace them all.
        crossings->measure(input, rule, words, voiced, out);
        measure_fundamentals(input, words, voiced, out);
    }

  private:
    std::unique_ptr<pitch_meter> crossings = open_zero_crossing_meter();
};

} // namespace

std::unique_ptr<pitch_meter> open_f0_meter() {
    return std::make_unique<f0_meter>();
}

} // namespace yammo
