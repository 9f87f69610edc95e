#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/output_format.h"
#include "audio/pair_sink.h"

namespace yammo {

class rate_converter;

// How the converted values go on: as 16-bit samples at every step, or neither rounded nor clamped.
enum class shape_values { rounded, exact };

// Brings the output's pairs, made at 44.1 kHz in stereo, to the rate and channels of the file they go
// to, as they are made: libsoxr for the rate, the mean of the two channels for mono (handed on as a
// pair of the same values). Rounded, every value is a 16-bit sample before and after each step, as the
// file that takes them next has always had them (a mono file the mean of its rounded channels, rounded
// half away from zero); exact, for a gain and a limiter after the conversion, nothing is rounded or
// clamped. At 44.1 kHz in stereo the pairs pass as they come.
//
//     shape_conversion shaped(shape, shape_values::exact, limiter);
//     render(shaped);
//     shaped.finish();   // what the rate's filters still hold
class shape_conversion : public pair_sink {
  public:
    // A failure to convert is a yammo_error that names `name`, the output.
    shape_conversion(output_shape shape, shape_values values, pair_sink& next, const std::string& name = "");
    ~shape_conversion() override;
    shape_conversion(const shape_conversion&) = delete;
    shape_conversion& operator=(const shape_conversion&) = delete;

    void take(const value* left, const value* right, std::size_t n) override;
    void finish();

  private:
    // Hands on the values the rate converter has just made.
    void pass_converted();
    void pass_on(const value* left, const value* right, std::size_t n);

    output_shape shape;
    shape_values values;
    pair_sink& next;
    std::unique_ptr<rate_converter> to_rate; // when the file's rate is another
    std::vector<value> in_left, in_right, out_left, out_right, mixed;
};

} // namespace yammo
