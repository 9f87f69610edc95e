/*
 * Maps between output formats, their names and file extensions, and the sample rates their
 * encoders take. One table, format_names, serves the lookups both ways, the list of formats and
 * the text for messages, so a format added there appears in all of them. format_for settles the
 * format of a path by weighing its extension against the one asked for.
 */
#include "audio/output_format.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>
#include <vector>

namespace yammo {

namespace {

// Each format's name, which is also its file extension.
constexpr std::pair<output_format, const char*> format_names[] = {
    {output_format::wav, "wav"},   {output_format::flac, "flac"}, {output_format::ogg, "ogg"},
    {output_format::opus, "opus"}, {output_format::mp3, "mp3"},   {output_format::aiff, "aiff"}};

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
    // Reached only by a value missing from the table.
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
        // No joiner stands before the first name, `last_joiner` before the last and a comma before
        // the others; with six names, k = 5 takes `last_joiner`.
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
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char may hold for non-ASCII bytes.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The extension keeps its dot, so a size of 1 is a name ending in a bare dot, such as "take.",
    // treated as having none.
    if (extension.size() <= 1) {
        return asked.value_or(output_format::wav);
    }
    // The table holds only "aiff", so the short spelling is matched here; for the rest substr(1)
    // drops the dot.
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
    const std::vector<int> rates = rates_taken(output_format::opus);
    return std::find(rates.begin(), rates.end(), rate) != rates.end();
}

std::vector<int> rates_taken(output_format format) {
    switch (format) {
    case output_format::opus:
        return {8000, 12000, 16000, 24000, opus_rate};
    case output_format::mp3:
        return {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    // Empty means no restriction here, not that no rate is taken.
    default:
        return {};
    }
}

} // namespace yammo
