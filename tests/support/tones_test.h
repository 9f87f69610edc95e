#pragma once

#include <gtest/gtest.h>

#include "support/recordings.h"
#include "support/scratch_dir.h"

namespace yammo {

// A test run in a scratch folder that holds tones.wav, the tone recording, for yammo to be run on.
class tones_test : public testing::Test {
  protected:
    void SetUp() override { write_wav(dir.file("tones.wav"), tone_recording()); }
    scratch_dir dir;
};

} // namespace yammo
