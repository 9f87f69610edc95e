#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/sample.h"
#include "audio/source.h"
#include "request/run_observer.h"
#include "request/run_request.h"

namespace yammo {

// What the workbench's page shows of the current run, made whole before it replaces the last one, so
// that a request reads one run's page and JSON, never parts of two.
struct workbench_view {
    std::uint64_t version = 0; // counts the runs made
    std::string analysis_json; // the JSON the batch writes of the run
    std::string report_html;   // its report, playing the input and the output from the server
    std::string output_wav;    // the output as a 16-bit stereo WAV file, in memory
    std::size_t words = 0;
    std::size_t pauses = 0;
    std::vector<std::string> warnings;
};

// One recording on the workbench: read once, then analysed and generated again for every request the
// page's settings make, as a batch run would with those options; the output is rendered to memory and
// written out only when saved. The report plays the recording from `input_href` and the output from
// `output_href`, the server's addresses for them, which its text never shows: they carry the token.
//
//     workbench bench(request, "audio/input?token=...", "audio/output?token=...", seen); // reads it
//     bench.apply(request);                                     // the first run, and each change after
//     std::shared_ptr<const workbench_view> v = bench.view();
//     bench.save();                                             // output, JSON and labels, each safely
class workbench {
  public:
    workbench(const run_request& first, std::string input_href, std::string output_href,
              run_observer& reading);
    ~workbench();
    workbench(const workbench&) = delete;
    workbench& operator=(const workbench&) = delete;

    // Runs `request` over the recording read (its input_name must be the one read): the analysis again
    // only when its settings differ from the last run's, then the generation. A refusal (a recording
    // with no word at these settings) is a yammo_error, and the view and the run saved stay as they were.
    void apply(run_request request);

    // The last run's view; null before the first apply.
    std::shared_ptr<const workbench_view> view() const;

    // The last run's output as a 16-bit stereo WAV file in memory, rendered when first asked for: a
    // change of the settings waits for none. Null before the first apply.
    std::shared_ptr<const std::string> output_wav();

    // Writes the last run's output, JSON and labels where its request names them, each through a safe
    // file, never over the recording. Returns the names written.
    std::vector<std::string> save();

    const std::string& input_name() const { return input_path; }

  private:
    struct run_state;

    std::string input_path;
    std::string input_href;
    std::string output_href;
    sample input; // read once; each run borrows it
    source_info file;
    std::mutex work; // one run or save at a time: they share the executor and the run's objects
    std::unique_ptr<run_state> current;
    mutable std::mutex shown_lock;
    std::shared_ptr<const workbench_view> shown;
};

// The WAV file of `pairs` (16-bit stereo at the output's rate), as bytes.
std::string wav_bytes(const sample& pairs);

} // namespace yammo
