#include "audio/WavFileForIO.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "error.h"

// Inputs the fuzzer once found troublesome: each must be refused or decoded, never crash.
TEST(FuzzRegressions, KeptInputsAreRefusedOrDecoded) {
    const std::filesystem::path dir =
        std::filesystem::path(YAMMO_SOURCE_DIR) / "tests/audio/fuzz_regressions";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".wav") {
            continue;
        }
        SCOPED_TRACE(entry.path().filename().string());
        try {
            WavFileForIO file(entry.path().string());
            sample pairs;
            file.export_sample(pairs);
        } catch (const yammo_error& e) {
            EXPECT_EQ(e.file(), entry.path().string());
        }
    }
}
