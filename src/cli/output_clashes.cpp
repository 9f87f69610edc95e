#include "cli/output_clashes.h"

#include <filesystem>
#include <regex>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "corpus_records.h"
#include "error.h"
#include "platform/safe_file.h"
#include "platform/streamed_file.h"
#include "report/cuts.h"

namespace yammo {

namespace {

std::string device_and_inode(const struct stat& st) {
    return std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino);
}

// Which file a name stands for, as a key that two names share only when they are one file: a file
// that is there by its device and inode, through links; one still to be made by the folder it would be
// made in and its name there; standard output as "-".
std::string identity_of(const std::string& path) {
    if (path == "-") {
        return "-";
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        return device_and_inode(st);
    }
    const std::filesystem::path end = link_end(path);
    const std::string name = end.filename().string();
    if (::stat(folder_of(end.string()).c_str(), &st) == 0) {
        return device_and_inode(st) + '/' + name;
    }
    // In a folder not made yet: only the same path is the same file. (Built up rather than as "?" + a
    // temporary, which GCC 12's -O3 misreads as an overlapping copy.)
    std::string key = "?";
    key += std::filesystem::absolute(end).lexically_normal().string();
    return key;
}

constexpr std::string_view the_input = "the input";
constexpr std::string_view a_recording = "one of the recordings";

struct written_file {
    const char* option; // "--json", "--labels", ...
    std::string path;
};

// The records in the order they are checked: each corpus recording's label track under its own number.
std::vector<written_file> records_of(const batch_options& o, const std::vector<std::string>* corpus) {
    std::vector<written_file> records;
    if (!o.json.empty()) {
        records.push_back({"--json", o.json});
    }
    if (!o.labels.empty() && corpus != nullptr) {
        for (std::size_t s = 0; s < corpus->size(); ++s) {
            records.push_back({"--labels", numbered_name(o.labels, s)});
        }
    } else if (!o.labels.empty()) {
        records.push_back({"--labels", o.labels});
    }
    if (!o.output_labels.empty()) {
        records.push_back({"--output-labels", o.output_labels});
    }
    if (!o.report.empty()) {
        records.push_back({"--report", o.report});
    }
    return records;
}

// An index entry is named by a hash: a recording or a file the run writes under such a name in the
// index's folder would be taken by an entry.
void check_index_folder(const std::string& index, const std::vector<std::string>& recordings,
                        const std::vector<written_file>& written) {
    static const std::regex entry_name("^[0-9a-f]{16}\\.json$");
    struct stat folder {};
    if (index.empty() || ::stat(index.c_str(), &folder) != 0) {
        return;
    }
    const auto in_index = [&](const std::string& path) {
        return std::regex_match(name_in_folder(path, folder), entry_name);
    };
    for (const std::string& recording : recordings) {
        if (in_index(recording)) {
            throw yammo_error(recording, "is one of the recordings and lies in the index's folder under a "
                                         "name its entries take; move it out of " +
                                             quoted_name(index));
        }
    }
    for (const written_file& w : written) {
        if (in_index(w.path)) {
            throw yammo_error(w.path,
                              std::string("lies in the index's folder under a name its entries take; ") +
                                  w.option + " must name another");
        }
    }
}

// Every record goes to a file of its own, and none over a recording or the output; `read` holds the
// recordings, as "the input" or "one of the recordings", and --follow's.
void check_records(const std::vector<written_file>& records, const std::string& output, bool cuts_only,
                   bool corpus, const std::unordered_map<std::string, const char*>& read) {
    const auto read_as = [&](const std::string& path) -> const char* {
        const auto found = path == "-" ? read.end() : read.find(identity_of(path));
        return found == read.end() ? nullptr : found->second;
    };
    std::unordered_map<std::string, const char*> written;
    if (!cuts_only) {
        written.emplace(identity_of(output), nullptr);
    }
    for (const written_file& r : records) {
        const std::string& name = r.path;
        const std::string must = std::string("; ") + r.option + " must name another";
        if (name == "-" && output == "-") {
            throw yammo_error(name, "is the output already" + must);
        }
        const char* role = read_as(name);
        const std::string identity = identity_of(name);
        const auto earlier = written.find(identity);
        const bool is_output = earlier != written.end() && earlier->second == nullptr;
        if (!corpus && ((role != nullptr && role == the_input) || is_output)) {
            throw yammo_error(name, "is the input or the output file" + must);
        }
        if (role != nullptr) {
            throw yammo_error(name, std::string("is ") + role + must);
        }
        if (is_output) {
            throw yammo_error(name, "is the output file" + must);
        }
        examine_output(name);
        if (earlier != written.end()) {
            throw yammo_error(name,
                              std::string("is named twice, by ") + earlier->second + " and " + r.option);
        }
        written.emplace(identity, r.option);
    }
}

// Every file of the run, read or written, that the cuts' folder must leave alone.
std::vector<named_file> others_of(const batch_options& o, const std::vector<std::string>& recordings,
                                  const char* recording_role, const std::string& output,
                                  const std::vector<written_file>& records) {
    std::vector<named_file> others;
    others.reserve(recordings.size() + records.size() + 2);
    for (const std::string& recording : recordings) {
        others.push_back({recording, recording_role});
    }
    others.push_back({o.follow, "--follow's recording"});
    others.push_back({output, "the output"});
    for (const written_file& r : records) {
        const std::string option = r.option;
        others.push_back({r.path, option + (option.ends_with('s') ? "' file" : "'s file")});
    }
    return others;
}

} // namespace

void check_targets(const batch_options& o, const std::string& output, bool cuts_only,
                   const std::vector<std::string>* corpus) {
    if (o.input == "-" && o.output.empty() && !cuts_only) {
        throw yammo_error("", "reading standard input, the output needs a name: give -o FILE, or -o - for "
                              "standard output");
    }
    if (!cuts_only && is_standard_output(output) && ::isatty(STDOUT_FILENO) != 0) {
        throw yammo_error("",
                          "standard output is a terminal, and audio written there is noise on the screen: "
                          "redirect it to a file (> out.wav) or a pipe (| play -t wav -)");
    }
    // What the run reads, by who each file is; standard input clashes with nothing.
    const std::vector<std::string> single{o.input};
    const std::vector<std::string>& recordings = corpus != nullptr ? *corpus : single;
    const char* recording_role = (corpus != nullptr ? a_recording : the_input).data();
    std::unordered_map<std::string, const char*> read;
    for (const std::string& recording : recordings) {
        if (recording != "-") {
            read.emplace(identity_of(recording), recording_role);
        }
    }
    if (!o.follow.empty()) {
        read.emplace(identity_of(o.follow), "--follow's recording");
    }
    const auto read_as = [&](const std::string& path) -> const char* {
        if (path == "-") {
            return nullptr;
        }
        const auto found = read.find(identity_of(path));
        return found == read.end() ? nullptr : found->second;
    };
    if (!cuts_only && output != "-") {
        if (const char* role = read_as(output)) {
            throw yammo_error(output, std::string("is ") + (role == the_input ? "the input file" : role) +
                                          "; the output must go elsewhere (see -o)");
        }
    }
    const std::vector<written_file> records = records_of(o, corpus);
    if (corpus != nullptr) {
        std::vector<written_file> written = records;
        if (!cuts_only) {
            written.push_back({"-o", output});
        }
        check_index_folder(o.index, *corpus, written);
    }
    // The cuts' folder first, so that an output inside a folder still to be made can be examined there.
    bool made_folder = false;
    if (!o.split.empty()) {
        made_folder = prepare_cut_folder(o.split, others_of(o, recordings, recording_role, output, records));
    }
    try {
        if (o.endless) {
            examine_streamed_output(output);
        } else if (!cuts_only) {
            examine_output(output); // found out now, not after a long analysis
        }
        check_records(records, output, cuts_only, corpus != nullptr, read);
    } catch (const yammo_error&) {
        if (made_folder) {
            std::error_code ec;
            std::filesystem::remove(o.split, ec); // nothing is left of a run refused before it began
        }
        throw;
    }
}

} // namespace yammo
