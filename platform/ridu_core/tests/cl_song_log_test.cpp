/*
 * Exercises the song log through its public calls: events of several kinds go in, come back
 * through per-kind lists, and are re-sorted, removed or copied. Order is checked through the ids
 * that Ids collects, while raw addresses are compared where identity matters. A fresh log in each
 * test keeps the tests independent.
 */
#include "ridu_core/cl_song_log.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Ids(const CL::SongLog::EventList& list) {
  std::vector<std::string> ids;
  for (const auto& event : list) ids.push_back(event->EventId());
  return ids;
}

TEST(SongLogTest, EachKindIsOrderedByStartThenId) {
  CL::SongLog log("1");
  log.Insert(CL::Marker(900, "c", "M3"));
  log.Insert(CL::Marker(100, "a", "M9"));
  log.Insert(CL::Marker(900, "b", "M2"));
  // Inserted last but starting first, so the combined list has to be ordered by start across
  // kinds, not kind by kind.
  log.Insert(CL::Vamp(50, 60, "V", 1));
  EXPECT_EQ(Ids(log.GetMarkers()), (std::vector<std::string>{"M9", "M2", "M3"}));
  EXPECT_EQ(log.GetVamps().size(), 1u);
  EXPECT_EQ(log.GetEventCount(), 4u);

  std::vector<uint32_t> starts;
  for (const auto* event : log.GetAllEvents()) starts.push_back(event->start());
  EXPECT_EQ(starts, (std::vector<uint32_t>{50, 100, 900, 900}));
}

TEST(SongLogTest, EqualKeysKeepInsertionOrder) {
  CL::SongLog log("1");
  // Start and id are equal here, so the value is the one thing that shows which marker came first.
  log.Insert(CL::Marker(100, "first", "M"));
  log.Insert(CL::Marker(100, "second", "M"));
  ASSERT_EQ(log.GetMarkers().size(), 2u);
  EXPECT_EQ(log.GetMarkers()[0]->value(), "first");
  EXPECT_EQ(log.GetMarkers()[1]->value(), "second");
}

TEST(SongLogTest, ResortKeepsTheStoredAddress) {
  CL::SongLog log("1");
  cmn::RiduEvent* moved = log.Insert(CL::Caesura(100, "A", 0));
  log.Insert(CL::Caesura(200, "B", 0));
  // The sort key changes through the pointer Insert returned. Resort then has to put A (300)
  // behind B (200) without reallocating it, so pointers held by callers stay usable.
  moved->set_start(300);
  log.Resort(moved);
  EXPECT_EQ(Ids(log.GetCaesuras()), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(log.GetCaesuras()[1].get(), moved);
  EXPECT_TRUE(log.Owns(moved));
}

TEST(SongLogTest, RemoveHandsBackOnlyStoredEvents) {
  CL::SongLog log("1");
  cmn::RiduEvent* stored = log.Insert(CL::Cut(1, 2, "C", 0));
  // Equal content at another address: Remove matches by identity, so the copy yields null and the
  // stored event stays.
  const CL::Cut copy(1, 2, "C", 0);
  EXPECT_EQ(log.Remove(&copy), nullptr);
  auto removed = log.Remove(stored);
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed.get(), stored);
  EXPECT_TRUE(log.IsEmpty());
}

TEST(SongLogTest, ForeignCodesAreRefused) {
  CL::SongLog log("1");
  EXPECT_THROW(log.Insert(cmn::RiduEvent(1, 0, 0, "x")), std::invalid_argument);
  EXPECT_THROW(log.GetEventsOfCode(70), std::invalid_argument);
}

TEST(SongLogTest, AttaccaIsOptionalAndLimitedToThreeStates) {
  CL::SongLog log("1");
  EXPECT_FALSE(log.GetAttacca().has_value());
  for (uint8_t state : {0, 1, 2}) {
    log.SetAttacca(state);
    EXPECT_EQ(log.GetAttacca(), state);
  }
  // A refused value must leave the earlier state 2 in place.
  EXPECT_THROW(log.SetAttacca(3), std::invalid_argument);
  EXPECT_EQ(log.GetAttacca(), 2);
}

TEST(SongLogTest, CopiesAreDeepAndCompareByContent) {
  CL::SongLog log("4");
  log.SetAttacca(1);
  log.Insert(CL::Osc(5, "O", CL::OscProperties("/a", "N")));
  CL::SongLog copy = log;
  EXPECT_EQ(copy, log);
  EXPECT_NE(copy.GetOscs()[0].get(), log.GetOscs()[0].get());
  // The copy has to keep the derived type; slicing to the base event would lose the OSC
  // properties.
  EXPECT_NE(dynamic_cast<const CL::Osc*>(copy.GetOscs()[0].get()), nullptr);

  // Moving the copied event to 6 while the original stays at 5 shows that no event is shared.
  copy.GetOscs()[0]->set_start(6);
  EXPECT_NE(copy, log);
  EXPECT_EQ(log.GetOscs()[0]->start(), 5u);

  CL::SongLog other("4");
  other.Insert(CL::Osc(5, "O", CL::OscProperties("/a", "N")));
  EXPECT_NE(other, log);  // attacca differs
}

}  // namespace
