#include "analysis/aubio_library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "error.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

using namespace yammo;

namespace {

// What the dynamic loader would load to start yammo, all of it, without starting it: aubio (and the
// FFmpeg behind it) is opened only by a run that measures F0.
TEST(AubioLibrary, IsNotAmongTheLibrariesYammoStartsWith) {
    scratch_dir dir;
    const auto r =
        run_yammo(dir.path(), "", {"--version"}, [] { ::setenv("LD_TRACE_LOADED_OBJECTS", "1", 1); });
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_NE(r.out.find("libsndfile.so"), std::string::npos) << "not the loader's list:\n" << r.out;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.find("aubio"), std::string::npos) << line;
        EXPECT_EQ(line.find("libavcodec"), std::string::npos) << line;
    }
}

TEST(AubioLibrary, OneThatCannotBeLoadedOrLacksAFunctionIsAnErrorNamingItAndWhatToInstall) {
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        {"libaubio-not-there.so.5",
         "libaubio-not-there.so.5: cannot be loaded, and --pitch f0 measures with it; install the Debian "
         "package libaubio5"},
        {"libsndfile.so.1", "libsndfile.so.1: has no new_aubio_pitch; install aubio 0.4 (libaubio5)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            open_aubio(c.name);
            ADD_FAILURE() << "opened";
        } catch (const yammo_error& e) {
            EXPECT_EQ(e.what(), c.message);
            EXPECT_EQ(e.file(), c.name);
        }
    }
    EXPECT_NE(aubio().new_aubio_pitch, nullptr); // the real one, installed for the tests
}

} // namespace
