#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include <unistd.h>

#include "analysis/measures.h"
#include "audio/sample_rate.h"
#include "cli/batch.h"
#include "cli/file_names.h"
#include "cli/front_end.h"
#include "cli/serve.h"
#include "cli/terminal_observer.h"
#include "cli/typed_numbers.h"
#include "error.h"
#include "platform/console.h"
#include "platform/progress.h"
#include "platform/safe_file.h"
#include "request/run_request.h"
#include "run_engine.h"
#include "synthesis/draws.h"

using namespace yammo;

// The run settings: filled by the dialogue, only read afterwards.
std::string filename;
std::string filename_in_wav;
std::string filename_out_wav;
int length_in_seconds = 0;
char use_pauses = 'x';

namespace {

// A word typed at a terminal is echoed by the terminal; a scripted one is echoed here, so the
// transcript reads the same either way.
std::string read_word(const char* what) {
    std::string word;
    if (!(std::cin >> word)) {
        throw yammo_error("", std::string("standard input ended before the ") + what + " was given");
    }
    if (!isatty(STDIN_FILENO)) {
        std::cout << word << '\n';
    }
    return word;
}

// A length the run can make: a whole number of seconds, at least 1 and at most what a WAV file holds
// (an optional "+" is allowed); anything else is no length.
std::optional<int> length_answer(const std::string& word) {
    const std::string digits = word.starts_with('+') ? word.substr(1) : word;
    if (!all_digits(digits)) {
        return std::nullopt;
    }
    const int value = std::stoi(digits);
    if (value < 1 || value > max_length_in_seconds) {
        return std::nullopt;
    }
    return value;
}

// Why `name`.wav cannot be the input, or nothing when it can be read.
std::optional<std::string> unreadable(const std::string& name) {
    const std::string path = name + ".wav";
    if (::access(path.c_str(), R_OK) != 0) {
        return quoted_name(path) + ": " + std::strerror(errno);
    }
    if (std::filesystem::is_directory(path)) {
        return quoted_name(path) + ": is a folder, not a WAV file";
    }
    return std::nullopt;
}

void print_banner() {
    std::cout << "'yammo' takes a .wav file, and analyzes the relative frequencies of the \n"
                 "words to determine a 'grammar'. It then generates a new .wav, which\n"
                 "consists of new 'sentences' based on the calculated grammar.\n"
                 "works great for AM talk radio!\n"
                 "\n";
}

} // namespace

void init_stuff() {
    // A name whose file cannot be read, and an answer that is no length, are said so and asked again.
    for (;;) {
        std::cout << "File name for wav file (omit ending '.wav'):" << std::flush;
        filename = read_word("file name");
        if (filename.size() > 4 && filename.ends_with(".wav")) {
            filename.resize(filename.size() - 4); // typed with its ending after all
        }
        const auto problem = unreadable(filename);
        if (!problem) {
            break;
        }
        std::cout << "Cannot read " << *problem << "; try another name.\n";
    }
    for (;;) {
        std::cout << "Length of output file in seconds:" << std::flush;
        const std::string answer = read_word("length");
        if (const auto length = length_answer(answer)) {
            length_in_seconds = *length;
            break;
        }
        std::cout << "Not a length: " << answer << " (give a whole number of seconds from 1 to "
                  << max_length_in_seconds << ").\n";
    }
    while (use_pauses != 'n' && use_pauses != 'N' && use_pauses != 'y' && use_pauses != 'Y') {
        const auto key = read_key(std::cin, std::cout, "Use pauses between words and sentences (Y/N)?");
        if (!key) {
            throw yammo_error("", "standard input ended before the pauses question was answered");
        }
        use_pauses = *key;
        std::cout << use_pauses << '\n';
    }
    if (use_pauses == 'Y') {
        use_pauses = 'y';
    }
    filename_in_wav = filename + ".wav";
    filename_out_wav = default_output_name(filename_in_wav);
    std::cout << "File in:" << filename_in_wav << '\n';
    std::cout << "File out:" << filename_out_wav << '\n' << '\n';
}

int main(int argc, char** argv) {
    // Past a file-size limit a write then fails with "File too large", which the save reports and
    // cleans up after, instead of the process dying with a temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    watch_standard_output();
    if (argc > 1 && std::string_view(argv[1]) == "serve") {
        return run_serve(argc - 1, argv + 1);
    }
    if (argc > 1) {
        return run_batch(argc, argv);
    }
    const int status = reporting_failure([] {
        print_banner();
        init_stuff();
        // Before the input is read, not after a long analysis; never the input, even through a link.
        if (same_file(filename_in_wav, filename_out_wav)) {
            throw yammo_error(filename_out_wav, "is the input file; the output must go elsewhere");
        }
        examine_output(filename_out_wav);
        run_request request;
        request.input_name = filename_in_wav;
        request.output_name = filename_out_wav;
        request.target_pairs = std::int64_t{length_in_seconds} * SAMPLE_RATE;
        request.use_pauses = use_pauses == 'y';
        request.draw = seeded_draws(fresh_seed());
        request.live_progress = watched_at_a_terminal();
        terminal_observer seen(std::cout);
        run_engine(request, seen).run_one();
    });
    if (status != 0) {
        wait_for_key(std::cout); // a window that closes when the program ends still shows the error
        return status;
    }
    if (!standard_output_written()) {
        return 1;
    }
    wait_for_key(std::cout);
    return 0;
}
