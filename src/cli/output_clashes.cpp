#include "cli/output_clashes.h"

#include <filesystem>
#include <iterator>
#include <utility>

#include <unistd.h>

#include "error.h"
#include "platform/safe_file.h"
#include "platform/streamed_file.h"
#include "report/corpus_records.h"
#include "report/cuts.h"

namespace yammo {

void check_targets(const batch_options& o, const std::string& output, bool cuts_only) {
    if (o.input == "-" && o.output.empty() && !cuts_only) {
        throw yammo_error("", "reading standard input, the output needs a name: give -o FILE, or -o - for "
                              "standard output");
    }
    if (!cuts_only && is_standard_output(output) && ::isatty(STDOUT_FILENO) != 0) {
        throw yammo_error("",
                          "standard output is a terminal, and audio written there is noise on the screen: "
                          "redirect it to a file (> out.wav) or a pipe (| play -t wav -)");
    }
    if (o.input != "-" && output != "-" && !cuts_only && same_file(o.input, output)) {
        throw yammo_error(output, "is the input file; the output must go elsewhere (see -o)");
    }
    if (!o.follow.empty() && !cuts_only && output != "-" && same_file(o.follow, output)) {
        throw yammo_error(output, "is --follow's recording; the output must go elsewhere (see -o)");
    }
    // The cuts' folder first, so that an output inside a folder still to be made can be examined there.
    const bool made_folder =
        !o.split.empty() && prepare_cut_folder(o.split, {{o.input, "the input"},
                                                         {o.follow, "--follow's recording"},
                                                         {output, "the output"},
                                                         {o.json, "--json's file"},
                                                         {o.labels, "--labels' file"},
                                                         {o.output_labels, "--output-labels' file"},
                                                         {o.report, "--report's file"}});
    try {
        if (o.endless) {
            examine_streamed_output(output);
        } else if (!cuts_only) {
            examine_output(output); // found out now, not after a long analysis
        }
        // Every record goes to a file of its own, and none over the input or the output.
        const std::pair<const char*, const std::string*> records[] = {{"--json", &o.json},
                                                                      {"--labels", &o.labels},
                                                                      {"--output-labels", &o.output_labels},
                                                                      {"--report", &o.report}};
        for (std::size_t i = 0; i < std::size(records); ++i) {
            const std::string& name = *records[i].second;
            if (name.empty()) {
                continue;
            }
            if (name == "-" && output == "-") {
                throw yammo_error(name, std::string("is the output already; ") + records[i].first +
                                            " must name another");
            }
            if ((o.input != "-" && same_file(o.input, name)) || (!cuts_only && same_file(output, name))) {
                throw yammo_error(name, std::string("is the input or the output file; ") + records[i].first +
                                            " must name another");
            }
            if (!o.follow.empty() && same_file(o.follow, name)) {
                throw yammo_error(name, std::string("is --follow's recording; ") + records[i].first +
                                            " must name another");
            }
            examine_output(name);
            for (std::size_t j = 0; j < i; ++j) {
                if (!records[j].second->empty() && same_file(*records[j].second, name)) {
                    throw yammo_error(name, std::string("is named twice, by ") + records[j].first + " and " +
                                                records[i].first);
                }
            }
        }
    } catch (const yammo_error&) {
        if (made_folder) {
            std::error_code ec;
            std::filesystem::remove(o.split, ec); // nothing is left of a run refused before it began
        }
        throw;
    }
}

void check_corpus_targets(const std::vector<std::string>& recordings, const run_request& request) {
    const std::pair<const char*, const std::string*> written[] = {
        {"the output", &request.output_name},
        {"--json's file", &request.json_name},
        {"--output-labels' file", &request.output_labels_name}};
    for (const std::string& recording : recordings) {
        for (const auto& [role, name] : written) {
            if (!name->empty() && *name != "-" && same_file(recording, *name)) {
                throw yammo_error(*name,
                                  std::string("is one of the recordings; ") + role + " must go elsewhere");
            }
        }
        for (std::size_t s = 0; !request.labels_name.empty() && s < recordings.size(); ++s) {
            if (same_file(recording, numbered_name(request.labels_name, s))) {
                throw yammo_error(numbered_name(request.labels_name, s),
                                  "is one of the recordings; --labels must name another file");
            }
        }
    }
}

} // namespace yammo
