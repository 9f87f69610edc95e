#include "analysis/aubio_library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <dlfcn.h>
#include <sndfile.h>

#include "support/run_program.h"
#include "support/tones_test.h"

using namespace yammo;

namespace {

class AubioLibrary : public tones_test {};

// What the dynamic loader would load to start yammo, all of it, without starting it: aubio (and the
// FFmpeg behind it) is opened only by a run that measures F0.
TEST_F(AubioLibrary, IsNotAmongTheLibrariesYammoStartsWith) {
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

// The loader is pointed at a folder whose libaubio.so.5 is no library, or a library without aubio's
// functions (libsndfile's): --pitch f0 fails before any reading, with one line and nothing written,
// and a run that does not measure F0 never notices.
TEST_F(AubioLibrary, WhereItCannotBeLoadedF0FailsAtOnceNamingItAndWhatToInstall) {
    const std::filesystem::path broken = dir.path() / "broken";
    const std::filesystem::path other = dir.path() / "other";
    std::filesystem::create_directories(broken);
    std::filesystem::create_directories(other);
    std::ofstream(broken / "libaubio.so.5").flush(); // empty: the loader stops at it
    Dl_info sndfile{};
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&sf_version_string), &sndfile), 0);
    std::filesystem::create_symlink(std::filesystem::canonical(sndfile.dli_fname), other / "libaubio.so.5");
    const struct {
        std::filesystem::path folder;
        std::string error;
    } cases[] = {
        {broken,
         "yammo: libaubio.so.5: cannot be loaded, and --pitch f0 measures with it; install the Debian "
         "package libaubio5\n"},
        {other, "yammo: libaubio.so.5: has no new_aubio_pitch; install aubio 0.4 (libaubio5)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.string());
        const std::string folder = c.folder.string();
        const auto with_folder = [&folder] { ::setenv("LD_LIBRARY_PATH", folder.c_str(), 1); };
        const auto f0 = run_yammo(dir.path(), "", {"--pitch", "f0", "-s", "2", "-o", "out.wav", "tones.wav"},
                                  with_folder);
        EXPECT_EQ(f0.status, 1);
        EXPECT_EQ(f0.out, "");
        EXPECT_EQ(f0.err, c.error);
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.wav")));
        const auto zc =
            run_yammo(dir.path(), "", {"-q", "-s", "2", "-o", "zc.wav", "tones.wav"}, with_folder);
        EXPECT_EQ(zc.status, 0) << zc.err;
        std::filesystem::remove(dir.file("zc.wav"));
    }
}

} // namespace
