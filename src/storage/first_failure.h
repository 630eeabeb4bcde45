#pragma once

#include <exception>
#include <utility>

namespace notavo {

// Runs clean-up steps that must all run even when some of them fail, and
// keeps the first failure to raise once they are done: the end phase of a
// save or load restores the table whatever went wrong before it.
class FirstFailure {
 public:
  template <typename Step>
  void Run(Step&& step) noexcept {
    try {
      std::forward<Step>(step)();
    } catch (...) {
      if (!failure_) failure_ = std::current_exception();
    }
  }

  bool Happened() const { return static_cast<bool>(failure_); }

  void RethrowIfAny() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::exception_ptr failure_;
};

}  // namespace notavo
