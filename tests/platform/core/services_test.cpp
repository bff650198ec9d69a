#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.hpp"

using namespace tesslar;

namespace {

// Each records its own end, so a case can read the order services go in.
struct Ends {
  std::vector<std::string> order;
};
template <int N>
struct Service {
  Service() = default;
  Service(Ends* e, std::string n) : ends(e), name(std::move(n)) {}
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;
  Ends* ends = nullptr;
  std::string name;
  ~Service() {
    if (ends) ends->order.push_back(name);
  }
};

TEST(Services, EachTypeHasItsOwnAndEachEngineItsOwnSet) {
  Ends ends;  // outlives the engines, which end their services
  Engine a, b;
  EXPECT_EQ(a.service<Service<1>>(), nullptr);  // never set in any engine yet
  auto& one = a.setService(std::make_shared<Service<1>>());
  EXPECT_EQ(a.service<Service<1>>(), &one);
  EXPECT_EQ(a.service<Service<2>>(), nullptr);
  EXPECT_EQ(b.service<Service<1>>(), nullptr);

  auto& two = b.setService(std::make_shared<Service<2>>());
  EXPECT_EQ(b.service<Service<2>>(), &two);
  EXPECT_EQ(a.service<Service<2>>(), nullptr);

  // Replacing one ends the old one.
  auto& first = a.setService(std::make_shared<Service<3>>(&ends, "first"));
  EXPECT_EQ(a.service<Service<3>>(), &first);
  auto& second = a.setService(std::make_shared<Service<3>>(&ends, "second"));
  EXPECT_EQ(a.service<Service<3>>(), &second);
  EXPECT_EQ(ends.order, std::vector<std::string>{"first"});
}

TEST(Services, AnEngineEndsItsServicesInTheReverseOrderTheyWereSet) {
  Ends ends;
  {
    Engine engine;
    // Set in an order unlike the types' first use; a replaced one keeps its place.
    engine.setService(std::make_shared<Service<12>>(&ends, "twelve"));
    engine.setService(std::make_shared<Service<11>>(&ends, "eleven"));
    engine.setService(std::make_shared<Service<10>>(&ends, "ten"));
    engine.setService(std::make_shared<Service<12>>(&ends, "twelve again"));
  }
  EXPECT_EQ(ends.order, (std::vector<std::string>{"twelve", "ten", "eleven", "twelve again"}));
}

}  // namespace
