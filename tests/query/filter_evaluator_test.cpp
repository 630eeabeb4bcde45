#include <gtest/gtest.h>

#include "fake_card.h"

namespace notavo::testing {
namespace {

TEST(FilterEvaluatorTest, Smoke) {
  EXPECT_TRUE(Accepts("UPPER( NAME ) LIKE UPPER( '*mi*' )", Named("Smith")));
  EXPECT_FALSE(Accepts("UPPER( NAME ) LIKE UPPER( '*xx*' )", Named("Smith")));
  EXPECT_TRUE(Accepts("ID = 1", Named("Smith")));
}

}  // namespace
}  // namespace notavo::testing
