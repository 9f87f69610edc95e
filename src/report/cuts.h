#pragma once

#include <string>
#include <vector>

#include "platform/committed_together.h"
#include "report/run_record.h"

namespace yammo {

// Writes every word and every pause of the input as a file of its own in the request's split folder
// (made if missing), in input order, with an index.csv that lists them. The cuts an earlier split left
// there, as its index lists them, are removed first; every file is made new, never written over. Each file
// holds the record's own pairs, widened as the words are cut. A file that cannot be written is an error
// naming it; the files already written stay, and the index lists them.
//
//     0001-C-12.345.wav   the first cut: a word of class C starting at 12.345 s
//     0002-pause-12.900.wav
//     index.csv            file,kind,class,start_s,end_s,frequency_hz
void write_cuts(const run_record& record);

// The same for several recordings into one folder, with one index: each recording's cuts are named
// with its prefix in front ("2-0001-C-12.345.wav"). A cut that cannot be written is an error naming
// it, after the index is written with what was.
//
//     cut_writer cuts(request);            // the earlier split's cuts removed
//     cuts.add(record_of_recording, "2-"); // its input the recording itself
//     cuts.finish();                       // index.csv
class cut_writer {
  public:
    explicit cut_writer(const run_request& request);
    void add(const run_record& record, const std::string& prefix);
    // Puts every cut written on the disk under its name, then the index of those that are.
    void finish();

  private:
    void write_index();

    std::string folder;
    std::string index;              // the lines of index.csv so far
    std::vector<std::string> lines; // of every cut written, in order
    std::size_t listed = 0;         // of those, how many the index holds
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
