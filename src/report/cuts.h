#pragma once

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/committed_together.h"
#include "platform/stop_signals.h"
#include "report/run_record.h"

namespace yammo {

// Writes every word and every pause of the input as a file of its own in the request's split folder
// (made if missing), in input order, with an index.csv that lists them. Each file holds the record's own
// pairs, widened as the words are cut; every file is made new, never written over.
//
//     0001-C-12.345.wav   the first cut: a word of class C starting at 12.345 s
//     0002-pause-12.900.wav
//     index.csv            file,kind,class,start_s,end_s,frequency_hz
//
// A split that comes after another replaces it in this order, so that nothing of the earlier one goes
// before the new one is there: every new cut is written (an earlier cut of the same name removed just
// before its successor is named), then the new index.csv in one step, and only then the earlier cuts
// that remain. SIGINT or SIGTERM stop it between two cuts, and a file that cannot be written ends it,
// with the folder whole: an index.csv that lists exactly the cuts there, this split's and the earlier
// one's that none replaced. No order of many files survives SIGKILL whole, so every name the split may
// leave (the earlier cuts, then each new one before it is named) is first noted in .index.csv.pending,
// removed at the end. A killed split may leave cuts no index lists; the next split takes such a cut
// as its own only when that file names it, removes it first, and refuses any other, as the user's.
void write_cuts(const run_record& record);

struct earlier_split;

// The same for several recordings into one folder, with one index: each recording's cuts are named
// with its prefix in front ("2-0001-C-12.345.wav").
//
//     cut_writer cuts(request);            // the folder checked again; SIGINT and SIGTERM stop it
//     cuts.add(record_of_recording, "2-"); // its input the recording itself
//     cuts.finish();                       // index.csv, then the earlier split's cuts removed
class cut_writer {
  public:
    explicit cut_writer(const run_request& request);
    ~cut_writer();
    cut_writer(const cut_writer&) = delete;
    cut_writer& operator=(const cut_writer&) = delete;
    void add(const run_record& record, const std::string& prefix);
    // Puts every cut written on the disk under its name, then the index of those that are.
    void finish();

  private:
    void note_pending(const std::string& names);
    void end_early() noexcept;
    void finish_partly();
    void write_index(const std::string& text);

    std::string folder;
    std::unique_ptr<earlier_split> earlier;
    std::set<std::string> replaced; // earlier cuts removed for a new one of their name
    std::vector<std::pair<std::string, std::string>> lines; // name and index line of every cut written
    int pending = -1;                                       // .index.csv.pending, open to add to
    bool done = false;
    stop_on_signals stop;
    committed_together written;
};

// A file the run reads or writes besides the cuts, and how a message names its part in the run.
struct named_file {
    std::string path;
    std::string role; // "the input", "-o", "--json", ...
};

// Before any work: makes the folder for the cuts if it is missing and checks that the cuts can go
// there without taking anything. A name a cut or the index would take must belong to no file of
// `others` (by device and inode, through links) and to no file but the cuts an earlier split's
// index.csv lists, which the new split replaces; a link, FIFO or device there is never written
// through. What breaks that is a yammo_error naming it, and a folder made here is removed again.
// True when the folder was made here.
bool prepare_cut_folder(const std::string& folder, const std::vector<named_file>& others);

} // namespace yammo
