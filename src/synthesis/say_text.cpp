/*
 * Turns written text into sentences of folded words, each word carrying the pause its punctuation
 * asks for. sentences_of_text goes line by line and token by token: mark_of reads the pause from
 * the token's tail, spelled tries the token as a number, and otherwise it is cut at hyphens and
 * each part goes through folded_word. The last sentence of the result stays open to receive words,
 * and is removed at the end if it got none.
 */
#include "synthesis/say_text.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>

#include "synthesis/numerals.h"

namespace yammo {

namespace {

// Bytes from 0x80 up count as parts of words, so a UTF-8 letter is not cut in pieces. The cast
// matters because isalnum is undefined for a negative char.
bool is_word_character(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || static_cast<unsigned char>(c) >= 0x80;
}

// The pause a token's trailing punctuation asks for, the strongest of them.
pause_mark mark_of(std::string_view token) {
    pause_mark mark = pause_mark::none;
    std::size_t end = token.size();
    // Reads backwards from the end until a word character. A stop replaces a comma but not the
    // reverse, so both "so.," and "so,." give a stop.
    while (end > 0 && !is_word_character(token[end - 1])) {
        const char c = token[--end];
        if (c == '.' || c == '!' || c == '?') {
            mark = pause_mark::stop;
        } else if ((c == ',' || c == ';' || c == ':' || c == '-') && mark == pause_mark::none) {
            mark = pause_mark::comma;
        }
    }
    return mark;
}

// A token that is a number, with whatever punctuation follows it, spelled out; nothing otherwise.
std::optional<std::string> spelled(std::string_view token) {
    std::size_t end = token.size();
    while (end > 0 && !is_word_character(token[end - 1])) {
        --end;
    }
    return spelled_number(token.substr(0, end));
}

} // namespace

std::string folded_word(std::string_view word) {
    // The mark needs digits between its brackets and something before them: "read(2)" loses its
    // last three characters, while "read()" and "(2)" miss this test and lose just their brackets
    // below, the latter giving "2".
    if (const std::size_t mark = word.rfind('(');
        mark != std::string_view::npos && mark > 0 && word.ends_with(')') && mark + 2 < word.size() &&
        std::all_of(word.begin() + static_cast<std::ptrdiff_t>(mark) + 1, word.end() - 1,
                    [](char c) { return c >= '0' && c <= '9'; })) {
        word = word.substr(0, mark);
    }
    std::string folded;
    for (std::size_t k = 0; k < word.size(); ++k) {
        const char c = word[k];
        if (is_word_character(c)) {
            folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (c == '\'' && !folded.empty() && k + 1 < word.size() && is_word_character(word[k + 1])) {
            folded += c;
        }
    }
    return folded;
}

std::vector<said_sentence> sentences_of_text(std::string_view text) {
    std::vector<said_sentence> sentences(1);
    // Does nothing while the open sentence is empty, so blank lines and repeated stops add no
    // empty sentences. It overwrites a comma already on the last word.
    const auto end_sentence = [&sentences] {
        if (!sentences.back().words.empty()) {
            sentences.back().words.back().pause = pause_mark::stop;
            sentences.emplace_back();
        }
    };
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        std::istringstream tokens(line);
        for (std::string token; tokens >> token;) {
            const pause_mark mark = mark_of(token);
            // A dash standing alone marks the word before it.
            if (folded_word(token).empty()) {
                if (mark == pause_mark::stop) {
                    end_sentence();
                } else if (mark == pause_mark::comma && !sentences.back().words.empty()) {
                    sentences.back().words.back().pause = pause_mark::comma;
                }
                continue;
            }
            std::vector<std::string> words;
            if (const std::optional<std::string> number = spelled(token)) {
                std::istringstream spoken(*number);
                for (std::string w; spoken >> w;) {
                    words.push_back(w);
                }
            } else {
                // "well-known" is two words to a recogniser.
                std::string part;
                // The added space flushes the last part: "well-known," gives "well" and then
                // "known,", which folds to "known". Parts with nothing to fold, as between two
                // hyphens, are dropped.
                for (const char c : token + " ") {
                    if (c == '-' || c == ' ') {
                        if (std::string w = folded_word(part); !w.empty()) {
                            words.push_back(std::move(w));
                        }
                        part.clear();
                    } else {
                        part += c;
                    }
                }
            }
            for (std::string& w : words) {
                sentences.back().words.push_back({std::move(w), pause_mark::none});
            }
            if (mark == pause_mark::stop) {
                end_sentence();
            } else {
                // The token's mark goes on its last word alone, so "well-known," pauses after
                // "known" and not after "well".
                sentences.back().words.back().pause = mark;
            }
        }
        end_sentence();
    }
    if (sentences.back().words.empty()) {
        sentences.pop_back();
    }
    return sentences;
}

} // namespace yammo
