#include "audio/output_format.h"

#include "audio/sample_rate.h"
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include <sndfile.h>

#include "error.h"

namespace yammo {

// A file in memory that libsndfile writes into as if it were on disk.
struct memory_file {
    std::string bytes;
    sf_count_t at = 0;
};

namespace {

sf_count_t memory_length(void* data) {
    return static_cast<sf_count_t>(static_cast<memory_file*>(data)->bytes.size());
}
sf_count_t memory_seek(sf_count_t offset, int whence, void* data) {
    auto& m = *static_cast<memory_file*>(data);
    const sf_count_t base = whence == SEEK_SET   ? 0
                            : whence == SEEK_CUR ? m.at
                                                 : static_cast<sf_count_t>(m.bytes.size());
    m.at = std::max<sf_count_t>(0, base + offset);
    return m.at;
}
sf_count_t memory_read(void* to, sf_count_t count, void* data) {
    auto& m = *static_cast<memory_file*>(data);
    const auto size = static_cast<sf_count_t>(m.bytes.size());
    const sf_count_t n = std::clamp<sf_count_t>(size - m.at, 0, count);
    std::memcpy(to, m.bytes.data() + m.at, static_cast<std::size_t>(n));
    m.at += n;
    return n;
}
sf_count_t memory_write(const void* from, sf_count_t count, void* data) {
    auto& m = *static_cast<memory_file*>(data);
    const auto end = static_cast<std::size_t>(m.at + count);
    if (end > m.bytes.size()) {
        m.bytes.resize(end);
    }
    std::memcpy(m.bytes.data() + m.at, from, static_cast<std::size_t>(count));
    m.at += count;
    return count;
}
sf_count_t memory_tell(void* data) {
    return static_cast<memory_file*>(data)->at;
}

} // namespace

namespace {

// Each format's name, which is also its file extension.
constexpr std::pair<output_format, const char*> format_names[] = {{output_format::wav, "wav"},
                                                                  {output_format::flac, "flac"},
                                                                  {output_format::ogg, "ogg"},
                                                                  {output_format::mp3, "mp3"}};

} // namespace

std::optional<output_format> format_named(const std::string& name) {
    for (const auto& [format, text] : format_names) {
        if (name == text) {
            return format;
        }
    }
    return std::nullopt;
}

std::string format_name(output_format format) {
    for (const auto& [known, text] : format_names) {
        if (known == format) {
            return text;
        }
    }
    return "wav";
}

output_format format_for(const std::string& path, std::optional<output_format> asked) {
    if (asked) {
        return *asked;
    }
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension.size() > 1 ? format_named(extension.substr(1)).value_or(output_format::wav)
                                : output_format::wav;
}

compressed_encoder::compressed_encoder(output_format format, const std::string& name)
    : format(format), name(name), memory(std::make_unique<memory_file>()) {
    SF_INFO info{};
    info.samplerate = SAMPLE_RATE;
    info.channels = 2;
    info.format = format == output_format::flac  ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                  : format == output_format::ogg ? SF_FORMAT_OGG | SF_FORMAT_VORBIS
                                                 : SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    static SF_VIRTUAL_IO io{memory_length, memory_seek, memory_read, memory_write, memory_tell};
    file = sf_open_virtual(&io, SFM_WRITE, &info, memory.get());
    if (file == nullptr) {
        throw yammo_error(name, std::string("cannot encode: ") + sf_strerror(nullptr));
    }
}

compressed_encoder::~compressed_encoder() {
    if (file != nullptr) {
        sf_close(file);
    }
}

void compressed_encoder::take(const sample::value* left, const sample::value* right, std::size_t n) {
    // 16-bit values go in as they are, so that FLAC keeps every one exactly; MP3 is handed floats,
    // since libsndfile 1.2.0 distorts MP3 written from 16-bit values.
    constexpr std::size_t block = 1 << 14;
    for (std::size_t first = 0; first < n; first += block) {
        const std::size_t count = std::min(block, n - first);
        sf_count_t written = 0;
        if (format == output_format::mp3) {
            floats.resize(2 * count);
            for (std::size_t i = 0; i < count; ++i) {
                floats[2 * i] = static_cast<float>(left[first + i]) / 32768.0F;
                floats[2 * i + 1] = static_cast<float>(right[first + i]) / 32768.0F;
            }
            written = sf_writef_float(file, floats.data(), static_cast<sf_count_t>(count));
        } else {
            shorts.resize(2 * count);
            for (std::size_t i = 0; i < count; ++i) {
                shorts[2 * i] = left[first + i];
                shorts[2 * i + 1] = right[first + i];
            }
            written = sf_writef_short(file, shorts.data(), static_cast<sf_count_t>(count));
        }
        if (written != static_cast<sf_count_t>(count)) {
            throw yammo_error(name, std::string("cannot encode: ") + sf_strerror(file));
        }
    }
}

std::string compressed_encoder::finish() {
    if (memory->bytes.empty() && format != output_format::ogg) {
        // No audio at all still makes a file with its header: FLAC's stream info, MP3's info frame.
        // (Vorbis writes its headers anyway.)
        sf_command(file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    }
    sf_close(file);
    file = nullptr;
    return std::move(memory->bytes);
}

} // namespace yammo
