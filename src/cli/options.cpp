/*
 * Turns the command line into batch_options, or into an exit status when there is nothing to run.
 * The words are first rewritten where the parser would misread them, then CLI11 parses them and
 * writes the values straight into the options through references, running each option's own check
 * on the way. Only after that can the rules between options be tested, since options may come in
 * any order. The first mistake found, by the parser or by a rule, ends in usage_error with one
 * line and status 2.
 */
#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <vector>

#include "analysis/adaptive_segmentation.h"
#include "analysis/segmentation.h"
#include "audio/other_formats.h"
#include "cli/option_checks.h"
#include "cli/option_rules.h"
#include "error.h"
#include "run.h"
#include "synthesis/sentence_ends.h"

namespace yammo {

namespace {

// The option parser's mistake in this program's words, told by the mistake's type and the words given,
// never by the parser's own text.
std::string in_own_words(const CLI::ParseError& e, const CLI::App& app,
                         const std::vector<std::string>& words) {
    // CLI11 reports too few and too many values with the same type of error, so the two cases are
    // told apart by the words. The first looks at the last word, and words[0] is skipped because
    // it is the program's name. An option that is last and lacks its value, as in "talk.wav
    // --seed", gives "--seed needs a value".
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
        // Only an option that ends the command line runs out of values.
        if (const CLI::Option* last = words.size() > 1 ? app.get_option_no_throw(words.back()) : nullptr) {
            return last->get_name() + " needs a value";
        }
        // Or one that takes a single value was given more.
        for (const CLI::Option* option : app.get_options()) {
            // The number of values collected tells how often the option was given: --seed 1 --seed
            // 2 counts 2 and reads "twice", a third makes it "3 times". INPUT accepts many values,
            // so it never matches.
            if (option->get_items_expected_max() == 1 && option->count() > 1) {
                const std::size_t given = option->count();
                return option->get_name() + " is given " +
                       (given == 2 ? "twice" : std::to_string(given) + " times") + ": give it once";
            }
        }
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
        const std::vector<std::string> extras = app.remaining();
        std::string listed;
        for (auto word = extras.rbegin(); word != extras.rend(); ++word) { // the latest first, as always
            listed += (listed.empty() ? "" : " ") + *word;
        }
        return "unknown option: " + listed;
    }
    if (dynamic_cast<const CLI::RequiredError*>(&e) != nullptr) {
        return "INPUT is required: name the recording to read"; // the only option that must be given
    }
    // What is left includes a value refused by an option's check, and there the text carries the
    // line that the check returned.
    return e.what();
}

// The words of the command line, with --fade's value made explicit: the next word is its value when it
// starts like a number (7, 50, -1), and never otherwise, whatever files there are; alone, it is 5.
std::vector<std::string> with_fade_values(int argc, const char* const* argv) {
    // --fade may stand alone, so the parser by itself would take whatever follows as its value,
    // even the INPUT. Joining the value with "=" removes the doubt: "--fade 7 talk.wav" becomes
    // "--fade=7 talk.wav", and "--fade talk.wav" becomes "--fade=5 talk.wav".
    std::vector<std::string> words(argv, argv + argc);
    for (std::size_t k = 1; k < words.size(); ++k) {
        // After "--" the words are inputs, even one spelled like an option, so they stay as typed.
        if (words[k] == "--") {
            break;
        }
        if (words[k] != "--fade") {
            continue;
        }
        const std::string next = k + 1 < words.size() ? words[k + 1] : "";
        // The index of the character that must be a digit, one further on after a minus. Thus "-1"
        // is taken as a value, and milliseconds_check can refuse it with its own message, while
        // "-o" is left alone as the next option. With no next word `next` is empty and the size
        // test fails.
        const std::size_t digit = next.starts_with('-') ? 1 : 0;
        if (next.size() > digit && std::isdigit(static_cast<unsigned char>(next[digit])) != 0) {
            words[k] = "--fade=" + next;
            // The value now lives inside words[k], so its own word has to go, or it would be read
            // as an INPUT.
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(k) + 1);
        } else {
            words[k] = "--fade=" + std::to_string(default_fade_ms);
        }
    }
    return words;
}

// The words with every "--name=" of an option that takes a value split into the name and an empty
// value, which the option's check then refuses; the parser would take the next word for the value.
std::vector<std::string> with_empty_values(std::vector<std::string> words, const CLI::App& app) {
    for (std::size_t k = 1; k < words.size() && words[k] != "--"; ++k) {
        const std::string& word = words[k];
        // The first "=" must also be the last character. In "--say=a=" the value is "a=", which is
        // not empty, so that word is left as it is.
        if (!word.starts_with("--") || !word.ends_with('=') || word.find('=') + 1 != word.size()) {
            continue;
        }
        // A copy, because `word` refers to words[k], which is overwritten below, and the insertion
        // may move the whole vector.
        const std::string name = word.substr(0, word.size() - 1);
        // A minimum above zero marks an option that needs a value. Flags and --fade, which can
        // stand without one, are not split, and neither is an unknown name, which is left for the
        // parser to report.
        if (const CLI::Option* option = app.get_option_no_throw(name);
            option != nullptr && option->get_expected_min() > 0) {
            words[k] = name;
            // "--output= talk.wav" becomes the three words "--output", "" and "talk.wav", so
            // name_check sees the empty name and talk.wav remains the INPUT. The extra step of k
            // passes over the inserted word.
            words.insert(words.begin() + static_cast<std::ptrdiff_t>(k) + 1, "");
            ++k;
        }
    }
    return words;
}

// A mistake in the options: its one line, the pointer to --help, and exit status 2.
int usage_error(std::ostream& err, const std::string& text) {
    err << "yammo: " << text << "\nRun with --help for more information.\n";
    return 2;
}

// The options are added in the order --help lists them, in four groups.

// The output: its length, name, seed, threshold, format, fade, loudness, rate and channels.
void add_output_options(CLI::App& app, batch_options& o) {
    // The length goes through transform where other options use check: CLI11 runs a check on a
    // copy of the value, so only a transform can replace "1:30" by plain seconds before the
    // conversion to a number. The typed text is kept in seconds_text for later messages.
    app.add_option(
           "-s,--seconds", o.seconds,
           "length of the output in seconds: at least this long, as the last sentence is always finished "
           "(see --exact)")
        ->capture_default_str()
        ->type_name("N|M:SS")
        ->transform(seconds_check(o.seconds_text));
    app.add_flag("-p,--pauses", o.pauses, "put recorded pauses between words and after every sentence");
    app.add_option("-o,--output", o.output,
                   "where to write (default: INPUT's name with _out.wav in place of its extension); the "
                   "extension names the format: .wav, .flac, .ogg, .opus, .mp3, .aiff; - for standard output")
        ->type_name("FILE")
        ->check(name_check("a file name"));
    app.add_option("--seed", o.seed,
                   "seed the generator: the same input, options and seed give the same output and transcript")
        ->type_name("N")
        ->check(seed_check());
    app.add_flag("-q,--quiet", o.quiet, "print nothing but errors");
    app.add_option_function<std::string>(
           "-t,--threshold",
           [&o](const std::string& value) {
               threshold_setting setting;
               // The returned reason can be dropped, because CLI11 runs the check below before it
               // calls this function, so a wrong value does not get this far.
               read_threshold(value, setting);
               o.threshold = setting;
           },
           "how loud a word must be: auto (the default) from the recording's noise and speech, or a fixed "
           "N (" +
               std::to_string(default_amplitude_bound) + " gives the recipe's analysis)")
        ->type_name("N|auto")
        ->check(CLI::Validator(
            [](std::string& value) {
                // The check wants only the reason; the setting itself is stored by the function
                // above.
                threshold_setting ignored;
                return read_threshold(value, ignored);
            },
            ""));
    app.add_option("--format", o.format,
                   "the format of the output (when -o is -, or names no extension) and of the cuts: wav "
                   "(the default), flac, ogg, opus, mp3 or aiff")
        ->type_name("wav|flac|ogg|opus|mp3|aiff")
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                // The name is only tested here and stays text in the options. It is turned into a
                // format again wherever one is needed.
                return format_named(value) ? "" : "the formats are " + format_names_text() + ", not " + value;
            },
            ""));
    app.add_flag("--exact", o.exact,
                 "make the output exactly --seconds long: the last sentence cut after its last whole word or "
                 "pause that fits, then silence");
    // By the time the parser runs, with_fade_values has turned a bare --fade into --fade=N, so the
    // optional value cannot swallow the word after it. A change to this option's name or default
    // must be made there too.
    app.add_option("--fade", o.fade_ms,
                   "fade every spliced word and pause in and out over MS milliseconds (0 to " +
                       std::to_string(longest_fade_ms) + "; alone: " + std::to_string(default_fade_ms) + ")")
        ->type_name("[MS]")
        ->expected(0, 1)
        ->default_str(std::to_string(default_fade_ms))
        ->check(milliseconds_check("a fade", longest_fade_ms));
    // Clearing the description keeps CLI11 from adding its own text for the range to the help
    // line; the ranges and the member list below do the same.
    app.add_option(
           "--loudness", o.loudness,
           "bring the whole output to LUFS integrated loudness (EBU R128; -23 broadcast, -16 podcasts), "
           "its true peak kept under --true-peak")
        ->type_name("LUFS")
        ->check(CLI::Range(-70.0, -5.0).description(""));
    app.add_option("--true-peak", o.true_peak,
                   "keep the output's true peak under DB dBTP (default -1), with a look-ahead limiter")
        ->type_name("DB")
        ->check(CLI::Range(-20.0, 0.0).description(""));
    app.add_option("--rate", o.rate, "the output's and the cuts' rate in Hz (default 44100; Opus 48000)")
        ->type_name("HZ")
        ->check(CLI::Range(lowest_output_rate, highest_output_rate).description(""));
    app.add_option("--channels", o.channels,
                   "1 for mono output and cuts (the mean of the two channels), or 2")
        ->type_name("1|2")
        ->check(CLI::IsMember({1, 2}).description(""));
}

// How the words are spliced and cut, and how they are sorted into classes; returns --order, whose default
// depends on the grammar.
CLI::Option* add_splice_and_class_options(CLI::App& app, batch_options& o) {
    app.add_flag(
        "--level", o.level,
        "even the words: bring each word piece to the median word loudness, by up to 12 dB, and each "
        "pause with the words around it");
    app.add_flag(
        "--room-tone", o.room_tone,
        "fill every gap of digital silence (an edited pause, a fade's edge, the tail of --exact) with the "
        "recording's own quietest half second, looped, instead of zeros");
    app.add_option("--split", o.split,
                   "write every word and pause as a file of its own in DIR (made if missing), named like "
                   "0001-C-12.345.wav, with an index.csv; the format follows --format")
        ->type_name("DIR")
        ->check(name_check("a folder name"));
    // The default is told only in the help text because it depends on another option: a margin
    // with -t auto, 0 with a fixed threshold. No single number could be shown as the default.
    app.add_option(
           "--pad", o.pad_ms,
           "widen each word by up to MS milliseconds on each side where it is spliced or split, never "
           "past halfway to the next word (0 to " +
               std::to_string(longest_pad_ms) + "; by default " + std::to_string(auto_margin_ms) +
               " with -t auto, else 0); the sentences stay the same")
        ->type_name("MS")
        ->check(milliseconds_check("a pad", longest_pad_ms));
    // Taken, for the scripts that pass it, and ignored with a warning; out of --help.
    app.add_flag("--edges", o.edges, edges_ignored_text)->group("");
    app.add_option("--pitch", o.pitch,
                   "measure each word's pitch as its zero-crossing frequency (zc, the default) or as its "
                   "voice's fundamental frequency (f0, by YIN)")
        ->type_name("zc|f0")
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                // The chosen word is stored as typed, so the comparison is exact and "F0" is
                // refused.
                return value == "zc" || value == "f0" ? "" : "the pitch measures are zc and f0, not " + value;
            },
            ""));
    app.add_option("--classes", o.classes,
                   "sort the words into N pitch classes, A on (" + std::to_string(fewest_classes) + " to " +
                       std::to_string(max_class_count) + "; default " + std::to_string(class_count) + ")")
        ->type_name("N")
        ->check(whole_number_check("--classes", fewest_classes, max_class_count));
    app.add_option("--bands", o.bands,
                   "cut the pitch range into classes of equal width (equal, the default), of as many words "
                   "each (quantile) or of equal musical interval (log)")
        ->type_name("equal|quantile|log")
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                return band_rule_named(value) ? ""
                                              : "the band rules are equal, quantile and log, not " + value;
            },
            ""));
    // The check allows the longest order of the class grammar, since --grammar may still follow on
    // the command line. The lower limit for words is tested after parsing: --order 4 passes here
    // and is refused by order_not_taken when the grammar is words.
    CLI::Option* order =
        app.add_option("--order", o.order,
                       "let the grammar remember the last N classes when it chooses the next "
                       "(1 to 4; default 1); with --grammar words, the last N words (1 to 3; "
                       "default 2)")
            ->type_name("N")
            ->check(whole_number_check("--order", 1, highest_order));
    // The app owns the option, so the pointer is good only while the app exists. The caller needs
    // it to ask whether --order was typed, which the stored number cannot tell.
    return order;
}

// How the grammar walks and where the words come from.
void add_grammar_and_word_options(CLI::App& app, batch_options& o) {
    app.add_flag("--weighted", o.weighted,
                 "draw each next class as often as it followed in the recording, not evenly");
    app.add_option(
           "--follow", o.follow,
           "speak the class sequence of FILE's words, sentence by sentence, with this recording's words "
           "(FILE analysed with the same options)")
        ->type_name("FILE")
        ->check(name_check("a file name"));
    app.add_flag("--recognise", o.recognise,
                 "take the words, with their text, from a speech recogniser (PocketSphinx, US English) "
                 "instead of the silence test");
    app.add_option("--model", o.model,
                   "the recogniser's acoustic model folder, .lm.bin and .dict, all in DIR (default: "
                   "pocketsphinx-en-us's)")
        ->type_name("DIR")
        ->check(name_check("a folder name"));
    // The range is tested in code, with one message for text that is no number and for a number
    // out of bounds.
    app.add_option("--min-confidence", o.min_confidence,
                   "with --recognise, keep only the words heard at least this surely (P from 0 to 1, the "
                   "decoder's posterior; default: every word)")
        ->type_name("P")
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                char* end = nullptr;
                const double p = std::strtod(value.c_str(), &end);
                // `end` must have reached the end of the text, so "0.5x" is refused. The empty
                // text needs a test of its own, as std::strtod reads it as 0 and leaves `end` at
                // the terminating zero, which would pass. A NaN fails both comparisons and is
                // refused too.
                return !value.empty() && *end == '\0' && p >= 0 && p <= 1
                           ? ""
                           : "a confidence is a number from 0 to 1, not " + value;
            },
            ""));
    // Whether --recognise is there cannot be asked at this point, as it may come later in the
    // line; parse_options asks once everything is read.
    app.add_option("--grammar", o.grammar,
                   "walk the pitch classes (classes, the default) or, with --recognise, the recognised words "
                   "themselves (words): sentences of the recording's own word order")
        ->type_name("classes|words")
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                return value == "classes" || value == "words"
                           ? ""
                           : "the grammars are classes and words, not " + value;
            },
            ""));
    app.add_option(
           "--say", o.say,
           "with --recognise, say TEXT in the recording's own words, each spoken by the recorded take "
           "that joins best (numbers spelled out; a comma or full stop pauses)")
        ->type_name("TEXT")
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                // Refusing a blank text here is what lets say_clash take an empty `say` to mean
                // that the option was not given.
                return value.find_first_not_of(" \t\n\r") == std::string::npos
                           ? "a text is needed, not only blanks"
                           : "";
            },
            ""));
    app.add_option("--script", o.script, "as --say, the sentences of FILE, one a line")
        ->type_name("FILE")
        ->check(name_check("a file name"));
    app.add_flag(
        "--strict", o.strict,
        "with --say or --script, refuse a text with a word the recording never says, naming them all");
    app.add_option("--max-sentence", o.max_sentence,
                   "end a sentence at its first possible end after N words (1 to " +
                       std::to_string(most_words_per_sentence) + "; default: no cap, with --grammar words " +
                       std::to_string(default_words_per_walked_sentence) + ")")
        ->type_name("N")
        ->check(whole_number_check("--max-sentence", 1, most_words_per_sentence));
    app.add_option("--jobs", o.jobs,
                   "share the work among N threads, and analyse N recordings of a corpus at once (1 to 64; "
                   "default: one per core); any N gives the same output")
        ->type_name("N")
        ->check(whole_number_check("--jobs", 1, 64));
    // The analysis keeps this length in seconds, so it is multiplied by 1000 and rounded for the
    // help text. The last argument of the check is false: unlike --max-word, this option has no 0
    // that switches it off.
    app.add_option("--min-word", o.min_word_ms,
                   "drop words shorter than MS milliseconds (" + std::to_string(shortest_min_word_ms) +
                       " to " + std::to_string(longest_min_word_ms) +
                       "; default: " + std::to_string(auto_min_word_ms) + ", with a fixed threshold " +
                       std::to_string(std::lround(min_word_seconds * 1000)) + ")")
        ->type_name("MS")
        ->check(word_length_check("a shortest word", shortest_min_word_ms, longest_min_word_ms, false));
    // The check covers this value alone. That it is no shorter than the shortest word depends on
    // --min-word and the threshold, so word_lengths_clash tests it after parsing.
    app.add_option("--max-word", o.max_word_ms,
                   "split words longer than MS milliseconds at their quietest moment, between syllables (" +
                       std::to_string(shortest_max_word_ms) + " to " + std::to_string(longest_max_word_ms) +
                       ", and no shorter than the shortest word; 0, the default, never)")
        ->type_name("MS")
        ->check(word_length_check("a longest word", shortest_max_word_ms, longest_max_word_ms, true));
}

// The records, the endless stream, the index and the recordings, with the examples after them.
void add_record_and_input_options(CLI::App& app, batch_options& o) {
    app.add_option("--json", o.json, "write the whole analysis and the output's pieces as JSON to FILE")
        ->type_name("FILE")
        ->check(name_check("a file name"));
    app.add_option("--labels", o.labels, "write the words and pauses as an Audacity label track to FILE")
        ->type_name("FILE")
        ->check(name_check("a file name"));
    app.add_option("--output-labels", o.output_labels, "write the output's pieces as an Audacity label track")
        ->type_name("FILE")
        ->check(name_check("a file name"));
    app.add_option("--report", o.report, "write a self-contained HTML page of the analysis and the output")
        ->type_name("FILE.html")
        ->check(name_check("a file name"));
    app.add_flag("--endless", o.endless,
                 "write sentence after sentence until stopped (Ctrl-C, SIGTERM, the reader of -o - gone), or "
                 "until --seconds when it is given; a file is a valid WAV at every sentence's end");
    app.add_flag("--realtime", o.realtime,
                 "with --endless, write at the pace the audio plays, never more than 2 s ahead of the clock");
    // The two literals are joined at compile time, so YAMMO_VERSION has to be defined as a quoted
    // string.
    app.set_version_flag("--version", "yammo " YAMMO_VERSION);
    app.add_option("--index", o.index,
                   "keep each recording's analysis in DIR (made if missing), and take it from there when "
                   "the recording and the options that shape it are unchanged")
        ->type_name("DIR")
        ->check(name_check("a folder name"));
    app.add_flag("--index-only", o.index_only,
                 "only analyse the recordings into --index's folder, with no output: one job of an "
                 "analysis spread over many");
    app.add_flag("--keep-going", o.keep_going,
                 "in a corpus, skip a recording that cannot be read or analysed, with a warning, and go on "
                 "with the others; the run then ends with status 3");
    // The one positional argument, collecting every word that is neither an option nor an option's
    // value. Because it is required, parse_options may take the first input without testing for an
    // empty list.
    app.add_option("INPUT", o.inputs,
                   std::string("the recordings (") + readable_formats +
                       " files) or folders of them; several make one corpus; - for standard input")
        ->check(name_check("the name of a recording or a folder"))
        ->required();
    app.footer(
        "Without arguments, yammo asks for a name, a length and the pauses on the console.\n"
        "With them, it finds the words with -t auto unless -t N is given; -t 1500 cuts as the dialogue "
        "does.\n\n"
        "Examples:\n"
        "  yammo -s 60 -p --seed 7 talk.wav   # a minute of new talk with pauses, in talk_out.wav\n"
        "  yammo --recognise --grammar words talk.wav   # sentences of the recorded words themselves\n"
        "  yammo --report talk.html --labels talk.txt talk.wav   # see the cuts, load them in Audacity\n"
        "  yammo --split cuts/ -s 0 talk.mp3   # every word as a file, for a sampler\n"
        "  yammo serve talk.wav   # tune the cuts in the browser, listening, on 127.0.0.1\n"
        "  yammo --pitch f0 --bands quantile --order 2 talk.wav  # classes by the voice, a grammar with "
        "memory");
}

} // namespace

// Needs o.input, which parse_options sets after parsing, so it cannot be asked earlier. Without -o
// the extension follows --format: talk.mp3 with flac gives talk_out.flac, and with no format named
// it is WAV.
std::string output_name(const batch_options& o) {
    return o.output.empty()
               ? default_output_name(o.input, format_named(o.format).value_or(output_format::wav))
               : o.output;
}

std::variant<batch_options, int> parse_options(int argc, const char* const* argv, std::ostream& out,
                                               std::ostream& err) {
    // Declared before the app, whose options and checks hold references into it: it must exist
    // when they are added and still exist while they run.
    batch_options o;
    CLI::App app{"Cuts a speech recording into words, learns which pitch follows which, and splices the\n"
                 "recorded words into new sentences in a new audio file.",
                 "yammo"};
    add_output_options(app, o);
    CLI::Option* order = add_splice_and_class_options(app, o);
    add_grammar_and_word_options(app, o);
    add_record_and_input_options(app, o);
    // The options have to be added before this line, because with_empty_values asks the app which
    // of them need a value.
    const std::vector<std::string> words = with_empty_values(with_fade_values(argc, argv), app);
    std::vector<const char*> word_pointers;
    for (const std::string& w : words) {
        // These pointers lead into the strings of `words`, so that vector must not change before
        // the parse is over.
        word_pointers.push_back(w.c_str());
    }
    // CLI11 signals --help and --version by exceptions that derive from ParseError. Their handlers
    // have to come before the general one, or a request for help would be reported as a mistake
    // with status 2.
    try {
        app.parse(static_cast<int>(word_pointers.size()), word_pointers.data());
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::CallForVersion&) {
        out << app.version() << '\n';
        return 0;
    } catch (const CLI::ParseError& e) {
        return usage_error(err, in_own_words(e, app, words));
    }
    // The stored length has a default, so its value cannot show whether it was typed. An endless
    // output needs to know, as it stops at --seconds only when that was given.
    o.seconds_given = app.count("--seconds") > 0;
    o.input = o.inputs.front();
    // The size test leaves the root folder "/" as it is. Only this copy is trimmed, "show//" to
    // "show"; o.inputs keeps the names as typed.
    while (o.input.size() > 1 && o.input.ends_with('/')) {
        o.input.pop_back(); // a folder's output goes beside it (show/ gives show_out.wav), never into it
    }
    // The checks run in a fixed order, and the first reason found is the one shown. This one is
    // early because it settles whether there is one recording or a corpus, and it comes after the
    // trimming only because the next check already needs the default output name.
    if (const std::string reason = not_a_corpus(o); !reason.empty()) {
        return usage_error(err, reason);
    }
    if (const std::string reason = not_endless(o); !reason.empty()) {
        return usage_error(err, reason);
    }
    if (o.grammar == "words") {
        if (!o.recognise) {
            return usage_error(err, "--grammar words walks the recognised words: it needs --recognise");
        }
        // An untyped --order still holds the default for classes, so it is replaced by the one for
        // words. Only a typed number needs testing against the shorter limit.
        if (order->count() == 0) {
            o.order = default_word_order;
        } else if (const std::string reason = order_not_taken(o); !reason.empty()) {
            return usage_error(err, reason);
        }
    }
    std::string why;
    const std::string output = output_name(o);
    // Settles the format from the name and --format together, and fills `why` when they do not
    // lead to one. The rate and length checks below build on a format that exists, so they have to
    // stay after this.
    const std::optional<output_format> chosen = format_for(output, format_named(o.format), &why);
    if (!chosen) {
        return usage_error(err, quoted_name(output) + ": " + why);
    }
    if (const std::string reason = say_clash(o); !reason.empty()) {
        return usage_error(err, reason);
    }
    if (o.max_sentence && !o.follow.empty()) {
        return usage_error(err, "--max-sentence caps the sentences walked through the grammar; --follow's "
                                "are the followed recording's own: give one of them");
    }
    if (const std::string reason = rate_not_encoded(o); !reason.empty()) {
        return usage_error(err, reason);
    }
    if (const std::string reason = word_lengths_clash(o); !reason.empty()) {
        return usage_error(err, reason);
    }
    // An endless output is not held to the length a WAV file can take, so the question is skipped
    // for it, even when --seconds is given.
    if (const std::string reason = o.endless ? "" : too_long_for_the_format(o); !reason.empty()) {
        return usage_error(err, reason);
    }
    return o;
}

} // namespace yammo
