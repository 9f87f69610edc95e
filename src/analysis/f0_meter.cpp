#include "analysis/f0_meter.h"

#include "analysis/fundamental.h"

namespace yammo {

namespace {

class f0_meter final : public pitch_meter {
  public:
    std::string_view name() const override { return "f0"; }

    void measure(const sample& input, const silence_rule&, std::vector<werd>& words,
                 std::vector<bool>& voiced, std::ostream& out) override {
        // An F0 run has always told the crossings' step before its own; the fundamentals replaced every
        // crossing it measured, so it is told and no longer measured.
        out << "calculating frequencies of words...done.\n";
        measure_fundamentals(input, words, voiced, out);
    }
};

} // namespace

std::unique_ptr<pitch_meter> open_f0_meter() {
    return std::make_unique<f0_meter>();
}

} // namespace yammo
