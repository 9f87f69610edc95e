#include "run.h"

#include <iostream>

#include "analysis/pitch_classes.h"
#include "analysis/segmentation.h"
#include "audio/WavFileForIO.h"
#include "error.h"
#include "platform/progress.h"

void perform_phases(run_objects& run, const run_request& request, std::ostream& out) {
    locate_words_and_pauses(run.input, run.window, run.position, run.words, run.pauses, out,
                            request.live_progress);
    sort_pauses(run.pauses, run.enough_pauses, out);
    measure_words(run.input, run.window, run.words, out);
    assign_classes(run.words);
    print_class_sequence(run.words, out);
    if (run.words.empty()) {
        throw yammo_error(request.input_name,
                          "no word found: no stretch of sound lasts longer than 0.33 s between silences; "
                          "the recording may be too quiet, too noisy or too short");
    }

    build_grammar(run.words, run.classes, out);
    print_grammar(run.classes, out);

    compile_word_lists(run.words, run.class_words, out);
    const generation_plan plan{request.target_pairs, request.use_pauses && run.enough_pauses};
    generate_sentences(run.input, run.window, run.output, run.classes, run.class_words, run.pauses, plan,
                       run.sentence, request.draw, out);
}

std::int64_t run_job(const run_request& request, std::ostream& out) {
    out << "reading in .wav file..." << std::flush;
    WavFileForIO in_file;
    in_file.setPath(request.input_name);
    WavFileForIO out_file;
    out_file.setPath(request.output_name);
    run_objects run;
    {
        live_counter counter(out, request.live_progress);
        in_file.read_pairs(run.input, counter.as_function());
    }
    out << "done.\n";
    for (const std::string& warning : in_file.get_warnings()) {
        std::cerr << "yammo: warning: " << warning << '\n';
    }

    perform_phases(run, request, out);

    out << "Saving .wav file..." << std::flush;
    const std::int64_t pairs = run.output.getLength();
    out_file.import_sample(std::move(run.output)); // the last use of the output: no copy needed
    {
        live_counter counter(out, request.live_progress);
        out_file.save(counter.as_function());
    }
    out << "done.\n" << std::flush;
    return pairs;
}
