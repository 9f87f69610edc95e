#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "corpus/analysed_input.h"

namespace yammo {

struct run_request;

// A folder that keeps each recording's analysis, so that a corpus is analysed once and a later run
// analyses only what is new or changed. One file per recording, named by its absolute path's hash;
// its format is in the manual. An entry is trusted only when it is a plain file that reads back whole,
// has this version, its recording's path, size and modification time and the analysis settings are
// those of now, and every field is of its kind, in its range and consistent with the rest:
// the folder may be shared, and anyone may have put anything there.
//
//     analysis_index index(folder);
//     std::string why;
//     auto found = index.look_up(name, request, why); // nothing: analyse it; `why` says why, if stale
//     const auto before = recording_state_of(name);
//     index.keep(analyse_input(name, request), request, before);
// The name the index keeps a recording's analysis by: its path made absolute, "." and ".." taken out.
std::string absolute_name(const std::string& name);

// What identifies a recording as it stands: its path, size and modification time.
struct recording_state {
    std::string path; // absolute
    std::uintmax_t size = 0;
    std::int64_t mtime_ns = 0; // since the Unix epoch
    bool operator==(const recording_state&) const = default;
};

// The state of the recording now; one that cannot be examined is a yammo_error naming it.
recording_state recording_state_of(const std::string& name);

class analysis_index {
  public:
    static constexpr int version = 3; // 3: the analysis settings kept whole

    // Makes the folder when it is missing, and tries whether an entry can be written there.
    explicit analysis_index(std::string folder);

    // Why no entry can be kept (the folder cannot be made, or cannot be written), found when the index
    // was opened; empty when entries can be kept.
    const std::string& why_unwritable() const { return unwritable; }

    // The recording's analysis, when an entry for it holds one that can be trusted; otherwise nothing,
    // with `why` saying what was wrong with the entry (empty when there was none).
    std::optional<analysed_input> look_up(const std::string& name, const run_request& request,
                                          std::string& why) const;

    // Keeps the analysis, in place of whatever stood at the recording's entry, when the recording is still
    // as it was `before` the analysis; true when it was kept. An entry that cannot be written is a
    // yammo_error naming it.
    bool keep(const analysed_input& input, const run_request& request, const recording_state& before) const;

    // The entry's file for the recording `name`.
    std::string entry_path(const std::string& name) const;

  private:
    std::string folder;
    std::string unwritable;
};

} // namespace yammo
