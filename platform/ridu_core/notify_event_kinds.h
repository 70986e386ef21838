#pragma once

namespace notify {

// The kinds of player events, as numbered on the wire between the engine and its observers. 0-21 are the
// kinds an EventObserver can register for; 22-25 are sent by the engine but subscribed by no observer (only
// by EventRecorder).
enum class EventKind : int {
    PlaybackStarted = 0,
    PlaybackStopped = 1,
    PlaybackPaused = 2,
    PlaybackFading = 3,
    StatusFlowControl = 4,
    Key = 5,
    Tempo = 6,
    Meter = 7,
    Transposition = 8,
    TempoScale = 9,
    BarBeat = 10,
    Marker = 11,
    PageNum = 12,
    Playhead = 13,
    SongTitle = 14,
    SongLoaded = 15,
    LearnedMIDICommand = 16,
    MIDICommandCanceled = 17,
    MidiNotification = 18,
    VampOn = 19,
    VampOff = 20,
    StatusVolume = 21,
    ProgramChange = 22,
    StatusActualTempo = 23,
    StatusTargetTempo = 24,
    StatusTempoDifference = 25,
};

// Kinds 0 .. kObservableKindCount - 1 can be registered by an EventObserver.
inline constexpr int kObservableKindCount = 22;
// Every kind the engine sends: 0 .. kEventKindCount - 1.
inline constexpr int kEventKindCount = 26;

// "PlaybackStarted", ...; "Unknown" outside 0-25.
const char* EventKindName(int kind);

}  // namespace notify
