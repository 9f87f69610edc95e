#pragma once

#include "report/run_record.h"

namespace yammo {

// Writes every word and every pause of the input as a file of its own in the request's split folder
// (made if missing), in input order, with an index.csv that lists them. Each file holds the record's own
// pairs, widened as the words are cut. A file that cannot be written is an error naming it; the files
// already written stay, and the index lists them.
//
//     0001-C-12.345.wav   the first cut: a word of class C starting at 12.345 s
//     0002-pause-12.900.wav
//     index.csv            file,kind,class,start_s,end_s,frequency_hz
void write_cuts(const run_record& record);

// Makes the folder for the cuts if it is missing; a file in its place, or a folder that cannot be
// made, is a yammo_error naming it.
void make_cut_folder(const std::string& folder);

} // namespace yammo
