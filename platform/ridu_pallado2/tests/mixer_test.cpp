/*
 * Drives the player's mixer through Pallado2Interface and compares two results: the value the
 * getter returns and the MIDI messages the rig recorded. The recording also holds what opening the
 * show sent, so tests that count exact messages clear it right before the step they measure. Open
 * replaces the rig along with the recording, so counts belong to the player opened last. The mix
 * is kept per song, and the last two tests follow it through the settings file, where ending one
 * player saves and opening the next one loads.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "pallado_fixture.h"
#include "ridu_core/notify_callback_dispatcher.h"
#include "ridu_core/notify_event_recorder.h"
#include "ridu_core/notify_names.h"
#include "ridu_midi/midi_message.h"
#include "ridu_midi/smf_reader.h"
#include "ridu_midi/smf_writer.h"
#include "ridu_midi_app_core/mixer_settings_file.h"

namespace pallado_test {
namespace {

using ridu_midi::MidiMessage;
using Kind = notify::EventKind;

// These numbers serve as track ids in interface calls and as MIDI channels in message checks. That
// works because each track of the demo show sends on the channel with its own number.
constexpr uint16_t kPiano = 0;
constexpr uint16_t kGuitar = 1;
constexpr uint16_t kBass = 2;
constexpr uint16_t kVocal = 3;
constexpr uint16_t kDrums = 9;

// Helpers that read rig_ anew on each call, so they follow the current player after another Open.
// Sent returns a copy, so a result held by a test does not grow while playback goes on.
class Mixer : public PalladoTest {
protected:
    // Messages sent since the recording was last cleared.
    std::vector<MidiMessage> Sent() const { return rig_.recording->GetMidiMessages(); }
    // Matches whole messages, value included. A count of 0 for volume 50 therefore doesn't rule
    // out a volume message with another value.
    size_t Count(const MidiMessage& wanted) const {
        const auto sent = Sent();
        return static_cast<size_t>(std::count(sent.begin(), sent.end(), wanted));
    }
    size_t NoteOnsOn(uint8_t channel) const {
        size_t n = 0;
        for (const auto& m : Sent()) {
            n += m.IsNoteOn() && m.Channel() == channel;
        }
        return n;
    }
    // The file lies beside the show, not in the data folder, so a second Open on the same show
    // folder finds it again.
    std::filesystem::path SettingsFile() const { return std::filesystem::path(record_.GetShowFolder()) / "mixersettings"; }
};

TEST_F(Mixer, ASongStartsWithInstrumentsOnAndVocalPartsMuted) {
    ridu::Pallado2Interface& iface = Open();
    EXPECT_EQ(iface.GetTrackNamesByTrackId(),
              (std::map<uint16_t, std::string>{
                  {kPiano, "Piano"}, {kGuitar, "Guitar"}, {kBass, "Bass"}, {kVocal, "Lead Vocal"}, {kDrums, "Drum Kit"}}));
    // 90 and 64 are the defaults that later tests rely on to tell a stored setting from an
    // untouched one.
    for (uint16_t id : {kPiano, kGuitar, kBass, kDrums}) {
        EXPECT_FALSE(iface.GetTrackIsVocalTrack(id)) << id;
        EXPECT_FALSE(iface.GetTrackIsMuted(id)) << id;
        EXPECT_EQ(iface.GetTrackVolume(id), 90) << id;
        EXPECT_EQ(iface.GetTrackPan(id), 64) << id;
    }
    EXPECT_TRUE(iface.GetTrackIsVocalTrack(kVocal));
    EXPECT_TRUE(iface.GetTrackIsMuted(kVocal));
    // The song mix reached the output: volumes of the instruments, nothing for the muted vocal part.
    EXPECT_EQ(Count(MidiMessage::ControlChange(kPiano, 7, 90)), 1u);
    EXPECT_EQ(Count(MidiMessage::ControlChange(kVocal, 7, 90)), 0u);
    iface.Play();
    Advance(200);
    iface.Stop();
    // The piano's notes show that music really played; without them the vocal part's zero would
    // prove nothing.
    EXPECT_GT(NoteOnsOn(kPiano), 0u);
    EXPECT_EQ(NoteOnsOn(kVocal), 0u);
}

// A sequencer's GM/GS set-up: GM system on, GS reset, reverb and chorus macros and each part's receive channel,
// 19 messages as a file carries them (the bytes after F0).
std::vector<std::vector<uint8_t>> GsSetup() {
    // Wraps address and data in the fixed header, a checksum and the closing F7. The checksum
    // brings the sum of address, data and checksum to a multiple of 128: 40 00 7F 00 adds up to
    // 191, 191 % 128 is 63, and 128 - 63 gives 65 (0x41). The outer % 128 turns the 128 of an even
    // multiple into 0, since a data byte must stay below 0x80.
    auto gs = [](std::vector<uint8_t> addressAndData) {
        int sum = 0;
        for (const uint8_t byte : addressAndData) sum += byte;
        std::vector<uint8_t> bytes = {0x41, 0x10, 0x42, 0x12};
        bytes.insert(bytes.end(), addressAndData.begin(), addressAndData.end());
        bytes.push_back(static_cast<uint8_t>((128 - sum % 128) % 128));
        bytes.push_back(0xF7);
        return bytes;
    };
    std::vector<std::vector<uint8_t>> setup = {{0x7E, 0x7F, 0x09, 0x01, 0xF7}, gs({0x40, 0x00, 0x7F, 0x00}),
                                               gs({0x40, 0x01, 0x30, 0x04}), gs({0x40, 0x01, 0x38, 0x02})};
    // Fifteen parts after the four messages above make the 19. Part 1 gets address byte 0x11 and
    // channel value 1, part 15 gets 0x1F and 15.
    for (uint8_t part = 1; part <= 15; ++part) {
        setup.push_back(gs({0x40, static_cast<uint8_t>(0x10 + part), 0x02, part}));
    }
    return setup;
}

TEST_F(Mixer, TheSongsSystemExclusiveMessagesGoOutBeforeItsProgramsAndTheMix) {
    // The song file is rewritten before Open, so the player loads it with the added messages in
    // place.
    const std::filesystem::path file = std::filesystem::path(record_.GetShowFolder()) / "song-1.mid";
    ridu_midi::SmfFile smf = ridu_midi::ReadSmfFile(file);
    const std::vector<std::vector<uint8_t>> setup = GsSetup();
    ASSERT_EQ(setup.size(), 19u);
    for (size_t i = 0; i < setup.size(); ++i) {
        // Inserting at position i rather than at the front keeps the messages in the order of
        // setup, ahead of the track's own events. They all stand at tick 0, so their order in the
        // track is what fixes the order of sending.
        smf.tracks[0].events.insert(smf.tracks[0].events.begin() + static_cast<long>(i),
                                    ridu_midi::SmfEvent::SysEx(0, setup[i]));
    }
    ridu_midi::WriteSmfFile(file, smf);
    ridu::Pallado2Interface& iface = Open();
    // 100 and 20 differ from the defaults 90 and 64, so check can recognise the guitar's user mix
    // among the other messages.
    iface.SetTrackVolume(kGuitar, 100);
    iface.SetTrackPan(kGuitar, 20);

    // The sent system exclusive messages (without F0), and whether the guitar's volume and pan came after the
    // last of them and before the first program change.
    auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        const std::vector<ridu_midi::RecordedMidiMessage> sent = rig_.recording->GetMessages();
        std::vector<std::vector<uint8_t>> sysEx;
        size_t lastSysEx = 0;
        // sent.size() stands for "not found". A missing volume or pan then fails the comparison
        // with firstProgram, which is never larger, and a missing program change fails the last
        // check.
        size_t firstProgram = sent.size();
        size_t volume = sent.size();
        size_t pan = sent.size();
        for (size_t i = 0; i < sent.size(); ++i) {
            if (!sent[i].sysEx.empty()) {
                // The recorded message begins with F0 and the entries of setup don't, so the first
                // byte is skipped before comparing.
                sysEx.emplace_back(sent[i].sysEx.begin() + 1, sent[i].sysEx.end());
                lastSysEx = i;
            } else if (sent[i].message.IsProgramChange()) {
                firstProgram = std::min(firstProgram, i);
            } else if (sent[i].message == MidiMessage::ControlChange(kGuitar, 7, 100)) {
                // Keeps the earliest match, so a copy of the volume sent ahead of the system
                // exclusive messages fails the test even if a later one is in the right place.
                volume = std::min(volume, i);
            } else if (sent[i].message == MidiMessage::ControlChange(kGuitar, 10, 20)) {
                pan = std::min(pan, i);
            }
        }
        // Compares content, order and number, so a message sent twice fails just as a lost one
        // does.
        EXPECT_EQ(sysEx, setup);
        EXPECT_GT(volume, lastSysEx);
        EXPECT_GT(pan, lastSysEx);
        EXPECT_LT(volume, firstProgram);
        EXPECT_LT(pan, firstProgram);
        EXPECT_LT(firstProgram, sent.size());
    };
    rig_.recording->Clear();
    iface.Play();
    Advance(4);
    check("from the start");
    iface.Stop();
    rig_.recording->Clear();
    // Playback now starts long after tick 0, where the messages stand, and they must go out all
    // the same. The recording is cleared before the seek, so the whole set must come exactly once
    // from Seek and Play together.
    iface.Seek(Bar("1", "3"));
    iface.Play();
    Advance(4);
    check("after a seek");
    iface.Stop();

    // A song without any sends none.
    iface.LoadSong("2");
    // Cleared after loading, so the loop below judges what playing the song sends.
    rig_.recording->Clear();
    iface.Play();
    Advance(50);
    iface.Stop();
    for (const ridu_midi::RecordedMidiMessage& message : rig_.recording->GetMessages()) {
        EXPECT_TRUE(message.sysEx.empty());
    }
}

TEST_F(Mixer, VolumePanAndProgramReachTheOutputOnTheTracksChannel) {
    ridu::Pallado2Interface& iface = Open();
    rig_.recording->Clear();
    iface.SetTrackVolume(kGuitar, 100);
    iface.SetTrackPan(kGuitar, 20);
    iface.SetTrackProgramId(kGuitar, 40);
    EXPECT_EQ(Count(MidiMessage::ControlChange(kGuitar, 7, 100)), 1u);
    EXPECT_EQ(Count(MidiMessage::ControlChange(kGuitar, 10, 20)), 1u);
    // At least one, where volume and pan are exactly one: the test leaves room for the program to
    // be sent more than once.
    EXPECT_GE(Count(MidiMessage::ProgramChange(kGuitar, 40)), 1u);
    EXPECT_EQ(iface.GetTrackVolume(kGuitar), 100);
    EXPECT_EQ(iface.GetTrackPan(kGuitar), 20);
    EXPECT_EQ(iface.GetTrackProgramId(kGuitar), 40);
    // Playing, the song's own program changes on that track give way to the user's program.
    rig_.recording->Clear();
    // Starts at the beginning so that the program changes the song carries there are passed as
    // well.
    iface.Seek(0);
    iface.Play();
    Advance(100);
    iface.Stop();
    for (const auto& m : Sent()) {
        if (m.IsProgramChange() && m.Channel() == kGuitar) {
            EXPECT_EQ(m.Data1(), 40) << m.ToString();
        }
    }
    // The loop above would also pass with no program change at all; the notes show that the
    // guitar's part was played.
    EXPECT_GT(NoteOnsOn(kGuitar), 0u);
}

TEST_F(Mixer, ValuesAboveTheMidiRangeAreStoredButSentAs127) {
    ridu::Pallado2Interface& iface = Open();
    rig_.recording->Clear();
    iface.SetTrackVolume(kPiano, 200);
    iface.SetTrackProgramId(kPiano, 255);
    // The getter returns 200 unchanged while the output gets 127, the highest value a MIDI data
    // byte can hold. Limiting happens on the way out, not on storing.
    EXPECT_EQ(iface.GetTrackVolume(kPiano), 200);
    EXPECT_EQ(Count(MidiMessage::ControlChange(kPiano, 7, 127)), 1u);
    EXPECT_GE(Count(MidiMessage::ProgramChange(kPiano, 127)), 1u);
}

TEST_F(Mixer, AMutedTracksVolumeIsStoredNotSentAndUnmutingSendsItsMix) {
    ridu::Pallado2Interface& iface = Open();
    iface.SetTrackProgramId(kBass, 35);
    iface.SetTrackIsMuted(kBass, true);
    // The program and the mute are set before this, so neither call's messages count towards the
    // checks below.
    rig_.recording->Clear();
    iface.SetTrackVolume(kBass, 50);
    iface.SetTrackPan(kBass, 0);
    EXPECT_EQ(iface.GetTrackVolume(kBass), 50);
    EXPECT_EQ(Count(MidiMessage::ControlChange(kBass, 7, 50)), 0u);
    EXPECT_EQ(Count(MidiMessage::ControlChange(kBass, 10, 0)), 0u);
    // Unmuting must send the volume and pan changed in the meantime, and the program set before
    // the mute, because the output has not yet heard the new values.
    iface.SetTrackIsMuted(kBass, false);
    EXPECT_EQ(Count(MidiMessage::ControlChange(kBass, 7, 50)), 1u);
    EXPECT_EQ(Count(MidiMessage::ControlChange(kBass, 10, 0)), 1u);
    EXPECT_GE(Count(MidiMessage::ProgramChange(kBass, 35)), 1u);
}

TEST_F(Mixer, MutingAndSoloingSilenceTracksWhilePlaying) {
    ridu::Pallado2Interface& iface = Open();
    iface.LoadSong("4");
    iface.Play();
    Advance(20);
    // The panel's solo: the soloed track, and every other track muted by it.
    iface.SetTrackIsSoloed(kBass, true);
    // Soloing the bass doesn't silence the others here; the caller sets the flag on each of them.
    // This flag is separate from the user's own mute.
    for (uint16_t id : {kPiano, kGuitar, kVocal, kDrums}) {
        iface.SetTrackIsMutedByOtherSolo(id, true);
    }
    Advance(8);  // the buffers filled before the solo
    // Notes buffered before the solo may still sound during those 8 pulses, so counting starts
    // after them.
    rig_.recording->Clear();
    Advance(150);
    EXPECT_GT(NoteOnsOn(kBass), 0u);
    for (uint8_t channel : {kPiano, kGuitar, kVocal, kDrums}) {
        // The cast makes the message print a number; a uint8_t would be written as a character.
        EXPECT_EQ(NoteOnsOn(channel), 0u) << int(channel);
    }
    // The bass is still soloed, so this shows that a track's own mute wins over its solo.
    iface.SetTrackIsMuted(kBass, true);
    Advance(8);
    rig_.recording->Clear();
    Advance(100);
    EXPECT_EQ(NoteOnsOn(kBass), 0u);
    iface.Stop();
}

TEST_F(Mixer, AMuteWhilePausedAtACaesuraIsHeardWhenPlayGoesOn) {
    ridu::Pallado2Interface& iface = Open();
    iface.LoadSong("2");
    // A pulse is 20 ticks, so the caesura at bar 9 is 5 pulses away and the 50 below are more than
    // enough to reach it.
    iface.Seek(Bar("2", "9") - 100);
    iface.Play();
    Advance(50);
    ASSERT_TRUE(iface.GetIsPaused());
    // Muted between the pause and the resume: anything made ready for the piano before the pause
    // must not be heard afterwards.
    iface.SetTrackIsMuted(kPiano, true);
    rig_.recording->Clear();
    iface.Play();
    const auto shown = Advance(100);
    ASSERT_EQ(shown.size(), 100u);
    EXPECT_EQ(shown.front(), Bar("2", "9")) << "goes on past the caesura";
    EXPECT_EQ(NoteOnsOn(kPiano), 0u);
    // The guitar shows that the silence comes from the mute and not from playback standing still.
    EXPECT_GT(NoteOnsOn(kGuitar), 0u);
    iface.Stop();
}

TEST_F(Mixer, TheSongMixGoesOutVolumesThenPansThenPrograms) {
    ridu::Pallado2Interface& iface = Open();
    // Moves the four instruments away from the defaults so that the reset has something to put
    // back.
    for (uint16_t id : {kPiano, kGuitar, kBass, kDrums}) {
        iface.SetTrackVolume(id, 50);
        iface.SetTrackPan(id, 10);
    }
    iface.SetTrackProgramId(kDrums, 16);
    rig_.recording->Clear();
    iface.GetMixer().SetTrackProgramId(kGuitar, 30);
    // Leaves just the messages of the reset below in the recording.
    rig_.recording->Clear();
    iface.ResetMixerToDefaultSettings();
    // Gives each kind of message its place in the expected order: 0 volume, 1 pan, 2 program, and
    // -1 for the rest, which is left out.
    auto rank = [](const MidiMessage& m) {
        if (m.IsControlChange() && m.Data1() == 7) {
            return 0;
        }
        if (m.IsControlChange() && m.Data1() == 10) {
            return 1;
        }
        return m.IsProgramChange() ? 2 : -1;
    };
    std::vector<int> order;
    for (const auto& m : Sent()) {
        if (rank(m) >= 0) {
            order.push_back(rank(m));
        }
    }
    EXPECT_EQ(std::count(order.begin(), order.end(), 0), 4) << "the four unmuted tracks' volumes";
    EXPECT_EQ(std::count(order.begin(), order.end(), 1), 4) << "and pans";
    // Equal ranks may repeat, but a step back fails: 0 0 1 1 2 passes, 0 1 0 1 doesn't, so sending
    // track by track would be noticed.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_FALSE(iface.GetMixer().GetTrackHasProgramId(kDrums)) << "reset forgets the user programs";
    EXPECT_TRUE(iface.GetTrackIsMuted(kVocal));
}

TEST_F(Mixer, ProgramReportsReachTheGuiOnlyForTracksWithoutAUserProgram) {
    ridu::Pallado2Interface& iface = Open();
    iface.SetTrackProgramId(kPiano, 40);
    notify::EventRecorder events;
    // One entry for each case: the piano has a user program, the guitar has none, and 77 is no
    // track of the song. Just the guitar's may become an event.
    std::map<uint16_t, uint8_t> report{{kPiano, 1}, {kGuitar, 25}, {77, 3}};
    notify::callbackDispatcher.Notify(notify::names::currentProgramIds, &report);
    // A report without data must pass without adding an event; the count of one below covers this
    // call too.
    notify::callbackDispatcher.Notify(notify::names::currentProgramIds, nullptr);
    const auto changes = events.EventsOfKind(Kind::ProgramChange);
    ASSERT_EQ(changes.size(), 1u);
    // The event packs the track into the high byte and the program into the low one: 1 << 8 | 25
    // is 281.
    EXPECT_EQ(changes.front().value, (kGuitar << 8) | 25);
    // The panel's program: the user's, else the one the song plays, else the track's default.
    EXPECT_EQ(iface.GetTrackProgramId(kPiano), 40);
    EXPECT_EQ(iface.GetTrackProgramId(kGuitar), 25);
    iface.LoadSong("3");
    // No user program was set and no report was sent after this song was loaded, so the getter
    // falls back to the track's default.
    EXPECT_EQ(iface.GetTrackProgramId(kBass), 33);
}

TEST_F(Mixer, AnUnknownTrackIsRefusedAndChangesNothing) {
    ridu::Pallado2Interface& iface = Open();
    // Held by value, so it remains a snapshot to compare with after the calls.
    const SongMixerMap before = iface.GetMixer().GetSongMixers();
    rig_.recording->Clear();
    // Track 14 is not among the show's ids 0, 1, 2, 3 and 9. The calls are kept in a list so that
    // each must throw by itself, and one that doesn't is reported by its index.
    const std::vector<std::function<void()>> calls = {
        [&] { iface.SetTrackVolume(14, 1); },          [&] { iface.SetTrackPan(14, 1); },
        [&] { iface.SetTrackProgramId(14, 1); },       [&] { iface.SetTrackIsMuted(14, true); },
        [&] { iface.SetTrackIsSoloed(14, true); },     [&] { iface.SetTrackIsMutedByOtherSolo(14, true); },
        [&] { iface.GetTrackVolume(14); },             [&] { iface.GetTrackProgramId(14); },
        [&] { iface.GetTrackIsVocalTrack(14); },
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_THROW(calls[i](), std::out_of_range) << "call " << i;
    }
    EXPECT_EQ(iface.GetMixer().GetSongMixers(), before);
    EXPECT_EQ(rig_.recording->GetSize(), 0u);
}

TEST_F(Mixer, SettingsSurviveTwoPlayerLifetimes) {
    {
        ridu::Pallado2Interface& iface = Open();
        iface.SetTrackVolume(kPiano, 70);
        iface.LoadSong("3");
        iface.SetTrackIsMuted(kVocal, false);
        iface.SetTrackProgramId(kGuitar, 26);
        // The explicit shutdown lets the next check find the file while the object still exists,
        // so its destruction can't be what wrote it.
        iface.Shutdown();
        EXPECT_TRUE(std::filesystem::exists(SettingsFile())) << "saved at shutdown";
    }
    ridu::Pallado2Interface& iface = Open();
    EXPECT_EQ(iface.GetTrackVolume(kPiano), 70);
    iface.LoadSong("3");
    EXPECT_FALSE(iface.GetTrackIsMuted(kVocal));
    EXPECT_EQ(iface.GetTrackProgramId(kGuitar), 26);
    // The piano's 70 belongs to the song the show opens with; song 3 still has the default, so the
    // file keeps the songs apart.
    EXPECT_EQ(iface.GetTrackVolume(kPiano), 90) << "each song has its own mix";
}

TEST_F(Mixer, AnUnusableSettingsFileIsKeptAsBackupAndTheMixerStartsFromDefaults) {
    // A file that does not read, and one of another show (a track renamed).
    Open().SetTrackVolume(kPiano, 70);
    // Ending the player writes the settings, which gives the test a valid file to start from.
    iface_.reset();
    std::ifstream in(SettingsFile(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string valid((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::string foreign = valid;
    // The new name has the same length, so the file stays well formed and differs in the name
    // alone. If "Piano" were not in the file, find would return npos and replace would throw,
    // ending the test.
    foreign.replace(foreign.find("Piano"), 5, "Pinao");
    for (const std::string& bad : {std::string("\x14PalladoMixerSett", 17), foreign}) {
        {
            // The inner block closes the stream, so the bytes are on disk before Open reads them.
            std::ofstream out(SettingsFile(), std::ios::binary | std::ios::trunc);
            out << bad;
        }
        ridu::Pallado2Interface& iface = Open();
        // The foreign file still carries the volume 70, so 90 shows that none of its mix was taken
        // over.
        EXPECT_EQ(iface.GetTrackVolume(kPiano), 90);
        std::ifstream backup(SettingsFile().string() + ".bak", std::ios::binary);
        // The backup must match byte for byte. In the second round it must hold the foreign file,
        // so a backup left from the first round has to be replaced.
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(backup)), std::istreambuf_iterator<char>()), bad);
        // Ending this player saves again, which puts a readable file where the bad one was.
        iface_.reset();
        std::ifstream saved(SettingsFile(), std::ios::binary);
        std::istringstream copy(std::string((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>()));
        EXPECT_NO_THROW(ReadMixerSettings(copy)) << "defaults written in its place";
    }
}

}  // namespace
}  // namespace pallado_test
