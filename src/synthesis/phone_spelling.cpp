#include "synthesis/phone_spelling.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "analysis/fundamental.h"
#include "analysis/recogniser.h"
#include "audio/sample_rate.h"
#include "error.h"

namespace yammo {

namespace {

// A pronouncing dictionary as PocketSphinx's: a line "word P1 P2 ...", and "word(2) ..." for another
// pronunciation. Held as the file's text and a map into it.
class pronouncing_dictionary {
  public:
    explicit pronouncing_dictionary(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            throw yammo_error(path, std::string("the dictionary cannot be read: ") + std::strerror(errno));
        }
        std::ostringstream all;
        all << in.rdbuf();
        text = std::move(all).str();
        const std::string_view view(text);
        for (std::size_t from = 0; from < view.size();) {
            const std::size_t end = std::min(view.find('\n', from), view.size());
            std::string_view line = view.substr(from, end - from);
            from = end + 1;
            const std::size_t gap = line.find_first_of(" \t");
            if (gap == std::string_view::npos || gap == 0) {
                continue;
            }
            std::string_view word = line.substr(0, gap);
            if (const std::size_t paren = word.find('('); paren != std::string_view::npos && paren > 0) {
                word = word.substr(0, paren);
            }
            entries.emplace(word, line.substr(gap + 1)); // the first pronunciation stays
        }
    }

    std::optional<std::vector<std::string>> phones(const std::string& word) const {
        const auto found = entries.find(word);
        if (found == entries.end()) {
            return std::nullopt;
        }
        std::vector<std::string> list;
        std::istringstream in{std::string(found->second)};
        for (std::string p; in >> p;) {
            list.push_back(p);
        }
        if (list.empty()) {
            return std::nullopt;
        }
        return list;
    }

  private:
    std::string text;
    std::unordered_map<std::string_view, std::string_view> entries;
};

const pronouncing_dictionary& dictionary_at(const std::string& path) {
    static std::mutex guard;
    static std::map<std::string, std::unique_ptr<const pronouncing_dictionary>> loaded;
    const std::lock_guard<std::mutex> hold(guard);
    auto& d = loaded[path];
    if (!d) {
        try {
            d = std::make_unique<const pronouncing_dictionary>(path);
        } catch (...) {
            loaded.erase(path);
            throw;
        }
    }
    return *d;
}

std::string dictionary_key(std::string_view word) {
    while (!word.empty() && std::isspace(static_cast<unsigned char>(word.front()))) {
        word.remove_prefix(1);
    }
    while (!word.empty() && std::isspace(static_cast<unsigned char>(word.back()))) {
        word.remove_suffix(1);
    }
    std::string f(word);
    for (char& c : f) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return f;
}

// What the joins are measured by at a take's two ends, read once for each take that could be chosen.
struct phone_take_ends {
    double start_db = 0;
    double end_db = 0;
    std::optional<float> f0;
};

// The RMS in dB (of one value) over the pairs [from, to) of the mix of both channels.
double edge_level_db(const sample& recording, std::int64_t from, std::int64_t to) {
    from = std::clamp<std::int64_t>(from, 0, recording.getLength());
    to = std::clamp<std::int64_t>(to, from, recording.getLength());
    double sum = 0;
    for (auto i = static_cast<int>(from); i < static_cast<int>(to); ++i) {
        const double v = (recording.getLeft(i) + recording.getRight(i)) / 2.0;
        sum += v * v;
    }
    const double rms = to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
    return 20 * std::log10(rms + 1);
}

// A join is heard over its first and last 10 ms.
constexpr int join_edge_pairs = SAMPLE_RATE / 100;

phone_take_ends ends_of_take(const phone_take& t, const sample& recording) {
    const std::int64_t edge = std::min<std::int64_t>(join_edge_pairs, t.count);
    const std::int64_t end = t.first + t.count;
    return {edge_level_db(recording, t.first, t.first + edge), edge_level_db(recording, end - edge, end),
            fundamental_of(recording, static_cast<int>(t.first), static_cast<int>(end))};
}

// Of each phone's takes, only these many of the least target cost are joined: on an hour's thousands of
// takes of a phone, measuring every one's ends took 1.6 s a word, these 0.5 s, and bench/spell's words
// were told apart as often (200 lost two words of ten).
constexpr std::size_t candidates_kept = 600;

bool recorded_in_a_row(const phone_take& a, const phone_take& b) {
    return a.first + a.count == b.first;
}

} // namespace

std::optional<std::vector<std::string>> phones_of(std::string_view word, const std::string& dictionary) {
    const std::string key = dictionary_key(word);
    if (key.empty()) {
        return std::nullopt;
    }
    return dictionary_at(dictionary.empty() ? find_speech_model("").dictionary : dictionary).phones(key);
}

std::optional<std::vector<phone_take>> choose_phone_takes(const std::vector<std::string>& phones,
                                                          std::span<const phone_take> inventory,
                                                          const sample& recording,
                                                          const spelling_costs& costs) {
    if (phones.empty()) {
        return std::nullopt;
    }
    std::map<std::string, std::vector<std::size_t>> takes_of;
    for (const std::string& p : phones) {
        takes_of[p];
    }
    for (std::size_t k = 0; k < inventory.size(); ++k) {
        if (const auto found = takes_of.find(inventory[k].phone); found != takes_of.end()) {
            found->second.push_back(k);
        }
    }
    std::map<std::string, double> median_length;
    for (const auto& [phone, list] : takes_of) {
        if (list.empty()) {
            return std::nullopt;
        }
        std::vector<std::int64_t> lengths;
        for (const std::size_t k : list) {
            lengths.push_back(inventory[k].count);
        }
        std::nth_element(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2),
                         lengths.end());
        median_length[phone] = static_cast<double>(lengths[lengths.size() / 2]);
    }
    // The phone said before and after take k, or nothing where a silence was.
    const auto recorded_before = [&](std::size_t k) {
        return k > 0 && recorded_in_a_row(inventory[k - 1], inventory[k]) ? inventory[k - 1].phone
                                                                          : std::string();
    };
    const auto recorded_after = [&](std::size_t k) {
        return k + 1 < inventory.size() && recorded_in_a_row(inventory[k], inventory[k + 1])
                   ? inventory[k + 1].phone
                   : std::string();
    };
    // Take k as the word's phone i: a phone sounds of the phones around it, so a take said between
    // the same ones as the word's joins them best.
    const auto target = [&](std::size_t k, std::size_t i) {
        const phone_take& t = inventory[k];
        const double stretch = std::abs(std::log2(static_cast<double>(std::max<std::int64_t>(1, t.count)) /
                                                  std::max(1.0, median_length[t.phone])));
        const std::string before = i > 0 ? phones[i - 1] : std::string();
        const std::string after = i + 1 < phones.size() ? phones[i + 1] : std::string();
        const double other_context =
            ((recorded_before(k) != before ? 1 : 0) + (recorded_after(k) != after ? 1 : 0)) / 2.0;
        return costs.confidence * (1 - std::clamp(t.confidence, 0.0, 1.0)) + costs.length * stretch +
               costs.context * other_context;
    };
    // Each phone's takes that could be chosen: those of least target cost, in input order.
    std::vector<std::vector<std::size_t>> candidates(phones.size());
    std::unordered_map<std::size_t, phone_take_ends> ends;
    for (std::size_t i = 0; i < phones.size(); ++i) {
        std::vector<std::pair<double, std::size_t>> ranked;
        for (const std::size_t k : takes_of[phones[i]]) {
            ranked.emplace_back(target(k, i), k);
        }
        const std::size_t kept = std::min(ranked.size(), candidates_kept);
        std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(kept), ranked.end());
        for (std::size_t r = 0; r < kept; ++r) {
            candidates[i].push_back(ranked[r].second);
            if (!ends.contains(ranked[r].second)) {
                ends.emplace(ranked[r].second, ends_of_take(inventory[ranked[r].second], recording));
            }
        }
        std::sort(candidates[i].begin(), candidates[i].end());
    }
    const auto join = [&](std::size_t a, std::size_t b) {
        if (recorded_in_a_row(inventory[a], inventory[b])) {
            return 0.0;
        }
        const phone_take_ends& from = ends.at(a);
        const phone_take_ends& to = ends.at(b);
        double cost = costs.splice + std::abs(from.end_db - to.start_db) / costs.level_db;
        if (from.f0 && to.f0) {
            cost += std::abs(12 * std::log2(*from.f0 / *to.f0)) / costs.f0_semitones;
        }
        return cost;
    };
    // best[i][c]: the least cost of phones 0..i ending in the c-th take of phone i; back[i][c] the take
    // of phone i - 1 it came from.
    std::vector<std::vector<double>> best(phones.size());
    std::vector<std::vector<std::size_t>> back(phones.size());
    const std::vector<std::size_t>* before = nullptr;
    for (std::size_t i = 0; i < phones.size(); ++i) {
        const std::vector<std::size_t>& now = candidates[i];
        best[i].assign(now.size(), std::numeric_limits<double>::infinity());
        back[i].assign(now.size(), 0);
        for (std::size_t c = 0; c < now.size(); ++c) {
            const double own = target(now[c], i);
            if (before == nullptr) {
                best[i][c] = own;
                continue;
            }
            for (std::size_t p = 0; p < before->size(); ++p) {
                const double cost = best[i - 1][p] + join((*before)[p], now[c]) + own;
                if (cost < best[i][c]) { // the first of equals: the earliest in the recording
                    best[i][c] = cost;
                    back[i][c] = p;
                }
            }
        }
        before = &now;
    }
    std::size_t c = static_cast<std::size_t>(std::min_element(best.back().begin(), best.back().end()) -
                                             best.back().begin());
    std::vector<phone_take> chosen(phones.size());
    for (std::size_t i = phones.size(); i-- > 0;) {
        chosen[i] = inventory[candidates[i][c]];
        c = back[i][c];
    }
    return chosen;
}

std::vector<recorded_stretch> spliced_stretches(const std::vector<phone_take>& takes) {
    std::vector<recorded_stretch> stretches;
    for (const phone_take& t : takes) {
        if (!stretches.empty() && stretches.back().first + stretches.back().count == t.first) {
            stretches.back().count += t.count;
        } else {
            stretches.push_back({t.first, t.count});
        }
    }
    return stretches;
}

std::optional<std::vector<phone_take>>
spell_from_phones(std::string_view word, std::span<const phone_take> inventory, const sample& recording) {
    const auto phones = phones_of(word);
    if (!phones) {
        return std::nullopt;
    }
    return choose_phone_takes(*phones, inventory, recording);
}

} // namespace yammo
