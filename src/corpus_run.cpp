#include "corpus_run.h"

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>

#include "analyse_recording.h"
#include "analysis/segmentation.h"
#include "audio/source.h"
#include "corpus/analysis_index.h"
#include "corpus/corpus.h"
#include "corpus/memory_budget.h"
#include "corpus_generation.h"
#include "corpus_records.h"
#include "error.h"
#include "platform/parallel_for.h"
#include "platform/progress.h"
#include "report/cuts.h"
#include "report/kept_warnings.h"
#include "run_checks.h"
#include "say_run.h"

namespace yammo {

namespace {

// Why a recording of the corpus is skipped, when its failure is one --keep-going skips: the
// program's own error, in reading or analysing it. Anything else (no memory, a damaged index) ends the run.
std::optional<std::string> reason_to_skip(const std::exception_ptr& failure, const std::string& name) {
    try {
        std::rethrow_exception(failure);
    } catch (const yammo_error& e) {
        return e.file() == name ? e.what() : quoted_name(name) + ": " + e.what();
    } catch (...) {
        return std::nullopt;
    }
}

// For each name, the first place the same recording is named, by the name the index keeps it by.
std::vector<std::size_t> first_naming(const std::vector<std::string>& names) {
    std::map<std::string, std::size_t> by_name;
    std::vector<std::size_t> first(names.size());
    for (std::size_t k = 0; k < names.size(); ++k) {
        first[k] = by_name.try_emplace(absolute_name(names[k]), k).first->second;
    }
    return first;
}

// A recording's warnings as its analysis keeps them, lines ready for standard error, one by one.
void tell_kept_warnings(const std::string& lines, run_observer& observer) {
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        observer.warn(line.starts_with(warning_prefix) ? line.substr(warning_prefix.size()) : line);
    }
}

// Each recording's analysis, from the index where it holds one that can be trusted, otherwise made
// (and kept there): one per thread of the run at once, with one counter for them all. A failure is the
// first recording's, in their order, that failed; with keep_going, a recording that cannot be read or
// analysed is warned of and left out instead.
std::vector<analysed_input> analyse_all(const std::vector<std::string>& names, const run_request& request,
                                        const std::optional<analysis_index>& index, std::size_t& reused,
                                        run_observer& observer) {
    std::vector<std::optional<analysed_input>> results(names.size());
    std::vector<std::exception_ptr> failures(names.size());
    std::vector<std::string> stale(names.size());  // why an entry was not trusted
    std::vector<std::string> unkept(names.size()); // why an analysis was not kept in the index
    std::vector<char> taken(names.size());         // from the index
    memory_budget budget(memory_budget::half_of_available());
    // A recording named twice is analysed once: two threads looking it up in the index at once would
    // otherwise find it or not by chance.
    const std::vector<std::size_t> first = first_naming(names);
    std::vector<std::size_t> distinct;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (first[k] == k) {
            distinct.push_back(k);
        }
    }
    const auto analyse_one = [&](std::size_t d) {
        const std::size_t k = distinct[d];
        try {
            if (index) {
                results[k] = index->look_up(names[k], request, stale[k]);
            }
            if (results[k]) {
                taken[k] = 1;
            } else {
                const std::optional<recording_state> before =
                    index ? std::optional(recording_state_of(names[k])) : std::nullopt;
                const std::uint64_t need = analysis_bytes(names[k]);
                budget.take(need);
                try {
                    results[k] = analyse_input(names[k], request);
                } catch (...) {
                    budget.give_back(need);
                    throw;
                }
                budget.give_back(need);
                if (index && index->why_unwritable().empty()) {
                    try {
                        if (!index->keep(*results[k], request, *before)) {
                            unkept[k] = "it changed while it was analysed, so its analysis";
                        }
                    } catch (const yammo_error& e) {
                        if (request.index_only) {
                            throw; // keeping it was the whole of the work
                        }
                        unkept[k] = std::string(e.what()) + "; its analysis";
                    }
                }
            }
        } catch (...) {
            failures[k] = std::current_exception();
        }
    };
    {
        const std::unique_ptr<step_counter> counter = observer.progress("analysing", request.live_progress);
        parallel_for(distinct.size(), analyse_one, {.progress = counter->as_function()});
    }
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (first[k] != k) {
            results[k] = results[first[k]];
            failures[k] = failures[first[k]];
            taken[k] = taken[first[k]];
            if (results[k]) {
                results[k]->name = names[k]; // listed as it was named
            }
        }
    }
    reused = static_cast<std::size_t>(std::count(taken.begin(), taken.end(), 1));
    std::vector<analysed_input> analysed;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (!stale[k].empty()) {
            observer.warn(names[k] + ": " + stale[k] + "; analysed again");
        }
        if (!unkept[k].empty()) {
            observer.warn(names[k] + ": " + unkept[k] + " is not kept in the index");
        }
        // A failure with the analysis made is the index's, in keeping it, not the recording's.
        if (failures[k] && request.keep_going && !results[k]) {
            if (const std::optional<std::string> why = reason_to_skip(failures[k], names[k])) {
                observer.warn(*why + "; skipped");
                continue;
            }
        }
        if (failures[k]) {
            std::rethrow_exception(failures[k]);
        }
        tell_kept_warnings(results[k]->warnings, observer);
        analysed.push_back(std::move(*results[k]));
    }
    if (analysed.empty()) {
        throw yammo_error("",
                          "no recording is left to work on: " +
                              (names.size() == 1 ? std::string("the one named was skipped")
                                                 : "all " + std::to_string(names.size()) + " were skipped"));
    }
    return analysed;
}

// Every recording's words and pauses as files of their own, in one folder with one index: each
// recording read again, one at a time, and its cuts named with its index in front.
void write_corpus_cuts(const corpus& pool, const run_request& request) {
    cut_writer cuts(request);
    const std::size_t width = std::to_string(pool.sources.size() - 1).size();
    for (std::size_t s = 0; s < pool.sources.size(); ++s) {
        analysis_record own = analysis_record_of(pool, s);
        sample audio;
        read_recording_pairs(own.name, audio);
        own.audio = &audio;
        std::string prefix = std::to_string(s);
        prefix.insert(0, width - prefix.size(), '0');
        cuts.add({.analysis = own, .request = request}, prefix + "-");
    }
    cuts.finish();
}

} // namespace

corpus_outcome run_corpus_job(const run_request& request, const std::vector<std::string>& names,
                              run_observer& outer, corpus& pool, generated_output& made) {
    kept_warnings observer(outer); // for the report
    std::ostream& out = observer.transcript();
    std::optional<analysis_index> index;
    if (!request.index_dir.empty()) {
        index.emplace(request.index_dir);
        if (!index->why_unwritable().empty()) {
            const yammo_error unwritable(request.index_dir, index->why_unwritable());
            if (request.index_only) {
                throw unwritable;
            }
            // Heard before the work, which goes on: entries already there are still taken.
            observer.warn(std::string(unwritable.what()) + "; no analysis is kept in it");
        }
    }
    out << "analysing " << names.size() << (names.size() == 1 ? " recording..." : " recordings...")
        << std::flush;
    std::size_t reused = 0;
    std::vector<analysed_input> analysed = analyse_all(names, request, index, reused, observer);
    out << "done.\n";
    const std::size_t skipped = names.size() - analysed.size();
    const auto say_skipped = [&] {
        if (skipped > 0) {
            observer.warn(std::to_string(skipped) + " of " + std::to_string(names.size()) +
                          " recordings skipped");
        }
    };
    if (index) {
        out << reused << " of " << names.size() << " taken from the index " << request.index_dir << '\n';
    }
    for (std::size_t k = 0; k < analysed.size(); ++k) {
        out << "  " << k << ": " << analysed[k].name << ": " << analysed[k].words.size() << " words, "
            << analysed[k].pauses.size() << " pauses\n";
    }
    if (request.index_only) {
        say_skipped();
        return {0, skipped};
    }
    pool = pool_inputs(std::move(analysed), request.classes, out);
    const findings found = pooled_findings(pool, request);
    if (request.summary) {
        print_summary(found, out);
    }
    check_analysis(found, source_names(pool), observer.as_warn_fn());
    if (!request.follow_name.empty()) {
        made.followed = followed_sentences(request, observer);
    }
    if (request.say.text.empty()) {
        generate_from_pool(pool, request, made, out);
    } else {
        say_from_pool(pool, request, made, observer);
    }
    const std::vector<std::string> warned = observer.warnings();
    const std::vector<record_file> records = make_corpus_records(pool, made, request, &warned);
    if (!request.output_name.empty()) {
        save_output(rendered_from(made), request, observer);
    }
    if (!request.split_dir.empty()) {
        write_corpus_cuts(pool, request);
    }
    write_records(records);
    say_skipped();
    return {made.output.length, skipped};
}

} // namespace yammo
