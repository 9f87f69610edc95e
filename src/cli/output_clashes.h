#pragma once

#include <string>
#include <vector>

#include "cli/options.h"

namespace yammo {

// The rules of the names a batch run writes, checked before any work: every file it writes can be
// written and takes nothing that must stay, not a recording, not another of the run's files. Files are
// told apart by device and inode, through links (a file still to be made by the folder it would be made
// in), and every check is a look-up in one set, so a corpus of thousands costs no more than a moment.
// Each failure is a yammo_error that names the file.
//
//     check_targets(o, output, cuts_only);              // one recording, o.input
//     check_targets(o, output, cuts_only, &recordings); // a corpus: each label track numbered

// `output` is the output's name, empty when `cuts_only`; the cuts' folder is made here when it is missing
// (and removed again when a later rule fails).
void check_targets(const batch_options& o, const std::string& output, bool cuts_only,
                   const std::vector<std::string>* corpus = nullptr);

} // namespace yammo
