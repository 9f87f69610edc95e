/*
 * Serves a WAV's data bytes directly as pairs, without decoding. map_plain_wav checks that the
 * file's layout matches the one in memory and maps it; mapped_wav_frames wraps such a sample in a
 * reader that copies frames out from a current position.
 */
#include "audio/mapped_wav.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "audio/mapped_pairs.h"
#include "audio/sample_rate.h"

namespace yammo {

namespace {

class mapped_frames : public frame_reader {
  public:
    explicit mapped_frames(sample pairs) : pairs(std::move(pairs)) {}

    reader_abilities abilities() const override { return {true, true, false}; }
    frame_layout layout() const override { return {pairs.rate(), 2, pairs.getLength(), 0}; }

    bool seek(std::int64_t first) override {
        at = first;
        // The length itself is a valid position: the next read there returns 0.
        return first >= 0 && first <= pairs.getLength();
    }

    std::size_t read(std::int16_t* to, std::size_t n) override {
        // Cuts the request to what is left: of 1000 pairs, a read of 256 at 900 gives 100.
        const auto count = static_cast<std::size_t>(
            std::clamp<std::int64_t>(pairs.getLength() - at, 0, static_cast<std::int64_t>(n)));
        const sample::value* from = pairs.pair_values() + 2 * at;
        std::copy(from, from + 2 * count, to);
        at += static_cast<std::int64_t>(count);
        return count;
    }

  private:
    sample pairs;
    std::int64_t at = 0;
};

} // namespace

std::optional<sample> map_plain_wav(const WavFileForIO& wav, int fd, const std::string& name, bool any_rate) {
    const wav_format f = wav.format();
    if (std::endian::native != std::endian::little || f.format_tag != format_pcm || f.channels != 2 ||
        f.bits_per_sample != 16 || (f.sample_rate != SAMPLE_RATE && !any_rate) ||
        wav.get_data_offset() % 2 != 0) {
        return std::nullopt;
    }
    // The division drops an incomplete last pair: 4003 data bytes map as 1000 pairs.
    std::optional<sample> pairs = map_pairs(fd, wav.get_data_offset(), wav.get_data_size() / 4, name);
    if (pairs) {
        pairs->set_rate(static_cast<int>(f.sample_rate));
    }
    return pairs;
}

std::unique_ptr<frame_reader> mapped_wav_frames(sample pairs) {
    return std::make_unique<mapped_frames>(std::move(pairs));
}

} // namespace yammo
