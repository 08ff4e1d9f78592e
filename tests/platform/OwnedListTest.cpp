// The owning list under every scene object's children and behaviours, checked step by step
// against std::vector<std::unique_ptr<T>>, and the shared tag texts.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/object/Layers.h"
#include "platform/object/OwnedList.h"

namespace velmora {
namespace {

// Counts how many are alive, so an element lost or ended twice shows.
struct Item {
  explicit Item(int v, int& alive) : value(v), alive_(alive) { ++alive_; }
  ~Item() { --alive_; }
  int value;
  int& alive_;
};

std::vector<int> Values(const OwnedList<Item>& l) {
  std::vector<int> out;
  for (const auto& p : l) out.push_back(p ? p->value : -1);
  return out;
}
std::vector<int> Values(const std::vector<std::unique_ptr<Item>>& l) {
  std::vector<int> out;
  for (const auto& p : l) out.push_back(p ? p->value : -1);
  return out;
}

TEST(OwnedListTest, MatchesAVectorThroughInsertsErasesAndShrinks) {
  // Each step runs on both lists; the lists pass between one element held inside and a block.
  enum Op { Push, Insert, Erase, Shrink, Clear };
  struct Step {
    Op op;
    size_t at;
  } steps[] = {{Push, 0},  {Erase, 0}, {Push, 0},  {Push, 0},   {Insert, 0}, {Insert, 3},
               {Erase, 1}, {Shrink, 0}, {Erase, 0}, {Erase, 0}, {Shrink, 0}, {Push, 0},
               {Insert, 1}, {Push, 0},  {Push, 0},  {Push, 0},  {Push, 0},   {Erase, 5},
               {Clear, 0}, {Push, 0},  {Shrink, 0}, {Insert, 0}, {Erase, 1}};
  int alive = 0, next = 1;
  {
    OwnedList<Item> list;
    std::vector<std::unique_ptr<Item>> model;
    int modelAlive = 0;
    for (size_t i = 0; i < std::size(steps); ++i) {
      const Step& s = steps[i];
      const int v = next++;
      switch (s.op) {
        case Push:
          list.push_back(std::make_unique<Item>(v, alive));
          model.push_back(std::make_unique<Item>(v, modelAlive));
          break;
        case Insert: {
          auto it = list.insert(list.begin() + s.at, std::make_unique<Item>(v, alive));
          EXPECT_EQ((*it)->value, v);
          model.insert(model.begin() + long(s.at), std::make_unique<Item>(v, modelAlive));
          break;
        }
        case Erase:
          list.erase(list.begin() + s.at);
          model.erase(model.begin() + long(s.at));
          break;
        case Shrink:
          list.shrink_to_fit();
          break;
        case Clear:
          list.clear();
          model.clear();
          break;
      }
      ASSERT_EQ(Values(list), Values(model)) << "after step " << i;
      ASSERT_EQ(list.size(), model.size()) << "after step " << i;
      ASSERT_EQ(alive, modelAlive) << "after step " << i;
      if (!list.empty()) {
        EXPECT_EQ(list.front()->value, model.front()->value);
        EXPECT_EQ(list.back()->value, model.back()->value);
      }
    }
    // Moving the list hands over its elements, held inside or in a block.
    OwnedList<Item> moved = std::move(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(Values(moved), Values(model));
    OwnedList<Item> one;
    one.push_back(std::make_unique<Item>(99, alive));
    moved = std::move(one);
    EXPECT_EQ(Values(moved), std::vector<int>{99});
    EXPECT_TRUE(one.empty());
    one.push_back(std::make_unique<Item>(100, alive));  // a moved-from list is usable
    EXPECT_EQ(Values(one), std::vector<int>{100});
  }
  EXPECT_EQ(alive, 0) << "every element ends with its list";
}

TEST(OwnedListTest, AnElementStillInTheListWhileItEnds) {
  // A vector's clear leaves each element in place while it ends; so does the list.
  struct Watcher {
    OwnedList<Watcher>* list = nullptr;
    std::vector<size_t>* sizes = nullptr;
    ~Watcher() { sizes->push_back(list->size()); }
  };
  std::vector<size_t> sizes;
  {
    OwnedList<Watcher> list;
    for (int i = 0; i < 3; ++i) {
      auto w = std::make_unique<Watcher>();
      w->list = &list;
      w->sizes = &sizes;
      list.push_back(std::move(w));
    }
    list.clear();
    EXPECT_TRUE(list.empty());
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{3, 3, 3}));
}

TEST(OwnedListTest, TagsCompareAndPrintAsTheirText) {
  Tag a = "Waypoint", b = std::string("Way") + "point", c;
  EXPECT_EQ(c, "Untagged");
  EXPECT_TRUE(a == b);
  EXPECT_EQ(&a.str(), &b.str()) << "one text shared by every tag that spells it";
  EXPECT_TRUE(a == std::string_view("Waypoint"));
  EXPECT_TRUE("Waypoint" == a);
  EXPECT_FALSE(a == "waypoint");
  EXPECT_TRUE(a != c);
  c = a;
  EXPECT_EQ(c, "Waypoint");
  std::ostringstream os;
  os << a;
  EXPECT_EQ(os.str(), "Waypoint");
  const std::string& text = a;
  EXPECT_EQ(text, "Waypoint");
}

}  // namespace
}  // namespace velmora
