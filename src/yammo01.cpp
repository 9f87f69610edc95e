#include <algorithm>
#include <csignal>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>
#include <string>

#include <unistd.h>

#include "analysis/measures.h"
#include "cli/batch.h"
#include "cli/front_end.h"
#include "error.h"
#include "platform/console.h"
#include "platform/progress.h"
#include "platform/safe_file.h"
#include "run.h"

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

// atoi's reading (optional sign, leading digits, else 0), but a number beyond int is clamped, not undefined.
int leading_number(const std::string& word) {
    std::size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
        negative = word[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
        value = value * 10 + (word[i] - '0');
        if (value > std::int64_t{INT_MAX} + 1) {
            value = std::int64_t{INT_MAX} + 1;
        }
    }
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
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
    std::cout << "File name for wav file (omit ending '.wav'):" << std::flush;
    filename = read_word("file name");
    std::cout << "Length of output file in seconds:" << std::flush;
    length_in_seconds = leading_number(read_word("length"));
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
    filename_out_wav = filename + "_out.wav";
    std::cout << "File in:" << filename_in_wav << '\n';
    std::cout << "File out:" << filename_out_wav << '\n' << '\n';
}

int main(int argc, char** argv) {
    // Past a file-size limit a write then fails with "File too large", which the save reports and
    // cleans up after, instead of the process dying with a temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    watch_standard_output();
    if (argc > 1) {
        return run_batch(argc, argv);
    }
    try {
        print_banner();
        init_stuff();
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        if (length_in_seconds > max_length_in_seconds) {
            throw yammo_error(filename_out_wav,
                              "an output of " + std::to_string(length_in_seconds) +
                                  " seconds does not fit a WAV file; the largest that fits is " +
                                  std::to_string(max_length_in_seconds) + " seconds");
        }

        examine_output(filename_out_wav); // before the input is read, not after a long analysis
        run_request request;
        request.input_name = filename_in_wav;
        request.output_name = filename_out_wav;
        request.target_pairs = std::int64_t{length_in_seconds} * SAMPLE_RATE;
        request.use_pauses = use_pauses == 'y';
        request.draw = [] { return std::rand(); };
        request.live_progress = watched_at_a_terminal();
        run_job(request, std::cout);
    } catch (const std::exception& e) {
        report_failure(e);
        return 1;
    }
    if (!standard_output_written()) {
        return 1;
    }
    wait_for_key(std::cout);
    return 0;
}
