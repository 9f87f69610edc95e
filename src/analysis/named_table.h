#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"

namespace yammo {

// A small table of alternatives chosen by name, as the segmenters and the pitch meters are.
template <class T> struct named {
    std::string_view name;
    T value;
};

template <class T, std::size_t n> std::vector<std::string_view> names_of(const named<T> (&table)[n]) {
    std::vector<std::string_view> names;
    for (const named<T>& entry : table) {
        names.push_back(entry.name);
    }
    return names;
}

// The value called `name`, or a yammo_error that says which names there are: "no segmenter is called
// x; the segmenters are threshold, auto and recogniser".
template <class T, std::size_t n>
const T& find_named(const named<T> (&table)[n], std::string_view name, const std::string& kind) {
    for (const named<T>& entry : table) {
        if (entry.name == name) {
            return entry.value;
        }
    }
    std::string known;
    for (std::size_t k = 0; k < n; ++k) {
        known += (k == 0 ? "" : k + 1 == n ? " and " : ", ") + std::string(table[k].name);
    }
    throw yammo_error("", "no " + kind + " is called " + quoted_name(std::string(name)) + "; the " + kind +
                              "s are " + known);
}

} // namespace yammo
