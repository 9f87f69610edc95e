/*
 * Builds the validators that judge one option value at a time, before any rule between options is
 * looked at. Each factory returns a CLI11 validator around a lambda that gives an empty string for
 * a good value and the line to show for a bad one. The lambdas run only while the command line is
 * parsed, after the factory has returned, so limits and names are captured by value; seconds_check
 * alone keeps a reference, to a string its caller must keep alive until then. read_threshold
 * follows the same convention as a plain function, so that it can both check a value and store it.
 */
#include "cli/option_checks.h"

#include <cstdio>
#include <vector>

#include "analysis/analysis_settings.h"

namespace yammo {

CLI::Validator milliseconds_check(const std::string& what, int most) {
    return CLI::Validator(
        [what, most](std::string& value) -> std::string {
            // The digits are tested first because std::stoi throws on text that is no number. The
            // width handed over is that of `most`, 2 for a limit of 50.
            return all_digits(value, std::to_string(most).size()) && std::stoi(value) <= most
                       ? ""
                       : what + " is a whole number of milliseconds from 0 to " + std::to_string(most) +
                             ", not " + value;
        },
        "");
}

CLI::Validator word_length_check(const std::string& what, int least, int most, bool zero) {
    return CLI::Validator(
        [=](std::string& value) -> std::string {
            const bool number = all_digits(value, std::to_string(most).size());
            // The -1 only keeps std::stoi away from text that failed the test; `number` is what
            // decides.
            const int ms = number ? std::stoi(value) : -1;
            if (number && ((ms >= least && ms <= most) || (zero && ms == 0))) {
                return "";
            }
            return what + " is a whole number of milliseconds from " + std::to_string(least) + " to " +
                   std::to_string(most) + (zero ? " (or 0, never)" : "") + ", not " + value;
        },
        "");
}

CLI::Validator seconds_check(std::string& typed) {
    return CLI::Validator(
        [&typed](std::string& value) -> std::string {
            // A leading minus gets its own message, ahead of the general one about how to write a
            // length.
            if (value.starts_with('-')) {
                return "a length cannot be negative: " + value;
            }
            const auto seconds = seconds_from(value);
            if (!seconds || *seconds > longest_output_seconds) {
                return "not a length in seconds: " + value + " (write it as 90, 90.5, 1:30 or 1:02:03)";
            }
            // The text is saved before it is overwritten: for 1:30 `typed` keeps "1:30" while the
            // option receives "90.000000".
            typed = value;
            char plain[32];
            std::snprintf(plain, sizeof plain, "%.6f", *seconds);
            value = plain; // what the option holds: the seconds as one number
            return "";
        },
        "");
}

CLI::Validator whole_number_check(const std::string& what, int least, int most) {
    return CLI::Validator(
        [what, least, most](std::string& value) -> std::string {
            // The width is a fixed 2 here, not taken from `most`, so a caller with a larger limit
            // has to look at this number too.
            return all_digits(value, 2) && std::stoi(value) >= least && std::stoi(value) <= most
                       ? ""
                       : what + " is a whole number from " + std::to_string(least) + " to " +
                             std::to_string(most) + ", not " + value;
        },
        "");
}

CLI::Validator seed_check() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            // The limit is the largest unsigned 32-bit number, past what std::stoi can return,
            // hence std::stoull.
            if (!all_digits(value, 10) || std::stoull(value) > 4294967295ULL) {
                return "not a whole number from 0 to 4294967295: " + value;
            }
            return "";
        },
        "");
}

CLI::Validator name_check(const std::string& what) {
    return CLI::Validator(
        [what](std::string& value) -> std::string {
            return value.empty() ? "an empty name; give " + what : "";
        },
        "");
}

std::string read_threshold(const std::string& value, threshold_setting& setting) {
    if (value == "auto") {
        setting = {true, default_amplitude_bound};
        return "";
    }
    // Only the exact word "auto" is special, so "Auto" ends here as a wrong value. On a refusal
    // `setting` is left as it was.
    if (!all_digits(value, 5) || std::stoi(value) < 1 || std::stoi(value) > highest_threshold) {
        return "a threshold is auto or a whole number from 1 to " + std::to_string(highest_threshold) +
               ", not " + value;
    }
    setting = {false, std::stoi(value)};
    return "";
}

} // namespace yammo
