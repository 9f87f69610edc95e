#include "cli/batch.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <iostream>

#include "analysis/measures.h"
#include "cli/options.h"
#include "error.h"
#include "platform/progress.h"
#include "run.h"

namespace {

bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec)) {
        return true;
    }
    return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec) && !ec;
}

} // namespace

int run_batch(int argc, const char* const* argv) {
    const auto parsed = parse_options(argc, argv, std::cout, std::cerr);
    if (const int* status = std::get_if<int>(&parsed)) {
        return *status;
    }
    const auto& o = std::get<batch_options>(parsed);
    const std::string output = o.output.empty() ? default_output_name(o.input) : o.output;
    std::ostream silent_stream(nullptr);
    std::ostream& out = o.quiet ? silent_stream : std::cout;
    try {
        if (same_file(o.input, output)) {
            throw yammo_error(output, "is the input file; the output must go elsewhere (see -o)");
        }
        const unsigned seed = o.seed.value_or(static_cast<unsigned>(std::time(nullptr)));
        std::srand(seed);
        run_request request;
        request.input_name = o.input;
        request.output_name = output;
        request.target_pairs = std::int64_t{o.seconds} * SAMPLE_RATE;
        request.use_pauses = o.pauses;
        request.draw = [] { return std::rand(); };
        request.live_progress = !o.quiet && stdout_is_terminal();
        if (o.threshold) {
            request.threshold = *o.threshold;
            request.summary = true;
        }
        const std::int64_t pairs = run_job(request, out);
        out << "wrote " << output << ": " << std::fixed << std::setprecision(2)
            << static_cast<double>(pairs) / SAMPLE_RATE << " s, seed " << seed << '\n'
            << std::flush;
    } catch (const std::exception& e) {
        std::cout << std::flush;
        std::cerr << "yammo: " << failure_text(e) << '\n';
        return 1;
    }
    return 0;
}
