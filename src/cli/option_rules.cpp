/*
 * Checks parsed options against each other and words the refusal, with an empty string meaning
 * that they agree. Some rules are written out here, as tables of option names beside whether each
 * was given; the others build the settings the options amount to and ask problem_of or
 * rate_problem about those, so that the limits are kept in one place. The functions only read the
 * options and share no state. They do rely on parse_options having filled in the input's name,
 * since the default output name is made from it.
 */
#include "cli/option_rules.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>
#include <vector>

#include "cli/run_request_of.h"

namespace yammo {

std::string too_long_for_the_format(const batch_options& o) {
    // The limit concerns WAV alone. An undecided format compares unequal to wav and passes here as
    // well; parse_options has refused that case before it asks.
    if (format_for(o.output, format_named(o.format)) != output_format::wav ||
        o.seconds <= max_length_in_seconds) {
        return "";
    }
    // A length typed with colons is repeated in plain seconds so that it can be compared with the
    // limit: 9:00:00 is shown as "9:00:00 (32400)".
    const bool plain_number = o.seconds_text.find(':') == std::string::npos;
    return "--seconds: an output of " + o.seconds_text +
           (plain_number ? "" : " (" + std::to_string(std::llround(o.seconds)) + ")") +
           " seconds does not fit a WAV file; the largest that fits is " +
           std::to_string(max_length_in_seconds) + ", or write FLAC, Ogg or MP3";
}

std::string not_endless(const batch_options& o) {
    return problem_of(output_settings_of(o, output_name(o)), render_settings_of(o));
}

std::string not_a_corpus(const batch_options& o) {
    if (o.index_only && o.index.empty()) {
        return "--index-only analyses into an index: add --index DIR";
    }
    if (o.index_only) {
        // Each output option is paired with whether it was given, so that one message can name
        // them together, as in "-o, --json".
        const std::pair<const char*, bool> outputs[] = {
            {"-o", !o.output.empty()},       {"--json", !o.json.empty()},
            {"--labels", !o.labels.empty()}, {"--output-labels", !o.output_labels.empty()},
            {"--report", !o.report.empty()}, {"--split", !o.split.empty()}};
        std::string given;
        for (const auto& [name, named] : outputs) {
            if (named) {
                given += (given.empty() ? "" : ", ") + std::string(name);
            }
        }
        if (!given.empty()) {
            return "--index-only writes nothing but the index: leave out " + given +
                   ", or run again without --index-only to make them from the index";
        }
    }
    // An index counts as a corpus even with one recording, and so does a single folder, whatever
    // it holds, because it is not read here. "-" is left out before the file system is asked, as
    // it stands for standard input.
    const bool several = o.inputs.size() > 1 || !o.index.empty() ||
                         std::any_of(o.inputs.begin(), o.inputs.end(), [](const std::string& name) {
                             return name != "-" && std::filesystem::is_directory(name);
                         });
    if (!several) {
        return "";
    }
    if (std::find(o.inputs.begin(), o.inputs.end(), "-") != o.inputs.end()) {
        return "standard input is one recording alone: with several recordings or --index, name files";
    }
    const std::pair<const char*, bool> one_recording[] = {{"--endless", o.endless},
                                                          {"--grammar words", o.grammar == "words"}};
    // The first one given, in the table's order, is the one named.
    for (const auto& [name, given] : one_recording) {
        if (given) {
            return std::string(name) + " works on one recording: give a single INPUT, without --index";
        }
    }
    return "";
}

std::string word_lengths_clash(const batch_options& o) {
    // The shortest word may come from --min-word or from a default that depends on the threshold,
    // so the clash is judged on the finished analysis settings and not on the two options.
    return problem_of(analysis_settings_of(o));
}

std::string order_not_taken(const batch_options& o) {
    return problem_of(generation_settings_of(o, 0));
}

std::string rate_not_encoded(const batch_options& o) {
    // Without --rate there is nothing to refuse. The output's name goes in because the format can
    // follow from its extension.
    return o.rate ? rate_problem(output_settings_of(o, output_name(o))) : "";
}

std::string say_clash(const batch_options& o) {
    // An empty text means the option was not given: the parser's checks have already refused a
    // blank --say and an empty --script name.
    const bool saying = !o.say.empty() || !o.script.empty();
    if (!saying) {
        return o.strict
                   ? "--strict refuses a text with a word the recording never says: give --say or --script"
                   : "";
    }
    if (!o.say.empty() && !o.script.empty()) {
        return "--say and --script each give the text: give one of them";
    }
    // An index keys its entries by the recogniser too, so only with it does an index hold recognised words.
    if (!o.recognise) {
        return "--say speaks the recognised words: add --recognise (an --index then keeps what it heard)";
    }
    // These options steer a walk through the grammar, and a given text takes the place of that
    // walk. They are refused, not ignored, so that nobody waits for an effect that cannot come.
    const std::pair<const char*, bool> walks[] = {{"--endless", o.endless},
                                                  {"--follow", !o.follow.empty()},
                                                  {"--grammar words", o.grammar == "words"},
                                                  {"--exact", o.exact},
                                                  {"--max-sentence", o.max_sentence.has_value()}};
    for (const auto& [name, given] : walks) {
        if (given) {
            return std::string(name) +
                   " shapes the grammar's walks, and --say speaks its text instead: leave it out";
        }
    }
    return "";
}

} // namespace yammo
