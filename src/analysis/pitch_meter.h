#pragma once

#include <iosfwd>
#include <memory>
#include <string_view>
#include <vector>

#include "analysis/measures.h"
#include "analysis/werd.h"
#include "audio/sample.h"

namespace yammo {

// What measures the words' pitch, opened by name:
//
//     const auto meter = open_pitch_meter("f0");
//     meter->measure(input, segmenter->crossing_rule(), words, voiced, out);
//
// A new one is a file of its own with its open function, and one line in the table of pitch_meter.cpp.
class pitch_meter {
  public:
    pitch_meter() = default;
    pitch_meter(const pitch_meter&) = delete;
    pitch_meter& operator=(const pitch_meter&) = delete;
    virtual ~pitch_meter() = default;

    // The name it is opened by.
    virtual std::string_view name() const = 0;
    // Sets every word's frequency, its crossings counted by `rule`, its steps told on `out`. A meter that
    // tells voiced words from unvoiced puts one flag a word in `voiced`; any other leaves it empty.
    virtual void measure(const sample& input, const silence_rule& rule, std::vector<werd>& words,
                         std::vector<bool>& voiced, std::ostream& out) = 0;
};

// The pitch meter called `name`; a yammo_error that lists the names for any other.
std::unique_ptr<pitch_meter> open_pitch_meter(std::string_view name);

// Every name open_pitch_meter knows, in the order of its table.
std::vector<std::string_view> pitch_meter_names();

} // namespace yammo
