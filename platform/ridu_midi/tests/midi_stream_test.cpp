/*
 * Checks what MidiStream writes into a MidiBuffer as its cursor moves through a song, and that
 * MidiStreamCollection passes mutes on to its streams. A test typically seeks, enqueues up to an
 * end tick, and compares the buffer's messages with an exact list or searches them. The stream
 * remembers its cursor, sounding notes and mutes between calls, so the order of calls within a
 * test matters: one buffer's note-offs can depend on what an earlier buffer struck. The last
 * stream test drives these features at random and checks only that notes balance.
 */
#include "ridu_midi/midi_error.h"
#include "ridu_midi/midi_stream.h"
#include "ridu_midi/midi_stream_collection.h"
#include "ridu_midi/note_balance.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace ridu_midi {
namespace {

// Keeps the order but drops the offsets and the system exclusive bytes; tests that need those read
// the buffer's events themselves.
std::vector<MidiMessage> Messages(const MidiBuffer& buffer) {
    std::vector<MidiMessage> messages;
    for (const MidiBufferEvent& event : buffer.GetEvents()) messages.push_back(event.message);
    return messages;
}

// Piano on channel 0 (track 0), drums on channel 9 (track 9).
std::unique_ptr<MidiStream> PianoAndDrums() {
    // The details are chosen for the tests: the program change stands before controller 0 in the
    // list, the drum note ends with a note-on of velocity 0, and a second program change at 40
    // lets a chase at 45 tell the latest value from the first. Changing a tick here shifts the
    // expectations of many tests below.
    return std::make_unique<MidiStream>(
        std::vector<MidiTrackInfo>{{0, "Piano", 0, true}, {9, "Drum Kit", 9, false}},
        std::vector<MidiStreamEvent>{
            {0, 0, MidiMessage::ProgramChange(0, 4)},
            {0, 0, MidiMessage::ControlChange(0, 0, 1)},
            {0, 0, MidiMessage::ControlChange(0, 11, 90)},
            {10, 0, MidiMessage::NoteOn(0, 60, 100)},
            {10, 9, MidiMessage::NoteOn(9, 36, 100)},
            {30, 0, MidiMessage::NoteOff(0, 60)},
            {30, 9, MidiMessage::NoteOn(9, 36, 0)},
            {40, 0, MidiMessage::ProgramChange(0, 6)},
            {50, 0, MidiMessage::NoteOn(0, 62, 80)},
            {90, 0, MidiMessage::NoteOff(0, 62)},
        });
}

// Offsets count from the cursor, not from the song's start: with the cursor at 20, the events at
// 40 and 50 get offsets 20 and 30. Afterwards the cursor stands at the end tick, ready for the
// next stretch.
TEST(MidiStream, EnqueuesTheStretchWithOffsetsFromItsStart) {
    auto stream = PianoAndDrums();
    MidiBuffer buffer;
    stream->Seek(20);
    stream->EnqueueEvents(60, 0, buffer, false);
    std::vector<uint32_t> offsets;
    for (const auto& event : buffer.GetEvents()) offsets.push_back(event.offsetTicks);
    // The note-offs at 30 have no sounding note (struck before the cursor) and are not sent.
    EXPECT_EQ(Messages(buffer), (std::vector<MidiMessage>{MidiMessage::ProgramChange(0, 6), MidiMessage::NoteOn(0, 62, 80)}));
    EXPECT_EQ(offsets, (std::vector<uint32_t>{20, 30}));
    EXPECT_EQ(stream->GetTickIndex(), 60u);
}

// Transposing by 3 moves the piano's 60 to 63, in the note-off as well as the note-on, while the
// drum track, whose last field is false, keeps 36. A note moved past 127 is left out rather than
// clamped: 120 + 12 gives 132.
TEST(MidiStream, TransposesPitchedTracksOnlyAndDropsNotesOutOfRange) {
    auto stream = PianoAndDrums();
    MidiBuffer buffer;
    stream->EnqueueEvents(100, 3, buffer, false);
    const auto messages = Messages(buffer);
    EXPECT_NE(std::find(messages.begin(), messages.end(), MidiMessage::NoteOn(0, 63, 100)), messages.end());
    EXPECT_NE(std::find(messages.begin(), messages.end(), MidiMessage::NoteOff(0, 63)), messages.end());
    EXPECT_NE(std::find(messages.begin(), messages.end(), MidiMessage::NoteOn(9, 36, 100)), messages.end());

    auto high = std::make_unique<MidiStream>(
        std::vector<MidiTrackInfo>{{0, "Lead", 0, true}},
        std::vector<MidiStreamEvent>{{0, 0, MidiMessage::NoteOn(0, 120, 1)}, {5, 0, MidiMessage::NoteOff(0, 120)}});
    MidiBuffer highBuffer;
    high->EnqueueEvents(10, 12, highBuffer, false);
    EXPECT_TRUE(highBuffer.IsEmpty()) << "note and note-off above 127 are both left out";
}

TEST(MidiStream, ATranspositionChangeEndsNotesWithTheNumberTheyWereSentWith) {
    auto stream = PianoAndDrums();
    MidiBuffer first, second, third;
    stream->EnqueueEvents(20, 2, first, false);   // 62 sounds (60 + 2)
    // The cursor is already at 20, past the note-on at 10, so the 59 expected here is not read
    // from the song: the sounding note is ended as 62 and struck again as 60 - 1, with its
    // velocity of 100 kept.
    stream->EnqueueEvents(40, -1, second, true);  // moved to 59; its note-off then ends 59
    stream->EnqueueEvents(100, -1, third, false);
    EXPECT_EQ(Messages(second)[0], MidiMessage::NoteOff(0, 62));
    EXPECT_EQ(Messages(second)[1], MidiMessage::NoteOn(0, 59, 100));
    // The balance is checked over the three buffers joined in playing order, because a note struck
    // in one is ended in another.
    std::vector<MidiMessage> all;
    for (const MidiBuffer* buffer : {&first, &second, &third}) {
        for (const MidiMessage& message : Messages(*buffer)) all.push_back(message);
    }
    EXPECT_TRUE(CheckNoteBalance(all).IsBalanced()) << CheckNoteBalance(all).Describe();
}

TEST(MidiStream, AJumpEndsEverySoundingNote) {
    auto stream = PianoAndDrums();
    MidiBuffer before, jump;
    stream->EnqueueEvents(20, 0, before, false);
    EXPECT_EQ(stream->GetSoundingNoteCount(), 2u);
    // Seek has no buffer to write to, so the notes sounding from before the jump are ended in the
    // next one enqueued. Their note-offs come ahead of the note-on at 50, and only that new note,
    // 62, is left sounding.
    stream->Seek(50);
    stream->EnqueueEventsWithPersistence(60, 0, 0, jump, true);
    EXPECT_EQ(Messages(jump), (std::vector<MidiMessage>{MidiMessage::NoteOff(0, 60), MidiMessage::NoteOff(9, 36),
                                                       MidiMessage::NoteOn(0, 62, 80)}));
    EXPECT_EQ(stream->GetSoundingNoteCount(), 1u);
}

TEST(MidiStream, AllNotesOffEndsNotesAndReleasesTheSustainPedal) {
    // The song holds the pedal down and never ends its note, so both closing messages must come
    // from AllNotesOff. They are appended to the buffer already holding the two song events, which
    // is why they are looked for at indexes 2 and 3.
    auto stream = std::make_unique<MidiStream>(
        std::vector<MidiTrackInfo>{{1, "Pad", 1, true}},
        std::vector<MidiStreamEvent>{{0, 1, MidiMessage::ControlChange(1, 64, 127)}, {0, 1, MidiMessage::NoteOn(1, 50, 9)}});
    MidiBuffer buffer;
    stream->EnqueueEvents(10, 0, buffer, false);
    stream->AllNotesOff(0, buffer);
    const auto messages = Messages(buffer);
    // An assertion that stops the test, since the next lines index into the list.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[2], MidiMessage::NoteOff(1, 50));
    EXPECT_EQ(messages[3], MidiMessage::ControlChange(1, 64, 0));
    EXPECT_EQ(stream->GetSoundingNoteCount(), 0u);
}

TEST(MidiStream, MutedTracksSendNoNoteOnsButEndTheirSoundingNotes) {
    auto stream = PianoAndDrums();
    MidiBuffer before, muted, ended;
    stream->EnqueueEvents(20, 0, before, false);
    // Note 60 has been sounding since tick 10, so its note-off at 30 must still go out though the
    // track is muted. The note-on at 50 is held back, but the program change at 40 passes, which
    // keeps the instrument up to date for a later unmute.
    stream->MuteTrack(0);
    EXPECT_TRUE(stream->IsTrackMuted(0));
    stream->EnqueueEvents(100, 0, muted, false);
    const auto messages = Messages(muted);
    EXPECT_NE(std::find(messages.begin(), messages.end(), MidiMessage::NoteOff(0, 60)), messages.end());
    EXPECT_EQ(std::find(messages.begin(), messages.end(), MidiMessage::NoteOn(0, 62, 80)), messages.end());
    EXPECT_NE(std::find(messages.begin(), messages.end(), MidiMessage::ProgramChange(0, 6)), messages.end());

    stream->UnmuteTrack(0);
    stream->Seek(0);
    MidiBuffer again;
    stream->EnqueueEvents(20, 0, again, false);
    stream->SetMutedTracks({{0, true}});
    // Takes no buffer, so the request waits for the next enqueue. The song has nothing between 20
    // and 21, so the single note-off found there comes from this call; the drum note struck at 10
    // goes on sounding because track 9 is not muted.
    stream->SendAllNotesOffForMutedTracks();
    stream->EnqueueEvents(21, 0, ended, false);
    EXPECT_EQ(Messages(ended), (std::vector<MidiMessage>{MidiMessage::NoteOff(0, 60)}));
}

// At 45 the chase gives the latest values before the cursor: program 6 from tick 40 rather than 4
// from tick 0. Controller 0 goes before the program change, although the song lists it after,
// because a bank select only takes effect with the program change that follows it. The events of
// the stretch itself come last. The one report names track 0 alone, as the drums have no program
// change.
TEST(MidiStream, TheFirstBufferChasesTheStateAtTheCursor) {
    auto stream = PianoAndDrums();
    std::vector<std::map<uint16_t, uint8_t>> reports;
    stream->SetProgramReportCallback([&](const std::map<uint16_t, uint8_t>& programs) { reports.push_back(programs); });
    MidiBuffer buffer;
    stream->Seek(45);
    stream->EnqueueInitialEvents(60, 0, buffer);
    EXPECT_EQ(Messages(buffer),
              (std::vector<MidiMessage>{MidiMessage::ControlChange(0, 0, 1), MidiMessage::ProgramChange(0, 6),
                                        MidiMessage::ControlChange(0, 11, 90), MidiMessage::NoteOn(0, 62, 80)}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (std::map<uint16_t, uint8_t>{{0, 6}}));
}

TEST(MidiStream, UserProgramsReplaceTheSongsUntilFollowedAgain) {
    auto stream = PianoAndDrums();
    std::vector<std::map<uint16_t, uint8_t>> reports;
    stream->SetProgramReportCallback([&](const std::map<uint16_t, uint8_t>& programs) { reports.push_back(programs); });
    stream->SetUserProgramChanges({{0, 33}});
    MidiBuffer chased, played, followed;
    stream->Seek(5);
    stream->EnqueueInitialEvents(10, 0, chased);
    // Index 0 is the bank select, so the program change is second; it carries the user's 33 in
    // place of the song's 4.
    EXPECT_EQ(Messages(chased)[1], MidiMessage::ProgramChange(0, 33));
    stream->EnqueueEvents(45, 0, played, false);
    for (const MidiMessage& message : Messages(played)) {
        EXPECT_FALSE(message.IsProgramChange()) << "the song's program change is replaced";
    }
    EXPECT_EQ(reports.back(), (std::map<uint16_t, uint8_t>{{0, 6}})) << "reports say what the song asks";
    // No program change lies between 45 and 46, so the 6 in the next buffer is the song's current
    // program being restored, not an event being played.
    stream->FollowMidiProgramChanges();
    stream->EnqueueEvents(46, 0, followed, false);
    EXPECT_EQ(Messages(followed), (std::vector<MidiMessage>{MidiMessage::ProgramChange(0, 6)}));
}

// Both tracks share channel 0 and note 60, and at tick 10 one ends as the other begins. The
// note-on is listed first on purpose: sent in that order, the note-off would cut the note just
// struck.
TEST(MidiStream, NoteOffsSortBeforeNoteOnsOnTheSameTick) {
    MidiStream stream({{0, "A", 0, true}, {1, "B", 0, true}},
                      {{0, 0, MidiMessage::NoteOn(0, 60, 1)}, {10, 1, MidiMessage::NoteOn(0, 60, 2)},
                       {10, 0, MidiMessage::NoteOff(0, 60)}, {20, 1, MidiMessage::NoteOff(0, 60)}});
    MidiBuffer buffer;
    stream.EnqueueEvents(30, 0, buffer, false);
    EXPECT_EQ(Messages(buffer), (std::vector<MidiMessage>{MidiMessage::NoteOn(0, 60, 1), MidiMessage::NoteOff(0, 60),
                                                         MidiMessage::NoteOn(0, 60, 2), MidiMessage::NoteOff(0, 60)}));
}

TEST(MidiStream, ReplacingATrackKeepsTheCursor) {
    auto stream = PianoAndDrums();
    stream->Seek(20);
    // Track 15 is not in the stream yet, so replacing also adds. The cursor stays at 20, which
    // puts the new events at 24 and 25 inside the next stretch, and the transposition of 5 leaves
    // note 37 alone because the track is not transposable.
    stream->ReplaceTrack({15, "Click", 15, false},
                         {{24, 15, MidiMessage::NoteOn(15, 37, 90)}, {25, 15, MidiMessage::NoteOff(15, 37)}});
    MidiBuffer buffer;
    stream->EnqueueEvents(30, 5, buffer, false);
    EXPECT_EQ(Messages(buffer), (std::vector<MidiMessage>{MidiMessage::NoteOn(15, 37, 90), MidiMessage::NoteOff(15, 37)}));
    EXPECT_EQ(stream->GetTrackNamesByTrackId().at(15), "Click");
    // The event names track 0 while the track being replaced is 15, so it is refused.
    EXPECT_THROW(stream->ReplaceTrack({15, "Click", 15, false}, {{1, 0, MidiMessage::NoteOn(0, 1, 1)}}), MidiError);
}

TEST(MidiStream, RefusesEventsOfUnknownTracksAndDuplicateIds) {
    // The first stream has an event for track 1, which was not declared; the second declares id 0
    // twice, which is refused even though the channels differ.
    EXPECT_THROW(MidiStream({{0, "A", 0, true}}, {{0, 1, MidiMessage::NoteOn(0, 1, 1)}}), MidiError);
    EXPECT_THROW(MidiStream({{0, "A", 0, true}, {0, "B", 1, true}}, {}), MidiError);
}

TEST(MidiStream, FromSmfMakesOneTrackPerChannel) {
    SmfFile file;
    SmfTrack bass, drums;
    bass.events = {SmfEvent::MetaText(0, smf_meta::kTrackName, "Bass"), SmfEvent::Channel(0, MidiMessage::NoteOn(2, 40, 90)),
                   SmfEvent::Channel(10, MidiMessage::NoteOff(2, 40))};
    drums.events = {SmfEvent::MetaText(0, smf_meta::kTrackName, "Drum Kit"),
                    SmfEvent::Channel(5, MidiMessage::NoteOn(9, 36, 90))};
    file.tracks = {bass, drums};
    auto stream = MidiStream::FromSmf(file);
    // The ids are the channels of the events, 2 and 9, not the positions 0 and 1 in the file; each
    // name comes from the file track's name event. Channel 9 is made non-transposable without
    // being told so.
    EXPECT_EQ(stream->GetTrackNamesByTrackId(), (std::map<uint16_t, std::string>{{2, "Bass"}, {9, "Drum Kit"}}));
    EXPECT_FALSE(stream->GetTracks()[1].transposable);
    EXPECT_EQ(stream->GetLastEventTick(), 10u);
}

// The system exclusive messages of a buffer, in order, and where the short messages came among them ("msg").
std::vector<std::string> SysExAndMessages(const MidiBuffer& buffer) {
    std::vector<std::string> items;
    for (const MidiBufferEvent& event : buffer.GetEvents()) {
        if (!event.IsSysEx()) {
            items.push_back(event.message.ToString());
            continue;
        }
        std::string text = "sysex";
        for (const uint8_t byte : buffer.SysExBytes(event)) {
            // Exactly a space, two hex digits and the terminating zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", byte);
            text += hex;
        }
        items.push_back(text);
    }
    return items;
}

TEST(MidiStream, FromSmfKeepsWholeSystemExclusiveMessagesOnly) {
    SmfFile file;
    SmfTrack setup, music;
    setup.events = {
        SmfEvent::SysEx(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7}),                    // GM system on
        SmfEvent::SysEx(0, {0x41, 0x10, 0x42}),                                // a GS message in two packets...
        SmfEvent::SysEx(0, {0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}, true),  // ...ended by its continuation
        SmfEvent::SysEx(5, {0x01, 0x02}, true),                                // escaped bytes continuing nothing
        SmfEvent::SysEx(6, {0x43, 0x90, 0xF7}),                                // a status byte inside: not one
        SmfEvent::SysEx(7, {0x7F}),                                            // never ended...
        SmfEvent::SysEx(8, {0x7E, 0x00, 0xF7}),                                // ...and left for the next one
    };
    music.events = {SmfEvent::Channel(0, MidiMessage::ProgramChange(0, 5)),
                    SmfEvent::Channel(8, MidiMessage::NoteOn(0, 60, 90)),
                    SmfEvent::Channel(9, MidiMessage::NoteOff(0, 60))};
    // The channel messages come first in the file; at their tick the system exclusive messages go first.
    file.tracks = {music, setup};
    auto stream = MidiStream::FromSmf(file);
    MidiBuffer buffer;
    stream->EnqueueEvents(10, 0, buffer, false);
    // The file's data has no leading F0, yet each message sent starts with one, and the two
    // packets at tick 0 come out as a single message. Nothing remains of ticks 5, 6 and 7: stray
    // bytes, a message with 90 inside and one never ended are all dropped, without spoiling the
    // whole message at 8.
    EXPECT_EQ(SysExAndMessages(buffer),
              (std::vector<std::string>{"sysex F0 7E 7F 09 01 F7", "sysex F0 41 10 42 12 40 00 7F 00 41 F7", "C0 05",
                                        "sysex F0 7E 00 F7", "90 3C 5A", "80 3C 00"}));
    EXPECT_EQ(stream->GetTrackNamesByTrackId().size(), 1u) << "system exclusive messages belong to no track";
    // Given directly to the constructor, a message with a status byte inside throws instead of
    // being dropped as it is when read from a file. The id kept for system exclusive events cannot
    // be used for a track.
    EXPECT_THROW(MidiStream({}, {}, {MidiStreamSysEx{0, {0xF0, 0x80, 0xF7}}}), MidiError);
    EXPECT_THROW(MidiStream({{MidiStream::kSysExTrackId, "X", 0, true}}, {}), MidiError);
}

TEST(MidiStream, ChasingSendsTheSystemExclusiveMessagesBeforeThePositionFirst) {
    const std::vector<uint8_t> reset = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const std::vector<uint8_t> reverb = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x30, 0x04, 0x0B, 0xF7};
    const std::vector<uint8_t> late = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
    MidiStream stream({{0, "Piano", 0, true}},
                      {{0, 0, MidiMessage::ProgramChange(0, 4)}, {0, 0, MidiMessage::ControlChange(0, 7, 90)},
                       {20, 0, MidiMessage::NoteOn(0, 60, 90)}, {30, 0, MidiMessage::NoteOff(0, 60)}},
                      {{0, reset}, {10, reverb}, {40, late}});
    MidiBuffer chased;
    stream.Seek(25);
    // The messages at 0 and 10 lie before the cursor at 25 and are sent in song order, ahead of
    // the program and volume, since a reset sent after those could undo them. The one at 40 is
    // beyond the stretch and must wait.
    stream.EnqueueInitialEvents(35, 0, chased);
    EXPECT_EQ(SysExAndMessages(chased),
              (std::vector<std::string>{"sysex F0 7E 7F 09 01 F7", "sysex F0 41 10 42 12 40 01 30 04 0B F7", "C0 04",
                                        "B0 07 5A"}))
        << "the note struck before the position is not chased; its note-off has nothing to end";
    // Played up to: at its tick, at its offset.
    MidiBuffer played;
    // This stretch starts at 35, where the chase ended, so the message at 40 has offset 5.
    stream.EnqueueEvents(45, 0, played, false);
    ASSERT_EQ(played.GetEvents().size(), 1u);
    EXPECT_EQ(played.GetEvents()[0].offsetTicks, 5u);
    EXPECT_EQ(std::vector<uint8_t>(played.SysExBytes(played.GetEvents()[0]).begin(),
                                   played.SysExBytes(played.GetEvents()[0]).end()),
              late);
    // A song without system exclusive messages chases none.
    auto plain = PianoAndDrums();
    MidiBuffer none;
    plain->Seek(45);
    plain->EnqueueInitialEvents(60, 0, none);
    for (const MidiBufferEvent& event : none.GetEvents()) EXPECT_FALSE(event.IsSysEx());
}

// Random stretches, transposition changes, mutes and jumps: whatever is enqueued, closed by AllNotesOff, pairs
// every note-on with a note-off and sends no note-off alone.
TEST(MidiStream, EveryNoteOnGetsItsNoteOffAcrossJumpsTranspositionsAndMutes) {
    // The fixed seed makes a failing sequence repeatable. Notes last up to 200 ticks on 30
    // pitches, so the same pitch can be struck again while it still sounds. With transpositions
    // from -4 to 4, pitches stay between 36 and 73, and none is lost for being out of range.
    std::mt19937 random(7);
    std::vector<MidiStreamEvent> events;
    for (uint32_t tick = 0; tick < 4000; tick += 1 + random() % 15) {
        const uint8_t channel = uint8_t(random() % 3);
        const uint8_t note = uint8_t(40 + random() % 30);
        events.push_back({tick, channel, MidiMessage::NoteOn(channel, note, 90)});
        events.push_back({tick + 1 + uint32_t(random() % 200), channel, MidiMessage::NoteOff(channel, note)});
    }
    MidiStream stream({{0, "A", 0, true}, {1, "B", 1, true}, {2, "C", 2, false}}, events);
    std::vector<MidiMessage> sent;
    int transposition = 0;
    uint32_t tick = 0;
    for (int step = 0; step < 600; ++step) {
        MidiBuffer buffer;
        const uint32_t end = tick + 20;
        switch (random() % 8) {
            case 0: {
                const int next = int(random() % 9) - 4;
                // Passes both the old and the new transposition, so that notes struck under the
                // old one can be ended with the number they were sent with. The variable changes
                // only after the call.
                stream.EnqueueEventsWithPersistence(end, transposition, next, buffer, false);
                transposition = next;
                break;
            }
            case 1: {
                tick = uint32_t(random() % 3800);
                stream.Seek(tick);
                // A jump: the last argument is true, and both transpositions are equal because
                // only the position changes.
                stream.EnqueueEventsWithPersistence(tick + 20, transposition, transposition, buffer, true);
                break;
            }
            case 2:
                // The mute lasts until a later step happens to unmute the same track, so
                // stretches, jumps and transposition changes also run with tracks muted.
                stream.MuteTrack(uint16_t(random() % 3));
                stream.EnqueueEvents(end, transposition, buffer, false);
                break;
            case 3:
                stream.UnmuteTrack(uint16_t(random() % 3));
                stream.SendAllNotesOffForMutedTracks();
                stream.EnqueueEvents(end, transposition, buffer, false);
                break;
            default:
                stream.EnqueueEvents(end, transposition, buffer, false);
                break;
        }
        // Read back from the stream, since a jump leaves the cursor somewhere other than the end
        // worked out above.
        tick = stream.GetTickIndex();
        if (tick > 3900) {
            // Near the end of the song the cursor returns to 0 and the same buffer takes the first
            // 20 ticks too, so one buffer can hold both sides of a jump.
            stream.Seek(tick = 0);
            stream.EnqueueEventsWithPersistence(20, transposition, transposition, buffer, true);
            tick = stream.GetTickIndex();
        }
        for (const MidiMessage& message : Messages(buffer)) sent.push_back(message);
    }
    MidiBuffer last;
    // Notes still sounding after the last step are ended here; without this they would count as
    // stuck.
    stream.AllNotesOff(transposition, last);
    for (const MidiMessage& message : Messages(last)) sent.push_back(message);
    const NoteBalance balance = CheckNoteBalance(sent);
    EXPECT_TRUE(balance.IsBalanced()) << balance.Describe();
}

TEST(MidiStreamCollection, FindsStreamsBySongAndAppliesMutesToAll) {
    MidiStreamCollection streams;
    streams.AddStream("1", PianoAndDrums());
    streams.MuteTrack(9);
    // Track 9 was muted before this stream was added, so the collection has to remember its mutes
    // and apply them to newcomers as well as to the streams it already holds.
    MidiStream& second = streams.AddStream("2A", PianoAndDrums());
    EXPECT_TRUE(streams.GetStream("1").IsTrackMuted(9));
    EXPECT_TRUE(second.IsTrackMuted(9));
    // False in the map unmutes: track 9 sounds again while track 0 falls silent, in both streams.
    streams.SetMutedTracks({{9, false}, {0, true}});
    EXPECT_FALSE(second.IsTrackMuted(9));
    EXPECT_TRUE(streams.GetStream("1").IsTrackMuted(0));
    EXPECT_THROW(streams.GetStream("3"), std::out_of_range);
    EXPECT_EQ(streams.GetSongNumbers(), (std::vector<std::string>{"1", "2A"}));
}

}  // namespace
}  // namespace ridu_midi
