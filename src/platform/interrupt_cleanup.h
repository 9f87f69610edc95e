#pragma once

#include <string>

namespace yammo {

// While it lives, any signal that would end the process removes the file at `path` before the
// process ends as the signal would end it: an unfinished file never outlives an interrupted run.
// Any number may live at once on any threads; the signal, on whichever thread it comes, removes every
// file armed then, and the handlers there before are back once the last one has gone. Arm before the
// file is made, and remove the file (or give it its final name) before the guard ends.
//
//     remove_on_interrupt cleanup(temp);  // then make the file at temp, write it, rename it
class remove_on_interrupt {
  public:
    explicit remove_on_interrupt(const std::string& path);
    ~remove_on_interrupt();
    remove_on_interrupt(const remove_on_interrupt&) = delete;
    remove_on_interrupt& operator=(const remove_on_interrupt&) = delete;

    // The most paths armed at once; a path past them, or one too long to keep, is not armed.
    static constexpr int most_armed = 256;

  private:
    int slot = -1;
};

} // namespace yammo
