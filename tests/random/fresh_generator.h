// Each test starts as a fresh process would: no record, and the template as
// it was at load. The test's records (the C heap's) are freed and the old
// state restored.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "random/random.h"

class FreshGenerator : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_template_ = _randominit;
    saved_record_ = __randomjunk;
    __randomjunk = nullptr;
    _randominit = load_template_;
  }
  void TearDown() override {
    std::free(__randomjunk);
    __randomjunk = saved_record_;
    _randominit = saved_template_;
  }

  // Back to the state at load within one test, as a new process would be.
  void restart() {
    std::free(__randomjunk);
    __randomjunk = nullptr;
    _randominit = load_template_;
  }

 private:
  static inline const generator_record load_template_ = _randominit;
  generator_record saved_template_{};
  generator_record* saved_record_ = nullptr;
};
