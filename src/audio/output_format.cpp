#include "audio/output_format.h"

#include "audio/sample_rate.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include <sndfile.h>

#include "audio/resample.h"
#include "error.h"

namespace yammo {

// A file in memory that libsndfile writes into as if it were on disk; or, with `to`, the bytes go on
// to a streamed file as they come, and what is written again over them (a header brought up to date at
// the end) goes there too when it is a file, and is dropped on a pipe.
struct memory_file {
    std::string bytes;
    sf_count_t at = 0;
    streamed_file* to = nullptr;
    sf_count_t length = 0; // what went on to `to`
};

namespace {

sf_count_t memory_length(void* data) {
    const auto& m = *static_cast<memory_file*>(data);
    return m.to != nullptr ? m.length : static_cast<sf_count_t>(m.bytes.size());
}
sf_count_t memory_seek(sf_count_t offset, int whence, void* data) {
    auto& m = *static_cast<memory_file*>(data);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m.at : memory_length(data);
    m.at = std::max<sf_count_t>(0, base + offset);
    return m.at;
}
sf_count_t memory_read(void* to, sf_count_t count, void* data) {
    auto& m = *static_cast<memory_file*>(data);
    if (m.to != nullptr) {
        return 0; // what went on is not kept
    }
    const auto size = static_cast<sf_count_t>(m.bytes.size());
    const sf_count_t n = std::clamp<sf_count_t>(size - m.at, 0, count);
    std::memcpy(to, m.bytes.data() + m.at, static_cast<std::size_t>(n));
    m.at += n;
    return n;
}
sf_count_t memory_write(const void* from, sf_count_t count, void* data) {
    auto& m = *static_cast<memory_file*>(data);
    if (m.to != nullptr) {
        const auto* bytes = static_cast<const char*>(from);
        const sf_count_t again = std::clamp<sf_count_t>(m.length - m.at, 0, count);
        if (again > 0 && m.to->is_file()) {
            m.to->write_at(static_cast<std::uint64_t>(m.at), bytes, static_cast<std::size_t>(again));
        }
        if (count > again) {
            m.to->write(bytes + again,
                        static_cast<std::size_t>(count - again)); // a reader gone is seen later
            m.length += count - again;
        }
        m.at += count;
        return count;
    }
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
constexpr std::pair<output_format, const char*> format_names[] = {
    {output_format::wav, "wav"},   {output_format::flac, "flac"}, {output_format::ogg, "ogg"},
    {output_format::opus, "opus"}, {output_format::mp3, "mp3"},   {output_format::aiff, "aiff"}};

// The rate Opus encodes at, the nearest of its own to 44.1 kHz.
constexpr int opus_rate = 48000;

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

std::vector<output_format> every_output_format() {
    std::vector<output_format> formats;
    for (const auto& [format, text] : format_names) {
        formats.push_back(format);
    }
    return formats;
}

std::string format_names_text(const std::string& before_each, const std::string& last_joiner) {
    std::string text;
    for (std::size_t k = 0; k < std::size(format_names); ++k) {
        text += (k == 0                             ? ""
                 : k + 1 == std::size(format_names) ? last_joiner
                                                    : ", ") +
                before_each + format_names[k].second;
    }
    return text;
}

std::optional<output_format> format_for(const std::string& path, std::optional<output_format> asked,
                                        std::string* why) {
    std::string extension = path == "-" ? "" : std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension.size() <= 1) {
        return asked.value_or(output_format::wav);
    }
    const std::optional<output_format> named =
        extension == ".aif" ? output_format::aiff : format_named(extension.substr(1));
    if (!named && asked) {
        return asked; // a name of the user's own, with the format said outright
    }
    const auto refuse = [&](const std::string& reason) -> std::optional<output_format> {
        if (why != nullptr) {
            *why = reason;
        }
        return std::nullopt;
    };
    if (!named) {
        return refuse(extension + " names no format yammo writes: name the file " +
                      format_names_text(".", " or ") + ", or give --format");
    }
    if (asked && *asked != *named) {
        return refuse("--format " + format_name(*asked) + " and the extension " + extension +
                      " disagree: the file would not be what its name says");
    }
    return named;
}

bool opus_takes(int rate) {
    return rate == 8000 || rate == 12000 || rate == 16000 || rate == 24000 || rate == opus_rate;
}

compressed_encoder::compressed_encoder(output_format format, const std::string& name, output_shape shape,
                                       streamed_file* to)
    : format(format), name(name), channels(shape.channels), memory(std::make_unique<memory_file>()) {
    memory->to = to;
    if (format == output_format::opus && shape.rate == SAMPLE_RATE) {
        shape.rate = opus_rate; // the nearest Opus has
    }
    SF_INFO info{};
    info.samplerate = shape.rate;
    info.channels = shape.channels;
    switch (format) {
    case output_format::flac:
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        break;
    case output_format::ogg:
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        break;
    case output_format::opus:
        info.format = SF_FORMAT_OGG | SF_FORMAT_OPUS;
        break;
    case output_format::mp3:
        info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
        break;
    case output_format::aiff:
    case output_format::wav: // only where a caller wants WAV through libsndfile
        info.format = (format == output_format::aiff ? SF_FORMAT_AIFF : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
        break;
    }
    if (shape.rate != SAMPLE_RATE) {
        to_file_rate = std::make_unique<rate_converter>(SAMPLE_RATE, shape.rate, 2, name);
    }
    static SF_VIRTUAL_IO io{memory_length, memory_seek, memory_read, memory_write, memory_tell};
    file = sf_open_virtual(&io, SFM_WRITE, &info, memory.get());
    if (file == nullptr) {
        throw yammo_error(name, "cannot encode " + format_name(format) + " at " + std::to_string(shape.rate) +
                                    " Hz: " + sf_strerror(nullptr));
    }
}

compressed_encoder::~compressed_encoder() {
    if (file != nullptr) {
        sf_close(file);
    }
}

void compressed_encoder::take(const sample::value* left, const sample::value* right, std::size_t n) {
    if (!to_file_rate) {
        encode(left, right, 1, n);
        return;
    }
    sample block;
    sample::value* to = block.grow(n);
    for (std::size_t k = 0; k < n; ++k) {
        to[2 * k] = left[k];
        to[2 * k + 1] = right[k];
    }
    converted.clear();
    to_file_rate->convert(block, converted);
    encode(converted.pair_values(), converted.pair_values() + 1, 2,
           static_cast<std::size_t>(converted.getLength()));
}

void compressed_encoder::encode(const sample::value* left, const sample::value* right, std::size_t stride,
                                std::size_t n) {
    // 16-bit values go in as they are, so that FLAC keeps every one exactly; MP3 is handed floats,
    // since libsndfile 1.2.0 distorts MP3 written from 16-bit values.
    constexpr std::size_t block = 1 << 14;
    for (std::size_t first = 0; first < n; first += block) {
        const std::size_t count = std::min(block, n - first);
        sf_count_t written = 0;
        const auto c = static_cast<std::size_t>(channels);
        const auto value = [&](std::size_t i, std::size_t channel) {
            // A mono file takes the mean of the two channels, rounded half away from zero.
            const std::size_t k = (first + i) * stride;
            return c == 2 ? (channel == 0 ? left[k] : right[k])
                          : static_cast<sample::value>(std::lround((left[k] + right[k]) / 2.0));
        };
        if (format == output_format::mp3 || format == output_format::opus) {
            floats.resize(c * count);
            for (std::size_t i = 0; i < count; ++i) {
                for (std::size_t channel = 0; channel < c; ++channel) {
                    floats[c * i + channel] = static_cast<float>(value(i, channel)) / 32768.0F;
                }
            }
            written = sf_writef_float(file, floats.data(), static_cast<sf_count_t>(count));
        } else {
            shorts.resize(c * count);
            for (std::size_t i = 0; i < count; ++i) {
                for (std::size_t channel = 0; channel < c; ++channel) {
                    shorts[c * i + channel] = static_cast<short>(value(i, channel));
                }
            }
            written = sf_writef_short(file, shorts.data(), static_cast<sf_count_t>(count));
        }
        if (written != static_cast<sf_count_t>(count)) {
            throw yammo_error(name, std::string("cannot encode: ") + sf_strerror(file));
        }
    }
}

std::string compressed_encoder::finish() {
    if (to_file_rate) {
        converted.clear();
        to_file_rate->finish(converted);
        encode(converted.pair_values(), converted.pair_values() + 1, 2,
               static_cast<std::size_t>(converted.getLength()));
    }
    if (memory_length(memory.get()) == 0 && format != output_format::ogg) {
        // No audio at all still makes a file with its header: FLAC's stream info, MP3's info frame.
        // (Vorbis writes its headers anyway.)
        sf_command(file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    }
    sf_close(file);
    file = nullptr;
    return std::move(memory->bytes);
}

} // namespace yammo
