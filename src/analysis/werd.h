#pragma once

namespace yammo {

// A located stretch of the input: a word (sound) or a pause (silence).
class werd {
  public:
    werd(int start, int end, float freq) : werd(start, end, freq, ' ') {}
    werd(int start, int end, float freq, char word_class)
        : start(start), end(end), length(end - start), freq(freq), word_class(word_class) {}

    int get_start() const { return start; }
    int get_end() const { return end; }
    int get_length() const { return length; }
    float get_freq() const { return freq; }
    char get_word_class() const { return word_class; }

    // The stretch moves as a whole, so its length always follows its ends.
    void set_bounds(int new_start, int new_end) {
        start = new_start;
        end = new_end;
        length = new_end - new_start;
    }
    void set_freq(float v) { freq = v; }
    void set_word_class(char v) { word_class = v; }

  private:
    int start;
    int end;
    int length;
    float freq;
    char word_class;
};

} // namespace yammo
