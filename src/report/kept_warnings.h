#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "request/run_observer.h"

namespace yammo {

// Passes everything a run says on to `inner`, and keeps its warnings, so that the report can show them.
class kept_warnings final : public run_observer {
  public:
    explicit kept_warnings(run_observer& inner) : inner(inner) {}

    std::ostream& transcript() override { return inner.transcript(); }
    void warn(const std::string& text) override {
        {
            const std::lock_guard<std::mutex> held(lock);
            said.push_back(text);
        }
        inner.warn(text);
    }
    std::unique_ptr<step_counter> progress(std::string_view step, bool live) override {
        return inner.progress(step, live);
    }
    std::unique_ptr<time_counter> streamed(bool live) override { return inner.streamed(live); }

    std::vector<std::string> warnings() const {
        const std::lock_guard<std::mutex> held(lock);
        return said;
    }

  private:
    run_observer& inner;
    mutable std::mutex lock;
    std::vector<std::string> said;
};

} // namespace yammo
