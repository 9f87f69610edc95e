/*
 * Looks a pitch meter's name up in one table of open functions, which also supplies the list of
 * names.
 */
#include "analysis/pitch_meter.h"

#include "analysis/f0_meter.h"
#include "analysis/named_table.h"
#include "analysis/zero_crossing_meter.h"

namespace yammo {

namespace {

using open_meter_fn = std::unique_ptr<pitch_meter> (*)();

constexpr named<open_meter_fn> pitch_meters[] = {
    {"zc", open_zero_crossing_meter},
    {"f0", open_f0_meter},
};

} // namespace

// The lookup gives a function pointer, and the final () calls it to open the meter.
std::unique_ptr<pitch_meter> open_pitch_meter(std::string_view name) {
    return find_named(pitch_meters, name, "pitch meter")();
}

std::vector<std::string_view> pitch_meter_names() {
    return names_of(pitch_meters);
}

} // namespace yammo
