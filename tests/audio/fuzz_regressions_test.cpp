#include "audio/source.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "error.h"

using namespace yammo;

// Inputs the fuzzer once found troublesome: each must be refused in a message that names it, or
// decoded, never crash.
TEST(FuzzRegressions, KeptInputsAreRefusedOrDecoded) {
    const std::filesystem::path dir =
        std::filesystem::path(YAMMO_SOURCE_DIR) / "tests/audio/fuzz_regressions";
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().filename() == "README.md") {
            continue;
        }
        ++kept;
        SCOPED_TRACE(entry.path().filename().string());
        try {
            sample pairs;
            read_recording_pairs(entry.path().string(), pairs);
        } catch (const yammo_error& e) {
            EXPECT_EQ(e.file(), entry.path().string());
        }
    }
    EXPECT_GT(kept, 0) << "no kept inputs in " << dir;
}
