#include "report/cuts.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "audio/output_file.h"
#include "audio/output_format.h"
#include "error.h"
#include "platform/safe_file.h"
#include "platform/stop_signals.h"
#include "report/cut_list.h"
#include "request/run_request.h"

namespace yammo {

// What an earlier split left in the folder: the cuts its index lists, and those an interrupted split
// made that no index lists but its pending names do.
struct earlier_split {
    std::map<std::string, std::string> lines; // the index's line of each cut it lists, by name
    std::vector<std::string> unlisted;
};

namespace {

// A recognised word's text as part of a file name: letters and digits in lower case, any other run of
// characters one hyphen, at most 32 characters; "word" when nothing is left.
std::string name_part(const std::string& text) {
    constexpr std::size_t longest = 32;
    std::string part;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) != 0 && u < 0x80) {
            part += static_cast<char>(std::tolower(u));
        } else if (!part.empty() && part.back() != '-') {
            part += '-';
        }
        if (part.size() >= longest) {
            break;
        }
    }
    while (!part.empty() && part.back() == '-') {
        part.pop_back();
    }
    return part.empty() ? "word" : part;
}

// A number as the JSON record writes it, so that the index and the JSON agree to the digit.
std::string number(double v) {
    return nlohmann::json(v).dump();
}

constexpr const char* index_name = "index.csv";
constexpr const char* index_heading = "file,kind,class,start_s,end_s,frequency_hz";
// The names a split may have made and no index.csv lists yet, one a line, so that the next split knows
// what an interrupted one left as its own.
constexpr const char* pending_name = ".index.csv.pending";

// A name this program gives a cut: a corpus' recording index, if any; the cut's index; class or "pause";
// start in seconds (or a recognised word's text); and a format's extension.
bool is_cut_name(const std::string& name) {
    static const std::regex cut_name = [] {
        std::string extensions;
        for (const output_format f : every_output_format()) {
            if (!extensions.empty()) {
                extensions += '|';
            }
            extensions += format_name(f);
        }
        return std::regex(
            R"(^([0-9]+-)?[0-9]{4,}-(([A-Z]|pause)-[0-9]+\.[0-9]{3}|[A-Z]-[a-z0-9]+(-[a-z0-9]+)*)\.()" +
            extensions + ")$");
    }();
    return std::regex_match(name, cut_name);
}

std::string in_folder(const std::string& folder, const std::string& name) {
    return (std::filesystem::path(folder) / name).string();
}

// A file of the split's own (the index, the pending names) is a plain file or nothing.
bool plain_file_there(const std::string& path, const char* what = "the index") {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        throw yammo_error(path, std::string("is not ") + what +
                                    " of an earlier split but a link, FIFO or device; --split writes through "
                                    "none: remove it or split into another folder");
    }
    return true;
}

// Any other file under a name a cut or the index takes is refused: it is someone else's.
earlier_split earlier_cuts(const std::string& folder) {
    namespace fs = std::filesystem;
    const std::string index_path = in_folder(folder, index_name);
    earlier_split earlier;
    if (plain_file_there(index_path)) {
        std::ifstream index(index_path);
        std::string line;
        if (!std::getline(index, line) || line != index_heading) {
            throw yammo_error(index_path,
                              "is not the index of an earlier split; --split writes over nothing: "
                              "move it or split into another folder");
        }
        while (std::getline(index, line)) {
            const std::string name = line.substr(0, line.find(','));
            if (is_cut_name(name)) {
                earlier.lines[name] = line + "\n";
            }
        }
    }
    std::set<std::string> pending;
    const std::string pending_path = in_folder(folder, pending_name);
    if (plain_file_there(pending_path, "the list of pending cuts")) {
        std::ifstream names(pending_path);
        for (std::string name; std::getline(names, name);) {
            pending.insert(name);
        }
    }
    struct stat folder_st {};
    ::stat(folder.c_str(), &folder_st);
    const bool sticky =
        (folder_st.st_mode & S_ISVTX) != 0 && ::geteuid() != 0 && folder_st.st_uid != ::geteuid();
    struct stat st {};
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!is_cut_name(name)) {
            continue;
        }
        if (earlier.lines.count(name) == 0) {
            if (pending.count(name) == 0) {
                throw yammo_error(folder,
                                  "holds " + quoted_name(name) +
                                      ", which a cut may take but no earlier split's index.csv lists; "
                                      "remove it or split into another folder");
            }
            earlier.unlisted.push_back(name);
        }
        // In a sticky folder only a file's owner may remove it.
        if (sticky && ::lstat(entry.path().c_str(), &st) == 0 && st.st_uid != ::geteuid()) {
            throw yammo_error(entry.path().string(),
                              "is an earlier cut that belongs to another user, and this folder lets only its "
                              "owner remove it; split into another folder");
        }
    }
    for (const std::string& path : {index_path, pending_path}) {
        if (sticky && ::lstat(path.c_str(), &st) == 0 && st.st_uid != ::geteuid()) {
            throw yammo_error(path, "belongs to another user, and this folder lets only its owner remove "
                                    "it; split into another folder");
        }
    }
    return earlier;
}

} // namespace

bool prepare_cut_folder(const std::string& folder, const std::vector<named_file>& others) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec)) {
        throw yammo_error(folder, "is not a folder; --split needs one, or a name for a new one");
    }
    const bool made = fs::create_directories(folder, ec);
    if (!made && ec) {
        throw yammo_error(folder, "cannot make the folder: " + ec.message());
    }
    try {
        if (::access(folder.c_str(), W_OK | X_OK) != 0) {
            throw yammo_error(folder, "cannot write: " + std::string(std::strerror(errno)));
        }
        struct stat folder_st {};
        ::stat(folder.c_str(), &folder_st);
        for (const named_file& other : others) {
            if (other.path.empty() || other.path == "-") {
                continue;
            }
            const std::string name = name_in_folder(other.path, folder_st);
            if (is_cut_name(name) || name == index_name || name == pending_name) {
                throw yammo_error(other.path, "is " + other.role + " and lies in --split's folder " +
                                                  quoted_name(folder) +
                                                  " under a name its cuts take; split into another folder");
            }
        }
        earlier_cuts(folder); // refuses what belongs to no earlier split
    } catch (const yammo_error&) {
        if (made) {
            fs::remove(folder, ec);
        }
        throw;
    }
    return made;
}

cut_writer::cut_writer(const run_request& request)
    : folder(request.split_dir), earlier(std::make_unique<earlier_split>()) {
    prepare_cut_folder(folder, {});
    *earlier = earlier_cuts(folder); // checked again now that the work is done
    const std::string pending_path = in_folder(folder, pending_name);
    pending = ::open(pending_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666);
    struct stat st {};
    if (pending < 0 || ::fstat(pending, &st) != 0 || !S_ISREG(st.st_mode)) {
        throw yammo_error(pending_path, "cannot write: " + std::string(std::strerror(errno)));
    }
    // The earlier cuts stay recognised until they are gone, whatever ends this run.
    std::string names;
    for (const auto& [name, line] : earlier->lines) {
        names += name + "\n";
    }
    note_pending(names);
    // What an interrupted split made and never listed goes first: no index holds it.
    for (const std::string& name : earlier->unlisted) {
        ::unlink(in_folder(folder, name).c_str());
    }
}

cut_writer::~cut_writer() {
    if (!done) {
        end_early(); // a recording could not be read again, say
    }
    if (pending >= 0) {
        ::close(pending);
    }
}

void cut_writer::note_pending(const std::string& names) {
    if (!names.empty() &&
        ::write(pending, names.data(), names.size()) != static_cast<ssize_t>(names.size())) {
        throw yammo_error(in_folder(folder, pending_name),
                          "cannot write: " + std::string(std::strerror(errno)));
    }
}

void cut_writer::add(const run_record& record, const std::string& prefix) {
    const analysis_record& analysis = record.analysis;
    const std::vector<cut> cuts = cut_list(analysis);

    const int width = std::max(4, static_cast<int>(std::to_string(cuts.size()).size()));
    const std::string extension = format_name(record.request.split_format);
    try {
        for (std::size_t k = 0; k < cuts.size(); ++k) {
            if (stop_requested()) {
                throw yammo_error(folder, "interrupted; its index.csv lists the cuts that are there, of this "
                                          "split and the earlier one");
            }
            const cut& c = cuts[k];
            if (c.start < 0 || c.end < c.start || analysis.audio == nullptr ||
                c.end >= analysis.audio->getLength()) {
                continue; // no pairs of the recording to cut
            }
            char start[32];
            std::snprintf(start, sizeof start, "%.3f", static_cast<double>(c.start) / SAMPLE_RATE);
            const std::string kind = c.is_word ? std::string(1, c.word_class) : "pause";
            std::string number_text = std::to_string(k + 1);
            number_text.insert(
                0, static_cast<std::size_t>(width) - std::min<std::size_t>(width, number_text.size()), '0');
            const std::string name = prefix + number_text + "-" + kind + "-" +
                                     (c.is_word && record.request.recognise ? name_part(c.text) : start) +
                                     "." + extension;
            note_pending(name + "\n");
            const std::string path = in_folder(folder, name);
            if (earlier->lines.count(name) != 0 && replaced.insert(name).second) {
                ::unlink(path.c_str()); // the earlier cut of that name gives way to this one
            }
            lines.emplace_back(name, name + (c.is_word ? ",word," + kind : ",pause,") + "," +
                                         number(static_cast<double>(c.start) / SAMPLE_RATE) + "," +
                                         number(static_cast<double>(c.end) / SAMPLE_RATE) + "," +
                                         (c.is_word ? number(c.frequency) : "") + "\n");
            written.add(
                write_new_file(analysis.audio->pair_values() + 2 * static_cast<std::ptrdiff_t>(c.start),
                               static_cast<std::size_t>(c.end - c.start + 1), record.request.split_format,
                               record.request.shape, path));
        }
    } catch (const yammo_error&) {
        end_early(); // the first failure is the one to report
        throw;
    }
}

void cut_writer::end_early() noexcept {
    done = true;
    try {
        try {
            written.commit(); // what was written before the failure is named, and the index lists it
        } catch (const yammo_error&) {
        }
        finish_partly();
    } catch (const std::exception&) {
    }
}

void cut_writer::finish() {
    done = true;
    try {
        written.commit();
    } catch (const yammo_error&) {
        finish_partly(); // whatever was named before the failure
        throw;
    }
    std::string index = std::string(index_heading) + "\n";
    std::set<std::string> made;
    for (const auto& [name, line] : lines) {
        index += line;
        made.insert(name);
    }
    write_index(index);
    // Only now that the new cuts and their index are there do the earlier ones go.
    for (const auto& [name, line] : earlier->lines) {
        if (made.count(name) == 0) {
            ::unlink(in_folder(folder, name).c_str());
        }
    }
    ::unlink(in_folder(folder, pending_name).c_str());
    if (stop_requested()) {
        throw yammo_error(folder, "interrupted once the cuts were written; its index.csv lists them");
    }
}

// After a failure or an interruption: the index lists exactly the cuts there, this split's that are
// named and the earlier split's that none of them replaced, in the order of their names.
void cut_writer::finish_partly() {
    std::map<std::string, std::string> there;
    for (const auto& [name, line] : earlier->lines) {
        if (replaced.count(name) == 0) {
            there[name] = line;
        }
    }
    for (std::size_t k = 0; k < std::min(lines.size(), written.named()); ++k) {
        there[lines[k].first] = lines[k].second;
    }
    std::string index = std::string(index_heading) + "\n";
    for (const auto& [name, line] : there) {
        index += line;
    }
    write_index(index);
    ::unlink(in_folder(folder, pending_name).c_str());
}

// The earlier index is replaced in one step, never written through: a link planted there is refused.
void cut_writer::write_index(const std::string& text) {
    const std::string path = in_folder(folder, index_name);
    plain_file_there(path);
    write_file_safely(path, text, existing::replaced);
}

void write_cuts(const run_record& record) {
    cut_writer cuts(record.request);
    cuts.add(record, "");
    cuts.finish();
}

} // namespace yammo
