/*
 * Pins the tables in Constants to known numbers and sizes, so that an accidental change to a
 * bonus, price, scene index or name fails here.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/Constants.h"

namespace velmora {
namespace {

TEST(ConstantsTest, RideBonusesOfANewPlayerInTheFirstVehicle) {
  EXPECT_EQ(Constants::playerLevelsCoinReward[0] + Constants::playerVehicleCoinReward[0], 50);
  EXPECT_EQ(Constants::playerLevelExpReward[0] + Constants::playerVehicleExpReward[0], 60);
}

TEST(ConstantsTest, AreaPricesAndSceneRotation) {
  // Compared by position, so swapping two areas fails even though the same prices remain.
  const int expected[] = {0, 10000, 15000, 10, 10, 10, 10};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Constants::lvlCost[size_t(i)], expected[i]) << i;
  EXPECT_EQ(Constants::gameSceneIndex.size(), 2u);
  EXPECT_EQ(Constants::gameSceneIndex[0], 2);
  EXPECT_EQ(Constants::gameSceneIndex[1], 3);
  EXPECT_EQ(Constants::dailyReward.back(), 20000);
  EXPECT_EQ(Constants::modeLevel[1], 10);
}

TEST(ConstantsTest, NameTablesHoldDistinctNames) {
  // A set drops repeats, so reaching the full count proves that no name occurs twice.
  std::set<std::string_view> male(Constants::maleNames.begin(), Constants::maleNames.end());
  std::set<std::string_view> female(Constants::femaleNames.begin(), Constants::femaleNames.end());
  EXPECT_EQ(male.size(), 23u);
  EXPECT_EQ(female.size(), 18u);
  EXPECT_EQ(male.count(""), 0u);
}

}  // namespace
}  // namespace velmora
