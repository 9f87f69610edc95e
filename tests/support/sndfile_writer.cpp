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
        sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    }
    std::vector<float> values;
    for (int i = 0; i < pairs.getLength(); ++i) {
        values.push_back(static_cast<float>(pairs.getLeft(i)) / 32768.0F);
        if (channels == 2) {
            values.push_back(static_cast<float>(pairs.getRight(i)) / 32768.0F);
        }
    }
    // Floats, as libsndfile 1.2.0 distorts MP3 written from 16-bit values; a PCM file gets them back
    // exactly.
    const bool ok = sf_writef_float(file, values.data(), pairs.getLength()) == pairs.getLength();
    sf_close(file);
    return ok;
}

} // namespace yammo
