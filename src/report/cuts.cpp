#include "report/cuts.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include "audio/output_file.h"
#include "audio/output_format.h"
#include "error.h"
#include "platform/safe_file.h"
#include "report/cut_list.h"

namespace yammo {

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

// A name this program gives a cut: index, class or "pause", start in seconds (or a recognised word's
// text), and a format's extension.
bool is_cut_name(const std::string& name) {
    static const std::regex cut_name = [] {
        std::string extensions;
        for (const output_format f : every_output_format()) {
            if (!extensions.empty()) {
                extensions += '|';
            }
            extensions += format_name(f);
        }
        return std::regex(R"(^[0-9]{4,}-(([A-Z]|pause)-[0-9]+\.[0-9]{3}|[A-Z]-[a-z0-9]+(-[a-z0-9]+)*)\.()" +
                          extensions + ")$");
    }();
    return std::regex_match(name, cut_name);
}

// The cuts an earlier split left in `folder`, as its index lists them, which the next split may remove.
// Any other file under a name a cut or the index takes is refused: it is someone else's.
std::vector<std::string> earlier_cuts(const std::string& folder) {
    namespace fs = std::filesystem;
    const std::string index_path = (fs::path(folder) / index_name).string();
    struct stat st {};
    std::vector<std::string> listed;
    if (::lstat(index_path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            throw yammo_error(index_path,
                              "is not the index of an earlier split but a link, FIFO or device; "
                              "--split writes through none: remove it or split into another folder");
        }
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
                listed.push_back(name);
            }
        }
        std::sort(listed.begin(), listed.end());
    }
    struct stat folder_st {};
    ::stat(folder.c_str(), &folder_st);
    const bool sticky =
        (folder_st.st_mode & S_ISVTX) != 0 && ::geteuid() != 0 && folder_st.st_uid != ::geteuid();
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!is_cut_name(name)) {
            continue;
        }
        if (!std::binary_search(listed.begin(), listed.end(), name)) {
            throw yammo_error(folder, "holds " + quoted_name(name) +
                                          ", which a cut may take but no earlier split's index.csv lists; "
                                          "remove it or split into another folder");
        }
        // In a sticky folder only a file's owner may remove it.
        if (sticky && ::lstat(entry.path().c_str(), &st) == 0 && st.st_uid != ::geteuid()) {
            throw yammo_error(entry.path().string(),
                              "is an earlier cut that belongs to another user, and this folder lets only its "
                              "owner remove it; split into another folder");
        }
    }
    if (sticky && ::lstat(index_path.c_str(), &st) == 0 && st.st_uid != ::geteuid()) {
        throw yammo_error(index_path, "belongs to another user, and this folder lets only its owner remove "
                                      "it; split into another folder");
    }
    return listed;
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
        for (const named_file& other : others) {
            if (other.path.empty() || other.path == "-") {
                continue;
            }
            // Where the file is, or would be made: through its links, by the folder's device and inode.
            const fs::path resolved = fs::weakly_canonical(link_end(other.path), ec);
            if (ec || !fs::equivalent(resolved.parent_path(), folder, ec)) {
                continue;
            }
            if (is_cut_name(resolved.filename().string()) || resolved.filename() == index_name) {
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
    : folder(request.split_dir), index(std::string(index_heading) + "\n") {
    namespace fs = std::filesystem;
    prepare_cut_folder(folder, {});
    // The earlier split gives way to this one, checked again now that the work is done.
    for (const std::string& name : earlier_cuts(folder)) {
        ::unlink((fs::path(folder) / name).c_str());
    }
    ::unlink((fs::path(folder) / index_name).c_str());
}

void cut_writer::add(const run_record& record, const std::string& prefix) {
    namespace fs = std::filesystem;
    const run_objects& run = record.run;
    const std::vector<cut> cuts = cut_list(run);

    const int width = std::max(4, static_cast<int>(std::to_string(cuts.size()).size()));
    const std::string extension = format_name(record.request.split_format);
    try {
        for (std::size_t k = 0; k < cuts.size(); ++k) {
            const cut& c = cuts[k];
            if (c.start < 0 || c.end < c.start || c.end >= run.input.getLength()) {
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
            lines.push_back(name + (c.is_word ? ",word," + kind : ",pause,") + "," +
                            number(static_cast<double>(c.start) / SAMPLE_RATE) + "," +
                            number(static_cast<double>(c.end) / SAMPLE_RATE) + "," +
                            (c.is_word ? number(c.frequency) : "") + "\n");
            written.add(write_new_file(run.input.pair_values() + 2 * static_cast<std::ptrdiff_t>(c.start),
                                       static_cast<std::size_t>(c.end - c.start + 1),
                                       record.request.split_format, record.request.shape,
                                       (fs::path(folder) / name).string()));
        }
    } catch (const yammo_error&) {
        // The index says how far the run got; the first failure is the one to report.
        try {
            finish();
        } catch (const yammo_error&) {
        }
        throw;
    }
}

void cut_writer::finish() {
    try {
        written.commit(); // whatever was written before a failure too
    } catch (const yammo_error&) {
        write_index();
        throw;
    }
    write_index();
}

// A cut is listed once it is on the disk under its name: those a failure left named, if any.
void cut_writer::write_index() {
    for (; listed < std::min(lines.size(), written.named()); ++listed) {
        index += lines[listed];
    }
    write_file_safely((std::filesystem::path(folder) / index_name).string(), index, existing::refused);
}

void write_cuts(const run_record& record) {
    cut_writer cuts(record.request);
    cuts.add(record, "");
    cuts.finish();
}

} // namespace yammo
