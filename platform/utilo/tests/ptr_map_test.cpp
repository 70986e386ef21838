/*
 * Checks the ownership, key order and stable addresses of ptr_map with a polymorphic value type,
 * so that Kind() reveals whether a derived object was stored intact. The static_asserts settle the
 * constness of iterated values at compile time; the tests then cover iteration, replacement,
 * refused input and removal.
 */
#include "utilo/ptr_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace {

struct Track {
    explicit Track(std::string n) : name(std::move(n)) {}
    // The map destroys a DrumTrack through a std::unique_ptr<Track>, which is undefined behaviour
    // without a virtual destructor.
    virtual ~Track() = default;
    virtual std::string Kind() const { return "track"; }
    std::string name;
};

struct DrumTrack : Track {
    using Track::Track;
    std::string Kind() const override { return "drums"; }
};

using Tracks = utilo::ptr_map<uint16_t, Track>;

// Through a const map the values are const.
static_assert(std::is_same_v<decltype((*std::declval<const Tracks&>().begin()).second), const Track&>);
// decltype of an unparenthesised member access gives the declared type of second, so the reference
// and its constness are compared exactly.
static_assert(std::is_same_v<decltype((*std::declval<Tracks&>().begin()).second), Track&>);

TEST(PtrMapTest, IteratesInKeyOrderAndEditsValuesInPlace) {
    Tracks tracks;
    tracks.emplace(7, "Bass");
    tracks.insert(2, std::make_unique<DrumTrack>("Drum Kit"));
    tracks.emplace(4, "Piano");

    for (auto& [id, track] : tracks) {
        track.name += "#" + std::to_string(id);
    }
    std::vector<std::string> seen;
    const Tracks& view = tracks;
    for (const auto& [id, track] : view) {
        seen.push_back(track.Kind() + ":" + track.name);
    }
    // The keys went in as 7, 2, 4 and come out as 2, 4, 7; the suffixes show that the first loop
    // changed the stored objects, not copies.
    EXPECT_EQ(seen, (std::vector<std::string>{"drums:Drum Kit#2", "track:Piano#4", "track:Bass#7"}));
}

TEST(PtrMapTest, ValuesKeepTheirAddressAcrossInsertEraseAndMove) {
    Tracks tracks;
    tracks.emplace(10, "Strings");
    Track* strings = &tracks.at(10);
    // Surrounds key 10 with 63 other entries, and the next loop removes 0, 3, 6 up to 63, so the
    // tree is rearranged around it in both directions.
    for (uint16_t id = 0; id < 64; ++id) {
        if (id != 10) {
            tracks.emplace(id, "t" + std::to_string(id));
        }
    }
    for (uint16_t id = 0; id < 64; id += 3) {
        if (id != 10) {
            tracks.erase(id);
        }
    }
    EXPECT_EQ(&tracks.at(10), strings);

    Tracks moved = std::move(tracks);
    EXPECT_EQ(&moved.at(10), strings);
    // An iterator reads the pair cached in the node, while at() reads the owning pointer, so this
    // checks that the cached reference survives the move too.
    EXPECT_EQ(&moved.find(10)->second, strings);
}

TEST(PtrMapTest, InsertKeepsAnExistingValueAndInsertOrAssignReplacesIt) {
    Tracks tracks;
    EXPECT_TRUE(tracks.emplace(1, "first").second);
    EXPECT_FALSE(tracks.insert(1, std::make_unique<Track>("second")).second);
    EXPECT_FALSE(tracks.emplace(1, "third").second);
    EXPECT_EQ(tracks.at(1).name, "first");

    tracks.insert_or_assign(1, std::make_unique<DrumTrack>("fourth"));
    EXPECT_EQ(tracks.at(1).name, "fourth");
    // Replacing the value must also rebind the cached pair, or begin() would still refer to the
    // destroyed "first".
    EXPECT_EQ(tracks.begin()->second.Kind(), "drums");
    EXPECT_EQ(tracks.size(), 1u);
}

TEST(PtrMapTest, MisuseIsRefused) {
    Tracks tracks;
    EXPECT_THROW(tracks.at(3), std::out_of_range);
    EXPECT_THROW(tracks.insert(3, nullptr), std::invalid_argument);
    EXPECT_THROW(tracks.insert_or_assign(3, nullptr), std::invalid_argument);
    // Null is refused before the map is touched, so no entry without a value is left under key 3.
    EXPECT_TRUE(tracks.empty());
    EXPECT_EQ(tracks.release(3), nullptr);
}

TEST(PtrMapTest, ReleaseHandsOverTheValueAndEraseByIteratorContinues) {
    Tracks tracks;
    for (uint16_t id : {1, 2, 3, 4}) {
        tracks.emplace(id, std::to_string(id));
    }
    Track* three = &tracks.at(3);
    std::unique_ptr<Track> released = tracks.release(3);
    EXPECT_EQ(released.get(), three);
    EXPECT_FALSE(tracks.contains(3));

    // The erased iterator is no longer valid, so the loop goes on from the one that erase returns.
    // Of the keys 1, 2 and 4 only 1 is odd and stays.
    for (auto it = tracks.begin(); it != tracks.end();) {
        it = it->first % 2 == 0 ? tracks.erase(it) : std::next(it);
    }
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks.count(1), 1u);
}

}  // namespace
