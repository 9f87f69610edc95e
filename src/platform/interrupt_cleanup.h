#pragma once

#include <functional>
#include <string>

namespace yammo {

// While it lives, any signal that would end the process removes the file at `path` before the
// process ends as the signal would end it: an unfinished file never outlives an interrupted run.
// Any number may live at once, on any threads: a signal, on whichever thread it comes, removes every
// armed file, and no new one is made after it. The handlers there before come back once the last
// guard has gone.
//
//     remove_on_interrupt cleanup(temp, [&] { return ::link(from, temp.c_str()) == 0; });
//     if (!cleanup.made()) { errno says why }
//     ... write, rename temp into place, or remove it; then the guard may end
class remove_on_interrupt {
  public:
    // A file that is there already.
    explicit remove_on_interrupt(const std::string& path);
    // A file that `make` makes, once armed: a signal that comes while it runs removes what it made
    // too. errno is left as `make` left it.
    remove_on_interrupt(const std::string& path, const std::function<bool()>& make);
    ~remove_on_interrupt();
    remove_on_interrupt(const remove_on_interrupt&) = delete;
    remove_on_interrupt& operator=(const remove_on_interrupt&) = delete;

    bool made() const { return was_made; }

    // The most paths armed at once; a path past them, or one too long to keep, is not armed.
    static constexpr int most_armed = 256;

  private:
    void arm(const std::string& path);
    void mark_made();
    int slot = -1;
    bool was_made = true;
};

} // namespace yammo
