/*
 * Sends a header first, then raw 16-bit pairs as they come. For a file, `pairs` counts what has
 * been written and `in_header` what the header admits to; sentence_end() and finish() bring the
 * second up to the first. Once `stop` or a lost reader ends the stream, take() drops its input.
 */
#include "audio/streamed_wav_writer.h"

#include "audio/little_endian.h"
#include "audio/wav_writer.h"

namespace yammo {

streamed_wav_writer::streamed_wav_writer(const std::string& path, std::function<bool()> stop)
    : path(path), file(path), stop(std::move(stop)) {
    auto header = canonical_wav_header(0);
    if (!file.is_file()) {
        put_u32(&header[4], 0xFFFFFFFF);
        put_u32(&header[40], 0xFFFFFFFF);
    }
    reader_gone = !file.write(header.data(), header.size());
}

void streamed_wav_writer::take(const value* left, const value* right, std::size_t n) {
    if (!stopped && stop && stop()) {
        stopped = true; // the sentence is cut here
    }
    if (ended()) {
        return;
    }
    try {
        reader_gone = !file.write(data.bytes_of(left, right, n), 4 * n);
    } catch (...) {
        if (file.is_file()) {
            // With 1000 pairs in the header this cuts to 4044 bytes, so whole blocks written since
            // the last update go too.
            file.cut_to(44 + 4 * static_cast<std::uint64_t>(in_header)); // back to what the header says
        }
        throw;
    }
    if (!reader_gone) {
        pairs += static_cast<std::int64_t>(n);
    }
}

void streamed_wav_writer::update_header() {
    if (file.is_file() && in_header != pairs) {
        const auto header = canonical_wav_header(pairs);
        file.write_at(0, header.data(), header.size());
        in_header = pairs;
    }
}

void streamed_wav_writer::sentence_end() {
    update_header();
}

void streamed_wav_writer::finish() {
    update_header();
    file.close();
}

} // namespace yammo
