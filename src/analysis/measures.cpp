#include "analysis/measures.h"

namespace {

constexpr int min_length = 6;
constexpr int amplitude_bound = 1500;
constexpr float frequency_limit = 8000.0F;

int count_crossings(const sample& buffer) {
    int count = 0;
    const int n = buffer.getLength();
    for (int i = 1; i < n; ++i) {
        const int before = buffer.getLeft(i - 1);
        const int now = buffer.getLeft(i);
        if ((now < 0 && before > 0) || (now > 0 && before < 0)) {
            ++count;
        }
    }
    return count;
}

bool loud(const sample& buffer) {
    const int n = buffer.getLength();
    for (int i = 0; i < n; ++i) {
        const int l = buffer.getLeft(i);
        const int r = buffer.getRight(i);
        if (l > amplitude_bound || l < -amplitude_bound || r > amplitude_bound || r < -amplitude_bound) {
            return true;
        }
    }
    return false;
}

} // namespace

float calcFrequency(const sample& buffer) {
    const int n = buffer.getLength();
    if (n == 0) {
        return 0.0F; // no time has passed, so nothing oscillated
    }
    const auto half = static_cast<float>(count_crossings(buffer) / 2.0);
    const auto seconds = static_cast<float>(n / static_cast<double>(SAMPLE_RATE));
    return half / seconds;
}

bool silent(const sample* buffer) {
    if (buffer->getLength() < min_length) {
        return true;
    }
    if (!loud(*buffer)) {
        return true;
    }
    return calcFrequency(*buffer) > frequency_limit;
}
