#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ridu_core/cl_editor.h"
#include "ridu_core/data_vector.h"
#include "ridu_core/tl_bars_beats.h"
#include "ridu_core/tl_timeline.h"
#include "ridu_midi/midi_end_point.h"
#include "ridu_midi/midi_input.h"
#include "ridu_midi/user_controls.h"
#include "ridu_player_core/callbacks.h"
#include "ridu_player_core/player_options.h"
#include "ridu_player_core/show_folder.h"
#include "ridu_player_core/song_timing.h"
#include "ridu_player_core/volume_type.h"
#include "utilo/numeric_string_compare.h"

class Player;

namespace ridu_sec {
class CipherStream;
}

// The player object of an open show, as the program drives it: a facade over the show's data, its changelog
// and editor, and the player that a product library derives (GetPlayer). Built from a show folder and the
// program's data folder; the constructor opens the show (manifest, MIDI files, score archive and keys, the
// newest readable changelog) and throws when it cannot: ridu_engine::ShowLoadError for the show folder,
// CL::ChangeLogVersionError for a changelog that needs a newer program, the key file's own errors. A damaged
// or unreadable changelog file is passed over for the next older one (GetChangelogLoadFailure). It sets the process-wide show directory and publishes the active changelog; the derived
// product builds its player after that. One live Interface at a time.
//
// Commands return at once; their outcomes come back as player events (notify::guiDispatcher). Songs are song
// numbers; positions are ticks of the current song. PlaybackStopped is reported here, not by the player: by
// Stop when it changed the state, and on "stopped_at_end_of_song" (subscribed while the show is open).
//
// What a product adds: its player (GetPlayer), the song names and start tick, and for the score archive a
// deciphering stream over GetScoreArchiveFileName() under GetScoreKey() with an empty second key. Its player
// is built from GetShowData() and GetPlayerOptions() (clock, sink and input factories, the GUI poll period).
//
// Threads: the GUI thread calls everything; the MIDI input thread runs learned commands (transport) through
// the same calls. The changelog editor and the queries over the changelog belong to the GUI thread; engine
// threads read the changelog published through ActiveChangeLogShared.
class Interface {
public:
    using SongNames = std::map<std::string, std::string, utilo::NumericStringCompare>;

    // Command ids of the MIDI commands.
    enum Command : uint8_t {
        kCommandPlay = 0,
        kCommandPause = 1,
        kCommandStop = 2,
        kCommandContinue = 3,
        kCommandNextSong = 4,
        kCommandPreviousSong = 5,
        kCommandConductBeat = 6,
    };
    static constexpr char kLearnedCommandsFileName[] = "midi_commands.ridu";

    // preview: open the show's data only: no process-wide state (show directory, active changelog) is set and
    // no MIDI input is opened. The program passes false.
    Interface(const std::string& showDirectory, const std::string& dataDirectory, bool preview);
    Interface(const std::string& showDirectory, const std::string& dataDirectory, bool preview,
              ridu::PlayerOptions options);
    Interface(const Interface&) = delete;
    Interface& operator=(const Interface&) = delete;

    // --- Virtual operations, in slot order ---
    virtual ~Interface();
    // The score archive as a deciphering stream; the base has none (null).
    virtual ridu_sec::CipherStream* GetScoreTar();
    virtual void SetOutputDeviceUid(const char* uid);
    virtual std::string GetOutputDeviceUid();
    // Master volume, linear gain.
    virtual void SetVolume(double volume);
    virtual void SetVolume(double volume, ridu_audio::VolumeType type);
    virtual double GetVolume();
    virtual double GetVolume(ridu_audio::VolumeType type);
    // Song number -> title in numeric-aware order.
    virtual SongNames GetSongNamesBySongNumber() = 0;
    virtual void SetOscControlDefaultPort(uint16_t port);
    virtual void DoOscProcessing(bool on);
    // Where playback of the current song starts.
    virtual uint32_t GetCurrentStartTickIndex() = 0;
    // 0 "Play", 1 "Pause", 2 "Stop", 3 "Continue", 4 "Next Song", 5 "Previous Song", 6 "Conduct Beat".
    virtual std::map<uint8_t, std::string> GetCommandNames();
    // Connects the source at index in GetMidiSources(); any other index disconnects (no error).
    virtual void SetMidiSource(int index);

protected:
    // A source is connected and the conduct-beat command is learned.
    virtual bool GetHasConductBeat();
    // Reads the changelog file in use again (another program may have replaced it) into the editor.
    virtual void LoadChangeLogEditor();
    // Reads the show folder's data again (the song set may not change; a changed song set throws).
    virtual void LoadShowData();

public:
    virtual Player& GetPlayer() = 0;

    // --- Lifecycle ---
    // Stops playback, shuts the player down, closes the MIDI input and saves the learned commands.
    // Idempotent. After it, transport calls do nothing harmful.
    void Shutdown();
    bool IsShutDown() const { return shutDown_; }
    std::filesystem::path GetShowDirectory() const;
    // The show's director code as bytes (from the show record of this folder); empty without one.
    ridu::core::DataVector GetDirectorData() const;
    std::string GetScoreArchiveFileName() const;
    // The key of the score archive (the show's first key).
    std::vector<uint8_t> GetScoreKey() const;

    // --- Transport (returns at once; the outcome comes as events) ---
    void Play();
    void Pause(bool fadeCompleted);
    void Continue();
    // Stops (and reports PlaybackStopped when the state changed); a running fade is abandoned.
    void Stop();
    void FlowControlExit();
    // True at the end of the show (after a seek to tick 0).
    bool NextSong();
    void PrevSong();
    void LoadSong(const std::string& songNumber);
    // Puts the current song back at its start as loading it does: a seek to the start and, while not playing,
    // the OSC cues up to the start held for the next Play (PlayerOscCallback::EnqueueEvent), without loading the
    // song again.
    void SeekToSongStart();
    void LoadSongAtTime(const std::string& songNumber, uint32_t tick);
    void Fade(std::function<void()> done, float seconds);
    void FadeTo(std::function<void()> done, float seconds, float level);
    void CancelFade();

    // --- State ---
    bool GetIsPlaying();
    bool GetIsPaused();
    bool GetIsFaded();
    bool IsStopped();
    // The audible position (the GUI updater's tick; the show control fills ahead of it).
    uint32_t GetTickIndex();
    std::string GetCurrentSongNumber();
    bool SongExists(const std::string& songNumber) const;
    // The exact number when the show has it, else the one that is numerically equal ("05" for "5");
    // std::out_of_range for an unknown song.
    std::string GetActualSongNumber(const std::string& songNumber) const;

    // --- Position ---
    void Seek(uint32_t tick);
    // False when the current song has no such bar.
    bool SeekToBar(const std::string& barLabel);
    void SeekLeft();
    void SeekRight();
    void SeekToNextMeasure();
    void SeekToPreviousMeasure();
    void SetTempoScale(double scale);
    void SetTransposition(int halfSteps);
    void UpdateOnce();

    // --- Song data (unknown songs: std::out_of_range) ---
    int GetSongLength(const std::string& songNumber) const;
    int GetSongStartTickIndex(const std::string& songNumber) const;
    uint32_t GetSongAudioStartTick(const std::string& songNumber) const;
    uint32_t GetSongAudioEndTick(const std::string& songNumber) const;
    // 0 cued, 1 runs on into the next song, 2 skipped: the changelog's state, else the show's default.
    uint8_t GetAttacca(const std::string& songNumber) const;
    // Edits the changelog (not undoable); playback follows at once.
    void SetAttacca(const std::string& songNumber, uint8_t state);
    uint32_t GetMinStartTickIndex();
    // The song's beats in tick order, with the changelog's click resolutions applied or not.
    TL::TimelineSequence<TL::BarsBeats> GetBarsBeats(const std::string& songNumber, bool applyClicks = true) const;
    // Of the current song: the beat nearest to tick (atOrBefore: at or before it).
    TL::BarsBeats GetBarBeatByTick(uint32_t tick, bool applyClicks = true, bool atOrBefore = false);
    TL::BarsBeats GetBarBeatLeftByTick(uint32_t tick);
    std::string GetBarString(uint32_t tick);
    // Ticks from tick to the next beat, less one; 0 after the last beat.
    uint32_t GetAvailableShiftAfterBarBeat(uint32_t tick, bool applyClicks);
    // Click counts the span offers (those that divide it into whole MIDI clocks).
    std::vector<int> GetClickValues(uint32_t start, uint32_t end);
    TL::Timeline GetTimeline();
    // The current song's markers in tick order, owned by the changelog editor (valid until the next edit).
    std::vector<const cmn::RiduEvent*> GetMarkers();
    // Where a score page (1-based, in the archive's page order) starts: {song number, tick}. A page that no
    // song lists belongs to the page before it; std::out_of_range for a page before the first listed one or
    // beyond the archive.
    std::pair<std::string, uint32_t> LookupPage(int page) const;

    // --- Changelog ---
    CL::Editor* GetChangeLogEditor();
    const CL::SongLog* GetSongLog();
    // Playback takes up the editor's changelog. While playing, it goes on from what is heard: the buffers the
    // output filled before play out and the fill continues after them with the new edits. While not playing,
    // the place stays where it is shown. Virtual so that test players can record it.
    virtual void LoadNewChangeLog();
    // Another changelog file of the show folder (a bare file name) becomes the one in use.
    void SetChangelogFilename(const std::string& fileName);
    std::string GetChangelogFilename() const;
    // Writes the editor's changelog as "<base>-<major>.<minor>.logdata" (temporary file and rename, replacing
    // that version) and makes it the file in use; returns the file name. A read-only changelog throws
    // CL::ChangeLogVersionError.
    std::string SaveChangelog(uint8_t major, uint8_t minor);
    // The file name SaveChangelog gives that version.
    std::string GetChangelogFileNameFor(uint8_t major, uint8_t minor) const;
    // "M.m" of the changelog in use.
    std::string GetLogVersion();
    // Copies of the current song's events (markers left out), in list order.
    std::vector<std::unique_ptr<cmn::RiduEvent>> GetChangeLogPanelEvents();
    const std::vector<std::unique_ptr<CL::Sfx>>& GetChangeLogSoundEffects();
    // Notices about the changelog in use as it was read (set when a file is opened); empty: nothing to tell.
    std::string GetTempoScaleWarnings() const;
    std::string GetModifiedClickEditLog() const;
    std::string GetInvertedLoopEventDescription() const;
    int GetInvertedLoopEventCount() const;
    // Events of the changelog that break an editing rule (a value out of range, overlapping or crossing spans,
    // two caesuras at one tick, ...): per event its song, id and the rule, and what playback does instead. The
    // editor holds them as playback takes them (clamped, turned round, cut at the song's end) or not at all
    // (ridu_engine::MendSongLogForEditing), so the views and a save show what plays; the file stays as it was
    // until it is saved over.
    std::string GetRefusedEventNotices() const;
    // What the show's files made the loader leave out or change (per song; empty: nothing to tell).
    std::string GetShowLoadNotices() const;
    // When the newest changelog file(s) could not be read at opening: which ones, why, and which file is open
    // instead (the next older readable one, or none). Empty when the newest one opened.
    std::string GetChangelogLoadFailure() const;

    // --- Output paths and network destinations (kept in the changelog) ---
    std::map<std::string, CL::OutputPath> GetOutputPathMap();
    void onAddOutputhPath(const CL::OutputPath& path);
    void onRemoveOutputhPath(const CL::OutputPath& path);
    const std::vector<CL::NetworkPath>& GetNetworks();
    // std::out_of_range for an unknown id.
    const CL::NetworkPath& GetNetwork(const std::string& networkId);

    // --- MIDI commands ---
    std::vector<ridu_midi::MidiEndPoint> GetMidiSources();
    bool HasMidiSource();
    uint8_t GetConnectedSourceIndex();
    std::map<uint8_t, ridu_midi::LearnedCommand> GetLearnedCommands();
    std::vector<int> GetAllowedCommandStatuses();
    // The next incoming message binds the command (event 16 and "midiCommandLearned"); a second request
    // cancels the first (event 17 for it).
    void LearnMidiCommand(uint8_t commandId);
    // Ends any learning under way (event 17 for the command that was learning); nothing else changes.
    void CancelMidiCommandLearning();
    bool IsMidiCommandLearning(uint8_t commandId);
    void SetMidiCommand(uint8_t commandId, uint8_t status, uint8_t channel, uint8_t note);

    // --- Cues ---
    void SetOscCallback(std::shared_ptr<ridu::PlayerOscCallback> callback);
    // Installs the sound-effect callback (null removes it) and hands it the loaded song's ambient effects.
    void SetSfxCallback(std::shared_ptr<ridu::SfxCallback> callback);

    // --- For the product library ---
    ridu_midi::ShowData& GetShowData() { return *show_.data; }
    const ridu_midi::ShowData& GetShowData() const { return *show_.data; }
    const ridu_engine::ShowManifest& GetManifest() const { return show_.manifest; }
    const ridu::PlayerOptions& GetPlayerOptions() const { return options_; }
    const ridu_sec::ShowKeyData& GetShowKeys() const { return keys_; }
    std::string GetKeyFilePath() const { return keyFilePath_; }
    const std::string& GetDataDirectory() const { return dataDirectory_; }

private:
    void OpenChangeLog_(const std::string& fileName);
    void OpenNewestReadableChangeLog_();
    void Publish_();
    std::shared_ptr<const ridu_engine::SongTiming> CurrentTiming_();
    std::shared_ptr<const ridu_engine::SongTiming> TimingOf_(const std::string& songNumber) const;
    const ridu_midi::SongData& Song_(const std::string& songNumber) const;
    void OnMidiMessage_(const ridu_midi::MidiMessage& message);
    void RunCommand_(uint8_t commandId);
    void SaveLearnedCommands_();

    std::string showDirectory_;
    std::string dataDirectory_;
    bool preview_;
    ridu::PlayerOptions options_;
    std::string keyFilePath_;
    ridu_sec::ShowKeyData keys_;
    ridu_engine::LoadedShow show_;
    std::unique_ptr<CL::Editor> editor_;
    std::string changelogFileName_;
    ridu_engine::TimingNotices notices_;
    std::string changelogLoadFailure_;

    ridu_midi::UserControls commands_;
    std::unique_ptr<ridu_midi::MidiInput> input_;
    std::recursive_mutex inputMutex_;
    bool shutDown_ = false;
};
