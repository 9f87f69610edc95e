/*
 * Gives a test its own folder, plain ways to write and read files there, and a look at whether
 * another process is in the middle of a save. A save shows either as a named temporary file in the
 * folder or as an unnamed one among the process's open descriptors. Waiting for a save is a loop
 * over that single look.
 */
#include "support/scratch_dir.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "audio/WavFileForIO.h"
#include "audio/source.h"

namespace yammo {

scratch_dir::scratch_dir() {
    // mkdtemp writes the name it made over the X's, so it needs a string of its own to change.
    std::string pattern = (std::filesystem::temp_directory_path() / "yammo-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

scratch_dir::~scratch_dir() {
    std::error_code ec;
    // The error code form keeps a failed removal from throwing out of a destructor; the failure is
    // ignored.
    std::filesystem::remove_all(path_, ec);
}

void write_wav(const std::string& path, const sample& pairs) {
    WavFileForIO file;
    file.setPath(path);
    file.import_sample(pairs);
    file.save();
}

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty, just like an empty file.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::map<std::string, std::string> tree_of(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(e.path(), root).string();
        // Links are tested first because the folder and FIFO tests follow them: a link to a folder
        // would be listed as a folder. FIFOs must not reach read_bytes, which would wait for a
        // writer.
        if (e.is_symlink()) {
            tree[name] = "link to " + fs::read_symlink(e.path()).string();
        } else if (e.is_fifo()) {
            tree[name] = "fifo";
        } else if (e.is_directory()) {
            tree[name] = "folder";
        } else {
            tree[name] = read_bytes(e.path().string());
        }
    }
    return tree;
}

void write_bytes(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, closed at the end of the statement, so the bytes are written out
    // before the return.
    std::ofstream(path, std::ios::binary) << bytes;
}

bool temporary_file_left(const std::filesystem::path& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().filename().string().starts_with(".yammo-")) {
            return true;
        }
    }
    return false;
}

bool saving_in(pid_t pid, const std::filesystem::path& dir) {
    // This test does not look at pid: a temporary file left by any process counts.
    if (temporary_file_left(dir)) {
        return true;
    }
    // The file being saved has no name yet; the process holds it open, in `dir`, as "#inode (deleted)".
    const std::string folder = std::filesystem::canonical(dir).string() + "/";
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code ec;
    // With the error code, a process already gone gives an empty listing, and so false.
    for (const auto& fd : std::filesystem::directory_iterator(fds, ec)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
        // A descriptor closed since the listing sets ec and is passed over. The folder was made
        // canonical because these targets are full real paths.
        if (!ec && target.starts_with(folder + "#")) {
            return true;
        }
    }
    return false;
}

bool save_under_way(pid_t pid, const std::filesystem::path& dir) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (saving_in(pid, dir)) {
            return true;
        }
        // A save that begins and ends between two looks goes unseen, so the files saved must be
        // large enough to last.
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // leaves the cores to the save
    }
    return false;
}

sample read_recording(const std::string& path) {
    sample pairs;
    read_recording_pairs(path, pairs);
    return pairs;
}

} // namespace yammo
