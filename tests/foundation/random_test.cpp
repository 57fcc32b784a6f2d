/*
 * Pins the program-wide generator behind Random_Seed, Random_Below and Random_Between to a fixed
 * sequence from seed 0. It also checks that a separate TLcgRandom repeats that sequence without
 * sharing its state. The fixture saves the seed in SetUp and restores it in TearDown, so the
 * reseeding done here leaves other tests' draws unchanged.
 */
#include "foundation/random.h"

#include "foundation/lcg_random.h"

#include <gtest/gtest.h>

#include <set>

namespace quarvel {
namespace {

class Random : public ::testing::Test {
 protected:
  void SetUp() override { fSaved = Random_Seed(); }
  void TearDown() override { Set_Random_Seed(fSaved); }

 private:
  uint32_t fSaved = 0;
};

TEST_F(Random, KnownSequenceFromSeedZero) {
  Set_Random_Seed(0);
  std::vector<uint64_t> values;
  for (int i = 0; i < 10; ++i) values.push_back(Random_Below(100));
  EXPECT_EQ((std::vector<uint64_t>{0, 3, 86, 20, 27, 67, 31, 16, 37, 42}), values);

  Set_Random_Seed(0);
  Random_Below(100);
  // From seed 0 the state is 1 after one draw and 134775814 after the second, so each Random_Below
  // call advances the seed once.
  EXPECT_EQ(1u, Random_Seed());
  Random_Below(100);
  EXPECT_EQ(134775814u, Random_Seed());
}

TEST_F(Random, RangesBeyond32Bits) {
  Set_Random_Seed(0);
  EXPECT_EQ(256u, Random_Below(uint64_t{1} << 40));  // s = 1: 2^40 / 2^32
  EXPECT_EQ(0u, Random_Below(0));
}

TEST_F(Random, BetweenIncludesBothEnds) {
  Set_Random_Seed(0);
  std::vector<int64_t> values;
  for (int i = 0; i < 5; ++i) values.push_back(Random_Between(10, 109));
  EXPECT_EQ((std::vector<int64_t>{10, 13, 96, 30, 37}), values);

  std::set<int64_t> seen;
  for (int i = 0; i < 200; ++i) {
    // Two hundred draws from a three-value range have to produce each of -1, 0 and 1 at least
    // once.
    const int64_t v = Random_Between(-1, 1);
    ASSERT_GE(v, -1);
    ASSERT_LE(v, 1);
    seen.insert(v);
  }
  EXPECT_EQ(3u, seen.size());

  const uint32_t before = Random_Seed();
  // A reversed range returns its first argument without drawing, which the unchanged seed
  // confirms.
  EXPECT_EQ(5, Random_Between(5, 4));
  EXPECT_EQ(before, Random_Seed());
}

// A generator of its own runs the same sequence, and drawing from it leaves the program-wide
// one (whose sequence makes the virtual images' filler bytes) where it was, and the reverse.
TEST_F(Random, AGeneratorOfItsOwnDoesNotTouchTheProgramWideOne) {
  Set_Random_Seed(77);
  TLcgRandom own(0);
  std::vector<uint64_t> values;
  for (int i = 0; i < 10; ++i) values.push_back(own.Below(100));
  EXPECT_EQ((std::vector<uint64_t>{0, 3, 86, 20, 27, 67, 31, 16, 37, 42}), values);
  EXPECT_EQ(77u, Random_Seed());
  const uint32_t own_state = own.Seed();
  Random_Below(100);
  EXPECT_EQ(own_state, own.Seed());
  EXPECT_EQ(10, own.Between(10, 10));
  EXPECT_EQ(5, own.Between(5, 4));
}

}  // namespace
}  // namespace quarvel
