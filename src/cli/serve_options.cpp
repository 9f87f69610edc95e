/*
 * Splits a serve command line into the port and the batch options as typed, then rebuilds the
 * options whenever the page changes some. The typed words are what is kept: every request or page
 * edits a copy of them, parses that copy again and fills in the names of the saved files, so a
 * change meets the same checks as the first command line. A usage error comes back as text in the
 * variant. The makers hold their own copy of the arguments, so changes do not pile up: each call
 * starts from the words the maker was given.
 */
#include "cli/serve_options.h"

#include <filesystem>
#include <sstream>

#include "analysis/adaptive_segmentation.h"
#include "cli/run_request_of.h"
#include "report/workbench_page.h"

namespace yammo {

namespace {

// The first line of a usage error, without the "yammo: " before it.
std::string first_line(const std::string& text) {
    // Text without a line break is kept whole, since find then gives npos. The prefix, 7
    // characters long, goes because run_serve prints its own.
    std::string line = text.substr(0, text.find('\n'));
    return line.starts_with("yammo: ") ? line.substr(7) : line;
}

workbench_controls controls_of(const batch_options& o) {
    workbench_controls c;
    c.input = o.input;
    const threshold_setting t = o.threshold.value_or(batch_threshold);
    c.automatic = t.automatic;
    c.threshold = t.bound;
    // A typed --pad wins, even 0. Without one the margin follows the threshold: auto_margin_ms
    // when that is automatic and the recogniser is off, otherwise 0.
    c.pad_ms = o.pad_ms.value_or(t.automatic && !o.recognise ? auto_margin_ms : 0);
    c.min_word_ms = o.min_word_ms;
    c.max_word_ms = o.max_word_ms;
    c.classes = o.classes;
    c.word_grammar = o.grammar == "words";
    c.recognised = o.recognise;
    c.seed = o.seed.value_or(0);
    c.saved_names = {output_name(o), o.json, o.labels};
    return c;
}

// The options of `args` with `changes` made, the saved files named.
std::variant<batch_options, std::string> options_with(const std::vector<std::string>& args,
                                                      const setting_changes& changes) {
    // The names are filled in after the changes are parsed, so that they follow the output as
    // changed; an error passes through untouched.
    auto changed = workbench_options(args_with(args, changes));
    if (batch_options* b = std::get_if<batch_options>(&changed)) {
        name_saved_files(*b);
    }
    return changed;
}

} // namespace

std::variant<serve_command, std::string> serve_command_of(int argc, const char* const* argv) {
    serve_command c;
    // argv[0] is the command's own name, so reading starts at 1. When --port is repeated, the last
    // one stands.
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        std::string value;
        if (arg == "--port") {
            if (k + 1 >= argc) {
                return std::string("--port needs a number");
            }
            value = argv[++k];
        } else if (arg.starts_with("--port=")) {
            value = arg.substr(7);
        } else {
            c.args.push_back(arg);
            continue;
        }
        // At most five digits, so that std::stoi cannot overflow: 99999 still converts and is then
        // refused by the range. A typed 0 is refused too, though the field's own 0 asks for a free
        // port.
        const bool digits =
            !value.empty() && value.size() <= 5 && value.find_first_not_of("0123456789") == std::string::npos;
        if (!digits || std::stoi(value) < 1 || std::stoi(value) > 65535) {
            return "--port is a whole number from 1 to 65535, not " + value;
        }
        c.port = std::stoi(value);
    }
    return c;
}

// With --pad 30 -t1500 a.wav and the changes pad=40 and an empty threshold, --pad is dropped with
// the 30 after it, -t1500 is dropped, a.wav is kept, and the result is --pad=40 a.wav.
std::vector<std::string> args_with(const std::vector<std::string>& args, const setting_changes& changes) {
    std::vector<std::string> out;
    const auto changed = [&](const std::string& name) {
        for (const auto& c : changes) {
            if (c.first == name) {
                return true;
            }
        }
        return false;
    };
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (a == "--") { // what follows is recordings
            out.insert(out.end(), args.begin() + static_cast<std::ptrdiff_t>(k), args.end());
            break;
        }
        std::string name;
        bool value_follows = false;
        if (a.starts_with("--")) {
            const std::size_t equals = a.find('=');
            name = a.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            // Without an equals sign the value is taken to be the next argument, which is skipped
            // along with the name. A name in `changes` must therefore be an option that takes a
            // value.
            value_follows = equals == std::string::npos;
        } else if (a.starts_with("-t")) {
            name = "threshold";
            value_follows = a.size() == 2;
        }
        if (!name.empty() && changed(name)) {
            k += value_follows ? 1 : 0;
            continue;
        }
        out.push_back(a);
    }
    std::vector<std::string> given;
    for (const auto& [name, value] : changes) {
        if (!value.empty()) {
            given.push_back("--" + name + "=" + value);
        }
    }
    // In front, because anything added after a "--" would be read as a recording.
    out.insert(out.begin(), given.begin(), given.end());
    return out;
}

std::variant<batch_options, std::string> workbench_options(const std::vector<std::string>& args) {
    // The parser expects a program name first. The pointers lead into the strings of `args`, which
    // must stay unchanged until the parse is over.
    std::vector<const char*> argv{"yammo serve"};
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    // The parser's messages are caught here instead of reaching the terminal, so that a refused
    // change can be answered with one line.
    std::ostringstream out;
    std::ostringstream err;
    auto parsed = parse_options(static_cast<int>(argv.size()), argv.data(), out, err);
    // A status instead of options means that the parse ended early: 0 after help or version,
    // anything else after a usage error.
    if (const int* status = std::get_if<int>(&parsed)) {
        return *status == 0 ? std::string("serve takes no --help or --version") : first_line(err.str());
    }
    batch_options o = std::get<batch_options>(std::move(parsed));
    if (o.inputs.size() != 1 || std::filesystem::is_directory(o.input)) {
        return std::string("serve takes one recording, not a corpus");
    }
    if (o.input == "-") {
        return std::string("serve plays the recording from its file, so it needs one: not standard input");
    }
    const std::pair<bool, const char*> unserved[] = {{o.endless, "--endless"},
                                                     {!o.split.empty(), "--split"},
                                                     {!o.report.empty(), "--report"},
                                                     {!o.index.empty(), "--index"},
                                                     {!o.output_labels.empty(), "--output-labels"}};
    for (const auto& [given, name] : unserved) {
        if (given) {
            return std::string("serve does not take ") + name +
                   ": the page shows the run, and save writes it";
        }
    }
    if (o.output == "-" || o.json == "-" || o.labels == "-") {
        return std::string("serve saves to files, not to standard output");
    }
    return o;
}

void name_saved_files(batch_options& o) {
    const std::string output = output_name(o);
    // Only the last extension goes: out/mix.wav gives out/mix.json and out/mix_labels.txt, and
    // a.b.wav gives a.b.json. Names already set are kept.
    const std::filesystem::path stem = std::filesystem::path(output).replace_extension();
    if (o.json.empty()) {
        o.json = stem.string() + ".json";
    }
    if (o.labels.empty()) {
        o.labels = stem.string() + "_labels.txt";
    }
}

request_maker request_maker_of(const std::vector<std::string>& args) {
    // `args` is captured by value, so the maker may outlive the caller's list.
    return [args](const setting_changes& changes) -> std::variant<run_request, std::string> {
        auto changed = options_with(args, changes);
        if (const std::string* why = std::get_if<std::string>(&changed)) {
            return *why;
        }
        const batch_options& b = std::get<batch_options>(changed);
        return request_of(b, output_name(b), b.seed.value_or(0), false);
    };
}

page_maker page_maker_of(const std::vector<std::string>& args) {
    return [args](const std::string& token, const setting_changes& changes) {
        auto changed = options_with(args, changes);
        const batch_options* b = std::get_if<batch_options>(&changed);
        // Changes that do not parse give an empty page, as this return type has no room for the
        // reason.
        return b != nullptr ? workbench_page(controls_of(*b), token) : std::string();
    };
}

} // namespace yammo
