// A changelog reloaded after an edit (Interface::LoadNewChangeLog) keeps the operator's place in the song.
#include <functional>
#include <string>
#include <vector>

#include "pallado_fixture.h"
#include "ridu_core/cl_editor.h"
#include "ridu_core/ridu_event.h"
#include "ridu_player_core/player.h"

namespace pallado_test {
namespace {

// Song 2: 4/4 bars 1-8 from 0 (bar 5 at 7680), a vamp over bars 1-2 and a cut over bars 13-14 (21120 to
// 24000, 3/4 bars of 1440 from bar 9 at 15360).
struct PlaceCase {
    const char* name;
    uint32_t at;  // where the stopped player stands before the edit
    std::function<void(CL::Editor&)> edit;
    uint32_t expected;  // where it stands after it, and where Play starts
};

uint32_t At(const std::string& bar) { return ridu_demo::DemoBarTick("2", bar); }

class StoppedPlace : public PalladoTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(StoppedPlace, StaysWhereTheOperatorWas) {
    const PlaceCase& c = GetParam();
    ridu::Pallado2Interface& iface = Open();
    iface.LoadSong("2");
    iface.Seek(c.at);
    iface.UpdateOnce();
    ASSERT_EQ(iface.GetTickIndex(), c.at);
    CL::Editor& editor = *iface.GetChangeLogEditor();
    editor.SelectSongLogForEditing("2");
    c.edit(editor);
    iface.LoadNewChangeLog();
    iface.UpdateOnce();
    EXPECT_EQ(iface.GetTickIndex(), c.expected);
    iface.Play();
    const std::vector<uint32_t> shown = Advance(3);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), c.expected);
    iface.Stop();
}

INSTANTIATE_TEST_SUITE_P(
    DemoShow, StoppedPlace,
    ::testing::Values(
        PlaceCase{"AMarkerElsewhere", At("5"),
                  [](CL::Editor& e) { e.AddEvent(CL::Marker(At("3"), "Here", "")); }, At("5")},
        PlaceCase{"UndoAndRedo", At("5"),
                  [](CL::Editor& e) {
                      e.AddEvent(CL::Marker(At("3"), "Here", ""));
                      e.Undo();
                      e.Redo();
                  },
                  At("5")},
        PlaceCase{"ADeletion", At("6"),
                  [](CL::Editor& e) { e.DeleteEvent(*e.GetSelectedSongLog()->GetVamps().front()); }, At("6")},
        PlaceCase{"ACutOverThePlaceMovesItToTheCutsEnd", At("6"),
                  [](CL::Editor& e) { e.AddEvent(CL::Cut(At("5"), At("7"), "", 0)); }, At("7")},
        PlaceCase{"AnOldCutIsNotLeft", At("13") + 480,
                  [](CL::Editor& e) { e.AddEvent(CL::Marker(At("3"), "Here", "")); }, At("13") + 480}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

using ReloadTest = PalladoTest;

TEST_F(ReloadTest, APlayingSongPlaysOn) {
    ridu::Pallado2Interface& iface = Open();
    iface.LoadSong("2");
    iface.Seek(Bar("2", "4"));
    iface.Play();
    std::vector<uint32_t> shown = Advance(40);
    CL::Editor& editor = *iface.GetChangeLogEditor();
    editor.SelectSongLogForEditing("2");
    editor.AddEvent(CL::Marker(Bar("2", "3"), "Here", ""));
    iface.LoadNewChangeLog();
    const std::vector<uint32_t> after = Advance(40);
    shown.insert(shown.end(), after.begin(), after.end());
    ASSERT_EQ(shown.size(), 80u);
    EXPECT_EQ(shown.front(), Bar("2", "4"));
    EXPECT_EQ(Jumps(shown), std::vector<std::string>{});
    EXPECT_TRUE(iface.GetIsPlaying());
    iface.Stop();
    EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();
}

TEST_F(ReloadTest, ASongChangeStillStartsAtTheSongsStart) {
    ridu::Pallado2Interface& iface = Open();
    iface.LoadSong("2");
    iface.Seek(Bar("2", "5"));
    iface.LoadNewChangeLog();
    iface.LoadSong("3");
    iface.UpdateOnce();
    EXPECT_EQ(iface.GetTickIndex(), iface.GetCurrentStartTickIndex());
}

}  // namespace
}  // namespace pallado_test
