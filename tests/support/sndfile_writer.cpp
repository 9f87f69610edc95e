/*
 * Opens the file with libsndfile, lays the pairs out as interleaved 16-bit values and writes them
 * in one call, as floats for MP3. False means the file could not be opened or fewer frames were
 * taken than given.
 */
#include "support/sndfile_writer.h"

#include <vector>

#include <sndfile.h>

namespace yammo {

bool write_with_libsndfile(const std::string& path, const sample& pairs, int format, int rate, int channels,
                           bool variable) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        return false;
    }
    if (variable) {
        int mode = SF_BITRATE_MODE_VARIABLE;
        // The answer is not looked at, so an encoder that refuses the mode does not make the call
        // fail.
        sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    }
    std::vector<short> values;
    for (int i = 0; i < pairs.getLength(); ++i) {
        values.push_back(static_cast<short>(pairs.getLeft(i)));
        if (channels == 2) {
            values.push_back(static_cast<short>(pairs.getRight(i)));
        }
    }
    bool ok = false;
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
        // libsndfile 1.2.0 distorts MP3 written from 16-bit values; floats come out right.
        std::vector<float> floats(values.begin(), values.end());
        for (float& f : floats) {
            // Floats run from -1 to 1 in libsndfile: 16384 becomes 0.5.
            f /= 32768.0F;
        }
        ok = sf_writef_float(file, floats.data(), pairs.getLength()) == pairs.getLength();
    } else {
        // The writef calls count frames, not values, so the length is the same for one channel or
        // two.
        ok = sf_writef_short(file, values.data(), pairs.getLength()) == pairs.getLength();
    }
    sf_close(file);
    return ok;
}

} // namespace yammo
