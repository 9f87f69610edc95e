/*
 * Makes small samples from functions, a counter or a list, and counts sign changes in one channel.
 */
#include "support/small_samples.h"

namespace yammo {

sample pairs_of(int n, const std::function<int(int)>& left, const std::function<int(int)>& right) {
    sample s;
    for (int i = 0; i < n; ++i) {
        s.add_pair(left(i), right(i));
    }
    return s;
}

sample numbered(int n) {
    sample s;
    for (int i = 0; i < n; ++i) {
        // The wrap keeps both signs within 16 bits: pair 30001 holds 1 and -1.
        s.add_pair(i % 30000, -(i % 30000));
    }
    return s;
}

sample pairs_of(std::initializer_list<std::pair<int, int>> values) {
    sample s;
    for (const auto& [left, right] : values) {
        s.add_pair(left, right);
    }
    return s;
}

int sign_changes(const sample& s, bool right) {
    int n = 0;
    for (int i = 1; i < s.getLength(); ++i) {
        const int a = right ? s.getRight(i - 1) : s.getLeft(i - 1);
        const int b = right ? s.getRight(i) : s.getLeft(i);
        // Adds 1 where just one of the two is negative: 5, 0, -3, 4 gives 2.
        n += (a < 0) != (b < 0);
    }
    return n;
}

} // namespace yammo
