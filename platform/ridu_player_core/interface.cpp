/*
 * Puts one opened show behind a single object: it loads the folder with its keys, holds the
 * changelog editor and forwards transport, position and volume calls to the player. Edits reach
 * playback as a copy: Publish_ shares a snapshot of the editor's log, and LoadNewChangeLog has the
 * show control take it under the transport lock. Questions about bars and beats are answered from
 * a SongTiming built from the editor's current log, so they can run ahead of what plays. MIDI
 * messages end in the same transport methods, and after Shutdown calls such as Play and Seek do
 * nothing.
 */
#include "ridu_player_core/interface.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <iostream>

#include "ridu_core/cl_active_changelog.h"
#include "ridu_core/cl_errors.h"
#include "ridu_core/cl_song_geometry.h"
#include "ridu_core/directories.h"
#include "ridu_core/notify_callback_dispatcher.h"
#include "ridu_core/notify_gui_dispatcher.h"
#include "ridu_core/notify_names.h"
#include "ridu_core/show_record.h"
#include "ridu_player_core/changelog_files.h"
#include "ridu_player_core/engine_errors.h"
#include "ridu_player_core/gui_update.h"
#include "ridu_player_core/player.h"
#include "ridu_player_core/show_control.h"
#include "ridu_player_core/song_timing.h"
#include "utilo/errors.h"
#include "utilo/path.h"

namespace fs = std::filesystem;

namespace {

// "05" and "5" name the same song: leading zeros of the leading digits do not count.
std::string WithoutLeadingZeros(const std::string& number) {
    size_t zeros = 0;
    // A zero goes only when another digit follows it: "007" becomes "7" and "05b" becomes "5b",
    // while "0" and "0A" stay. The cast is needed because std::isdigit is undefined for negative
    // char values.
    while (zeros + 1 < number.size() && number[zeros] == '0' &&
           std::isdigit(static_cast<unsigned char>(number[zeros + 1]))) {
        ++zeros;
    }
    return number.substr(zeros);
}

// The folder's changelog files, newest first; none when the folder cannot be listed (the show load reports
// that folder's other files).
std::vector<std::string> ChangelogFilesOrNone(const std::string& folder) {
    try {
        return ridu_engine::ChangelogFilesNewestFirst(folder);
    } catch (const fs::filesystem_error&) {
        return {};
    }
}

// The editor's picture of each song: its bounds and the tick, bar and beat of its beats. The
// timing is built with a null song log and without clicks applied, so the geometry does not depend
// on edits, and the constructor needs to set it only once.
std::shared_ptr<CL::SongGeometryTable> MakeGeometry(const ridu_midi::ShowData& show) {
    auto table = std::make_shared<CL::SongGeometryTable>();
    for (const auto& song : show.GetSongs()) {
        const auto timing = ridu_engine::SongTiming::Build(show, *song, nullptr);
        std::vector<CL::SongGeometryTable::Beat> beats;
        for (const TL::BarsBeats& b : timing->GetBeats(false)) {
            beats.push_back(CL::SongGeometryTable::Beat{b.tick(), b.bar_number(), b.beat()});
        }
        table->SetSong(song->GetSongNumber(), CL::SongBounds{0, song->GetPlaybackEndTick()}, std::move(beats));
    }
    return table;
}

std::string FindKeyFile(const std::string& showDirectory, const std::string& dataDirectory) {
    const std::string own = utilo::path::Join(showDirectory, ShowRecordStore::kKeyFileName);
    std::error_code ec;
    if (fs::is_regular_file(own, ec)) {
        return own;
    }
    // The fallback is the key file of the current show record in the data directory. A store that
    // cannot be read counts like one without a current record, so the caller gets one error that
    // names the path in the show folder.
    try {
        ShowRecordStore store(dataDirectory);
        if (store.HasCurrentRecord()) {
            return store.GetCurrentKeyFilePath();
        }
    } catch (const std::exception&) {
    }
    throw ridu_engine::ShowLoadError("The show's key file \"" + own + "\" is missing.");
}

}  // namespace

Interface::Interface(const std::string& showDirectory, const std::string& dataDirectory, bool preview)
    : Interface(showDirectory, dataDirectory, preview, ridu::PlayerOptions{}) {}

Interface::Interface(const std::string& showDirectory, const std::string& dataDirectory, bool preview,
                     ridu::PlayerOptions options)
    : showDirectory_(showDirectory), dataDirectory_(dataDirectory), preview_(preview), options_(std::move(options)) {
    // The order is fixed by what each step needs: the key file gives the keys, the keys load the
    // show, and the show's songs supply the geometry and the mending done while a changelog opens.
    // The key file's path is kept because changelogs are read with it later.
    keyFilePath_ = FindKeyFile(showDirectory_, dataDirectory_);
    keys_ = ridu_sec::read_show_key_file(keyFilePath_);
    show_ = ridu_engine::LoadShowFolder(showDirectory_, keys_);
    editor_ = std::make_unique<CL::Editor>();
    editor_->SetSongGeometry(MakeGeometry(*show_.data));
    OpenNewestReadableChangeLog_();
    if (options_.oscCallback) {
        show_.data->GetCueTargets().SetOscCallback(options_.oscCallback);
    }
    // A preview ends here. It leaves the process-wide show directory and active changelog alone,
    // loads no learned commands and opens no MIDI input. input_ therefore stays null, which the
    // MIDI source methods test for.
    if (preview_) {
        return;
    }
    directories.SetShowDirectory(showDirectory_);
    Publish_();
    // Unreadable commands are only logged, so the show still opens and commands can be learned
    // again.
    try {
        commands_.LoadLearnedCommands(utilo::path::Join(dataDirectory_, kLearnedCommandsFileName));
    } catch (const std::exception& e) {
        std::cerr << "The learned MIDI commands could not be read: " << e.what() << std::endl;
    }
    input_ = options_.midiInputFactory ? options_.midiInputFactory() : ridu_midi::CreateDefaultMidiInput();
    // The end of a song reaches the display as the same event that Stop sends. The callback is
    // registered under this object as target, so Shutdown and the destructor can both remove it.
    notify::callbackDispatcher.AddCallback(this, notify::names::stopped_at_end_of_song,
                                           [](void*) { notify::guiDispatcher.SendPlaybackStopped(); });
}

Interface::~Interface() {
    notify::callbackDispatcher.RemoveCallbacksForTarget(this);
    std::lock_guard lock(inputMutex_);
    if (input_) {
        input_->Disconnect();
        input_.reset();
    }
}

// --- Virtual operations ---

ridu_sec::CipherStream* Interface::GetScoreTar() { return nullptr; }

void Interface::SetOutputDeviceUid(const char* uid) { GetPlayer().SetOutputDeviceUid(uid); }

std::string Interface::GetOutputDeviceUid() { return GetPlayer().GetOutputDeviceUid(); }

void Interface::SetVolume(double volume) { GetPlayer().SetVolume(volume); }

void Interface::SetVolume(double volume, ridu_audio::VolumeType type) { GetPlayer().SetVolume(volume, type); }

double Interface::GetVolume() { return GetPlayer().GetVolume(); }

double Interface::GetVolume(ridu_audio::VolumeType type) { return GetPlayer().GetVolume(type); }

void Interface::SetOscControlDefaultPort(uint16_t port) {
    // With no OSC callback installed the port is not remembered for a later one, so the callback
    // has to be set first.
    if (auto osc = show_.data->GetCueTargets().GetOscCallback()) {
        osc->SetDefaultPort(port);
    }
}

void Interface::DoOscProcessing(bool on) { show_.data->GetCueTargets().SetOscProcessing(on); }

std::map<uint8_t, std::string> Interface::GetCommandNames() {
    return {{kCommandPlay, "Play"},         {kCommandPause, "Pause"},
            {kCommandStop, "Stop"},         {kCommandContinue, "Continue"},
            {kCommandNextSong, "Next Song"}, {kCommandPreviousSong, "Previous Song"},
            {kCommandConductBeat, "Conduct Beat"}};
}

void Interface::SetMidiSource(int index) {
    std::lock_guard lock(inputMutex_);
    if (!input_) {
        return;
    }
    const std::vector<ridu_midi::MidiEndPoint> sources = input_->GetSources();
    // The range test comes first, so Connect sees only a valid index. An index outside the list,
    // such as -1, or a failed connection ends in Disconnect. The handler holds a bare pointer to
    // this object, which is why the destructor disconnects before the object goes.
    if (index < 0 || static_cast<size_t>(index) >= sources.size() ||
        !input_->Connect(sources[static_cast<size_t>(index)],
                         [this](const ridu_midi::MidiMessage& message) { OnMidiMessage_(message); })) {
        input_->Disconnect();
    }
}

bool Interface::GetHasConductBeat() {
    return HasMidiSource() && commands_.GetLearnedCommands().count(kCommandConductBeat) > 0;
}

void Interface::LoadChangeLogEditor() {
    // Reading the file again replaces the editor's log, so edits not yet saved are lost. Playback
    // keeps its published copy until LoadNewChangeLog. Without an open changelog file nothing
    // happens.
    if (!changelogFileName_.empty()) {
        OpenChangeLog_(changelogFileName_);
    }
}

void Interface::LoadShowData() {
    ridu_engine::LoadedShow fresh = ridu_engine::LoadShowFolder(showDirectory_, keys_);
    // Only the number of songs is compared. A folder that can no longer be loaded already shows
    // itself through the exception from LoadShowFolder.
    if (fresh.data->GetSongs().size() != show_.data->GetSongs().size()) {
        throw ridu_engine::ShowLoadError("The show's songs changed while it was open; open the show again.");
    }
    // The data in use stays (the player and the mixer hold references into it); only the check is done.
}

// --- Lifecycle ---

void Interface::Shutdown() {
    if (shutDown_) {
        return;
    }
    // Set before the input is disconnected, so a MIDI command that still arrives ends at this flag
    // in RunCommand_.
    shutDown_ = true;
    notify::callbackDispatcher.RemoveCallbacksForTarget(this);
    {
        std::lock_guard lock(inputMutex_);
        if (input_) {
            input_->Disconnect();
        }
    }
    // A failure in the player is logged and goes no further, so the sound-effect cue thread is
    // still shut down and the learned commands are still saved.
    try {
        Player& player = GetPlayer();
        player.Stop();
        player.CancelFade(false);
        player.Shutdown();
    } catch (const std::exception& e) {
        std::cerr << "Shutting the player down failed: " << e.what() << std::endl;
    }
    if (show_.data) {
        show_.data->GetCueTargets().GetSfxCueThread().Shutdown();
    }
    SaveLearnedCommands_();
}

std::filesystem::path Interface::GetShowDirectory() const { return fs::path(showDirectory_); }

ridu::core::DataVector Interface::GetDirectorData() const {
    try {
        ShowRecordStore store(dataDirectory_);
        std::error_code ec;
        for (const ShowRecord& record : store.GetRecords()) {
            // fs::equivalent compares the folders on disk, so two spellings of one path match.
            // With the error code, a record whose folder no longer exists counts as no match
            // instead of ending the search with an exception.
            if (!record.GetShowFolder().empty() && fs::equivalent(record.GetShowFolder(), showDirectory_, ec)) {
                return record.GetDirectorCode().bytes();
            }
        }
    } catch (const std::exception&) {
    }
    return {};
}

std::string Interface::GetScoreArchiveFileName() const { return show_.manifest.scoreArchive; }

std::vector<uint8_t> Interface::GetScoreKey() const { return keys_.first; }

// --- Transport ---

void Interface::Play() {
    if (!shutDown_) {
        GetPlayer().Play();
    }
}

void Interface::Pause(bool fadeCompleted) {
    if (!shutDown_) {
        GetPlayer().Pause(fadeCompleted);
    }
}

void Interface::Continue() {
    if (!shutDown_) {
        GetPlayer().Continue();
    }
}

void Interface::Stop() {
    if (shutDown_) {
        return;
    }
    Player& player = GetPlayer();
    // Read before Stop, so that the event marks a change from running to stopped: stopping a
    // stopped player sends nothing, and neither does a call after which the player is not stopped.
    const bool wasRunning = !player.IsStopped();
    player.Stop();
    player.AbortRunningFade();
    if (wasRunning && player.IsStopped()) {
        notify::guiDispatcher.SendPlaybackStopped();
    }
}

void Interface::FlowControlExit() {
    if (!shutDown_) {
        GetPlayer().FlowControlExit();
    }
}

bool Interface::NextSong() { return shutDown_ ? false : GetPlayer().NextSong(); }

void Interface::PrevSong() {
    if (!shutDown_) {
        GetPlayer().PreviousSong();
    }
}

void Interface::LoadSong(const std::string& songNumber) {
    if (!shutDown_) {
        GetPlayer().LoadSong(songNumber);
    }
}

void Interface::SeekToSongStart() {
    if (shutDown_) {
        return;
    }
    Player& player = GetPlayer();
    // Held over both calls. A playing output fills its buffers under this lock, so no fill can
    // start from the new position before the start cues are queued.
    std::lock_guard lock(player.GetTransportLock());
    player.Seek(player.GetShowControl().GetStartTickIndex());
    player.GetShowControl().EnqueueStartCues();
}

void Interface::LoadSongAtTime(const std::string& songNumber, uint32_t tick) {
    if (shutDown_) {
        return;
    }
    // The song is loaded first because loading moves the position itself; a seek made before it
    // would be lost, and tick counts within the new song.
    GetPlayer().LoadSong(songNumber);
    GetPlayer().Seek(tick);
}

void Interface::Fade(std::function<void()> done, float seconds) {
    if (!shutDown_) {
        GetPlayer().Fade(std::move(done), seconds);
    }
}

void Interface::FadeTo(std::function<void()> done, float seconds, float level) {
    if (!shutDown_) {
        GetPlayer().FadeTo(std::move(done), seconds, level);
    }
}

void Interface::CancelFade() { GetPlayer().CancelFade(true); }

// --- State ---

bool Interface::GetIsPlaying() { return GetPlayer().IsPlaying(); }
bool Interface::GetIsPaused() { return GetPlayer().IsPaused(); }
bool Interface::GetIsFaded() { return GetPlayer().GetIsFaded(); }
bool Interface::IsStopped() { return GetPlayer().IsStopped(); }

uint32_t Interface::GetTickIndex() {
    Player& player = GetPlayer();
    // The updater knows the tick now sounding, whereas the show control's position runs ahead of
    // the sound while it fills. The latter serves only when asking the updater throws
    // std::logic_error.
    try {
        return player.GetGuiUpdate().GetTickIndex();
    } catch (const std::logic_error&) {
        return player.GetShowControl().GetTickIndex();
    }
}

std::string Interface::GetCurrentSongNumber() { return GetPlayer().GetActiveSongNumber().Get(); }

bool Interface::SongExists(const std::string& songNumber) const {
    try {
        // True also covers a number that differs only in leading zeros. Song_ does not make that
        // adjustment, so pass on the result of GetActualSongNumber, not the number that was asked
        // for.
        GetActualSongNumber(songNumber);
        return true;
    } catch (const std::out_of_range&) {
        return false;
    }
}

std::string Interface::GetActualSongNumber(const std::string& songNumber) const {
    // An exact match wins over a loose one. Otherwise the first song in show order decides: in a
    // show with "5" and then "005", "05" gives "5".
    if (show_.data->HasSong(songNumber)) {
        return songNumber;
    }
    const std::string wanted = WithoutLeadingZeros(songNumber);
    for (const auto& song : show_.data->GetSongs()) {
        if (WithoutLeadingZeros(song->GetSongNumber()) == wanted) {
            return song->GetSongNumber();
        }
    }
    throw std::out_of_range("Song " + songNumber + " does not exist.");
}

// --- Position ---

void Interface::Seek(uint32_t tick) {
    if (!shutDown_) {
        GetPlayer().Seek(tick);
    }
}

bool Interface::SeekToBar(const std::string& barLabel) {
    if (shutDown_) {
        return false;
    }
    const auto timing = CurrentTiming_();
    // An unknown bar label, a show without songs and a show already shut down all return false and
    // leave the position where it is.
    const std::optional<uint32_t> tick = timing ? timing->FindBarTick(barLabel) : std::nullopt;
    if (!tick) {
        return false;
    }
    GetPlayer().Seek(*tick);
    return true;
}

void Interface::SeekLeft() {
    if (!shutDown_) {
        GetPlayer().SeekLeft();
    }
}

void Interface::SeekRight() {
    if (!shutDown_) {
        GetPlayer().SeekRight();
    }
}

void Interface::SeekToNextMeasure() {
    if (!shutDown_) {
        GetPlayer().SeekToNextMeasure();
    }
}

void Interface::SeekToPreviousMeasure() {
    if (!shutDown_) {
        GetPlayer().SeekToPreviousMeasure();
    }
}

void Interface::SetTempoScale(double scale) {
    if (!shutDown_) {
        GetPlayer().SetTempoScale(scale);
    }
}

void Interface::SetTransposition(int halfSteps) {
    if (!shutDown_) {
        GetPlayer().SetTransposition(halfSteps);
    }
}

void Interface::UpdateOnce() {
    try {
        GetPlayer().GetGuiUpdate().UpdateOnce();
    } catch (const std::logic_error&) {
    }
}

// --- Song data ---

const ridu_midi::SongData& Interface::Song_(const std::string& songNumber) const {
    return show_.data->GetSong(songNumber);
}

int Interface::GetSongLength(const std::string& songNumber) const {
    return static_cast<int>(Song_(songNumber).GetEndTick());
}

int Interface::GetSongStartTickIndex(const std::string& songNumber) const {
    return static_cast<int>(Song_(songNumber).GetStartTick());
}

uint32_t Interface::GetSongAudioStartTick(const std::string& songNumber) const {
    return Song_(songNumber).GetAudioStartTick();
}

uint32_t Interface::GetSongAudioEndTick(const std::string& songNumber) const {
    return Song_(songNumber).GetAudioEndTick();
}

uint8_t Interface::GetAttacca(const std::string& songNumber) const {
    const ridu_midi::SongData& song = Song_(songNumber);
    // A value set in the changelog goes before the default that comes with the show.
    return editor_->GetAttacca(songNumber).value_or(song.GetDefaultAttacca());
}

void Interface::SetAttacca(const std::string& songNumber, uint8_t state) {
    // The result is dropped on purpose: the lookup stands before the edit so that, if it throws,
    // neither the editor nor the player has been changed.
    Song_(songNumber);
    editor_->SetAttacca(songNumber, state);
    if (!preview_) {
        // Publish_ copies the whole log, so other edits waiting in the editor go out as well. The
        // show control is not notified here; the player gets the one changed value directly below.
        Publish_();
    }
    GetPlayer().SetAttaccaState(songNumber, state);
}

uint32_t Interface::GetMinStartTickIndex() { return GetPlayer().GetMinStartTickIndex(); }

std::shared_ptr<const ridu_engine::SongTiming> Interface::TimingOf_(const std::string& songNumber) const {
    const ridu_midi::SongData& song = Song_(songNumber);
    // A new timing is built on each call, so a caller with several questions should keep the
    // pointer. The song log is null for a song without edits, and Build takes that, as in
    // MakeGeometry.
    return ridu_engine::SongTiming::Build(*show_.data, song, editor_->GetChangeLog().GetSongLog(songNumber));
}

std::shared_ptr<const ridu_engine::SongTiming> Interface::CurrentTiming_() {
    std::string song = GetCurrentSongNumber();
    // Before a song is loaded, the show's first song stands in, so bar and beat questions already
    // have answers. Null comes back only for a show without songs, and the callers turn it into an
    // empty or zero result.
    if (song.empty()) {
        if (show_.data->GetSongs().empty()) {
            return nullptr;
        }
        song = show_.data->GetSongs().front()->GetSongNumber();
    }
    return TimingOf_(song);
}

TL::TimelineSequence<TL::BarsBeats> Interface::GetBarsBeats(const std::string& songNumber, bool applyClicks) const {
    return TL::TimelineSequence<TL::BarsBeats>(TimingOf_(songNumber)->GetBeats(applyClicks));
}

TL::BarsBeats Interface::GetBarBeatByTick(uint32_t tick, bool applyClicks, bool atOrBefore) {
    const auto timing = CurrentTiming_();
    if (!timing) {
        return TL::BarsBeats(tick, "", 0);
    }
    return timing->BarBeatAt(tick, applyClicks, atOrBefore);
}

TL::BarsBeats Interface::GetBarBeatLeftByTick(uint32_t tick) { return GetBarBeatByTick(tick, true, true); }

std::string Interface::GetBarString(uint32_t tick) {
    const auto timing = CurrentTiming_();
    return timing ? timing->BarLabelAt(tick) : std::string();
}

uint32_t Interface::GetAvailableShiftAfterBarBeat(uint32_t tick, bool applyClicks) {
    const auto timing = CurrentTiming_();
    if (!timing) {
        return 0;
    }
    const std::optional<uint32_t> next = timing->NextBeatTick(tick, applyClicks);
    // The farthest shift that still stays before the next beat: from tick 100 with the next beat
    // at 480 it is 379, which lands on 479. The subtraction is unsigned and relies on the next
    // beat lying after tick. With no later beat the answer is 0.
    return next ? *next - tick - 1 : 0;
}

std::vector<int> Interface::GetClickValues(uint32_t start, uint32_t end) {
    const auto timing = CurrentTiming_();
    return timing ? timing->GetClickValues(start, end) : std::vector<int>{};
}

TL::Timeline Interface::GetTimeline() {
    const auto timing = CurrentTiming_();
    return timing ? timing->GetTimeline() : TL::Timeline{};
}

std::vector<const cmn::RiduEvent*> Interface::GetMarkers() {
    // The pointers lead into the editor's log and own nothing, so do not keep them across an edit
    // or the opening of another changelog.
    std::vector<const cmn::RiduEvent*> markers;
    const CL::SongLog* log = editor_->GetChangeLog().GetSongLog(GetCurrentSongNumber());
    if (log) {
        for (const auto& marker : log->GetMarkers()) {
            markers.push_back(marker.get());
        }
    }
    // The stable sort leaves markers at the same tick in the order the log has them.
    std::stable_sort(markers.begin(), markers.end(),
                     [](const cmn::RiduEvent* a, const cmn::RiduEvent* b) { return a->start() < b->start(); });
    return markers;
}

std::pair<std::string, uint32_t> Interface::LookupPage(int page) const {
    if (page < 1 || page > show_.data->GetPageCount()) {
        throw std::out_of_range("The score has no page " + std::to_string(page) + ".");
    }
    // Holds the last page start at or before the wanted page. With starts on pages 1 and 4 in one
    // song and 7 in the next, page 5 gives the tick of page 4. The search runs through all songs,
    // so when two songs start on the same page the later one wins.
    std::optional<std::pair<std::string, uint32_t>> found;
    for (const auto& song : show_.data->GetSongs()) {
        for (const ridu_midi::PageStart& start : song->GetPages()) {
            // Leaving the loop here relies on each song's page starts being in ascending order.
            if (start.page > page) {
                break;
            }
            found = std::make_pair(song->GetSongNumber(), start.tick);
        }
    }
    if (!found) {
        throw std::out_of_range("Page " + std::to_string(page) + " comes before the first song's music.");
    }
    return *found;
}

// --- Changelog ---

CL::Editor* Interface::GetChangeLogEditor() { return editor_.get(); }

const CL::SongLog* Interface::GetSongLog() { return editor_->GetSelectedSongLog(); }

void Interface::OpenChangeLog_(const std::string& fileName) {
    // The file is read and mended in a local log. If that throws, the editor, the file name and
    // the notices still belong to the changelog that was open before.
    CL::ChangeLog log(utilo::path::Join(showDirectory_, fileName), keyFilePath_);
    // The editor holds what plays: events that break its rules come in as playback takes them, or not at all.
    ridu_engine::TimingNotices notices;
    const auto append = [](std::vector<std::string>& to, const std::vector<std::string>& from) {
        to.insert(to.end(), from.begin(), from.end());
    };
    for (const auto& song : show_.data->GetSongs()) {
        // A song without edits has no log and is passed over. Logs for numbers the show does not
        // have are not mended, because the loop goes by the show's songs.
        if (CL::SongLog* songLog = log.FindSongLog(song->GetSongNumber())) {
            const ridu_engine::TimingNotices n = ridu_engine::MendSongLogForEditing(*show_.data, *song, *songLog);
            append(notices.clickEdits, n.clickEdits);
            append(notices.tempoScaleWarnings, n.tempoScaleWarnings);
            append(notices.invertedLoopEvents, n.invertedLoopEvents);
            append(notices.refusedEvents, n.refusedEvents);
        }
    }
    editor_->ReplaceChangeLog(std::move(log));
    changelogFileName_ = fileName;
    notices_ = std::move(notices);
}

void Interface::OpenNewestReadableChangeLog_() {
    // A damaged or unreadable file stays where it is (it still counts as a version); the next older one that
    // reads opens instead. A log of a newer program is not damage: that refusal passes on.
    std::vector<std::string> unreadable;
    std::string firstReason;
    for (const std::string& name : ChangelogFilesOrNone(showDirectory_)) {
        // Only the two errors caught below lead on to an older file; another exception leaves the
        // method and, with it, the constructor.
        try {
            OpenChangeLog_(name);
            break;
        } catch (const CL::ChangeLogReadError& e) {
            unreadable.push_back(name);
            // The files come newest first, so the reason kept is that of the newest unreadable
            // one.
            if (firstReason.empty()) firstReason = e.what();
        } catch (const utilo::IoError& e) {
            unreadable.push_back(name);
            if (firstReason.empty()) firstReason = e.what();
        }
    }
    if (unreadable.empty()) {
        return;
    }
    const bool one = unreadable.size() == 1;
    std::string names;
    for (size_t i = 0; i < unreadable.size(); ++i) {
        // Builds a readable list: two files give "a" and "b", three give "a", "b" and "c", with
        // the quotes included.
        names += (i == 0 ? "\"" : i + 1 == unreadable.size() ? " and \"" : ", \"") + unreadable[i] + "\"";
    }
    std::string text = (one ? "The edits file " : "The edits files ") + names + " could not be read. " + firstReason +
                       (one ? " It is" : " They are") + " kept in the show folder. ";
    // The name is set only by a successful OpenChangeLog_, so an empty one here means that none of
    // the files could be opened.
    text += changelogFileName_.empty() ? "The show is open without edits."
                                       : "The show is open with the edits of \"" + changelogFileName_ + "\".";
    changelogLoadFailure_ = text;
}

void Interface::Publish_() {
    CL::ChangeLog copy = editor_->GetChangeLog();
    for (const auto& song : show_.data->GetSongs()) {
        CL::SongLog& log = copy.GetOrCreateSongLog(song->GetSongNumber());
        // Songs without an attacca value get the show's default, so readers of the published log
        // find one for each song of the show. This happens in the copy only; in the editor's log
        // the defaults would look like edits and be saved with it.
        if (!log.GetAttacca()) {
            log.SetAttacca(song->GetDefaultAttacca());
        }
    }
    // Shared as a const snapshot: later edits do not reach it, and they play only after the next
    // publish.
    ActiveChangeLogShared::Set(std::make_shared<const CL::ChangeLog>(std::move(copy)));
}

void Interface::LoadNewChangeLog() {
    if (preview_) {
        return;
    }
    Player& player = GetPlayer();
    // A playing output fills its buffers under the transport lock: the show control takes the new log between
    // two fills, never in the middle of one (the fill would go on with a stream, flow and position moved under
    // it).
    std::lock_guard lock(player.GetTransportLock());
    // Publishing has to come first, because the notification that follows is the show control's
    // cue to take the new log.
    Publish_();
    player.GetShowControl().NotifyNewChangeLog();
    player.ChangeLogReloaded();
}

void Interface::SetChangelogFilename(const std::string& fileName) {
    // The name is joined to the show folder, so it must be a bare file name: "sub/a", "." and ".."
    // are refused.
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName == "." || fileName == "..") {
        throw std::invalid_argument("\"" + fileName + "\" is not the name of a changelog file of this show.");
    }
    // Opened before playback is involved: if the file cannot be read, the exception leaves here
    // and the player goes on with the log it has.
    OpenChangeLog_(fileName);
    LoadNewChangeLog();
}

std::string Interface::GetChangelogFilename() const { return changelogFileName_; }

std::string Interface::SaveChangelog(uint8_t major, uint8_t minor) {
    const cmn::RIDUVersion version{major, minor};
    // Taken once, so the file and the editor carry the same modification time.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // A copy is stamped and written first. The editor takes the version, time and file name only
    // after the write has succeeded, so a failed save leaves it as it was.
    CL::ChangeLog log = editor_->GetChangeLog();
    log.SetVersion(version);
    log.SetModificationTime(now);
    const std::string name = GetChangelogFileNameFor(major, minor);
    log.SaveToFile(utilo::path::Join(showDirectory_, name), keys_.first, keys_.third);
    editor_->SetVersion(version);
    editor_->SetModificationTime(now);
    changelogFileName_ = name;
    return name;
}

std::string Interface::GetChangelogFileNameFor(uint8_t major, uint8_t minor) const {
    // std::to_string receives the bytes as int, so they appear as numbers: base name "Show" with 1
    // and 12 gives "Show-1.12" plus the extension.
    return show_.manifest.changelogBaseName + "-" + std::to_string(major) + "." + std::to_string(minor) +
           ridu_engine::kChangelogExtension;
}

std::string Interface::GetLogVersion() { return editor_->GetVersion().GetAsString(); }

std::vector<std::unique_ptr<cmn::RiduEvent>> Interface::GetChangeLogPanelEvents() {
    std::vector<std::unique_ptr<cmn::RiduEvent>> events;
    const CL::SongLog* log = editor_->GetChangeLog().GetSongLog(GetCurrentSongNumber());
    if (!log) {
        return events;
    }
    for (const cmn::RiduEvent* event : log->GetAllEvents()) {
        if (event->code() != codes::kMarker) {
            // The caller owns these copies and may keep them across edits, unlike the pointers
            // from GetMarkers, which also delivers the markers left out here.
            events.push_back(std::make_unique<cmn::RiduEvent>(*event));
        }
    }
    return events;
}

const std::vector<std::unique_ptr<CL::Sfx>>& Interface::GetChangeLogSoundEffects() {
    return editor_->GetSoundEffects();
}

// This and the other changelog notices describe the file as it was when last opened; later edits
// and LoadNewChangeLog do not renew them.
std::string Interface::GetTempoScaleWarnings() const { return ridu_engine::JoinNotices(notices_.tempoScaleWarnings); }

std::string Interface::GetModifiedClickEditLog() const { return ridu_engine::JoinNotices(notices_.clickEdits); }

std::string Interface::GetInvertedLoopEventDescription() const {
    return ridu_engine::JoinNotices(notices_.invertedLoopEvents);
}

std::string Interface::GetRefusedEventNotices() const { return ridu_engine::JoinNotices(notices_.refusedEvents); }

std::string Interface::GetShowLoadNotices() const { return ridu_engine::JoinNotices(show_.notices); }

// Filled only while the constructor looks for a changelog to open; empty when the newest file
// could be read or there was none.
std::string Interface::GetChangelogLoadFailure() const { return changelogLoadFailure_; }

int Interface::GetInvertedLoopEventCount() const { return static_cast<int>(notices_.invertedLoopEvents.size()); }

// --- Output paths and networks ---

std::map<std::string, CL::OutputPath> Interface::GetOutputPathMap() { return editor_->GetChangeLog().GetOutputPaths(); }

void Interface::onAddOutputhPath(const CL::OutputPath& path) { editor_->SetOutputPath(path); }

void Interface::onRemoveOutputhPath(const CL::OutputPath& path) { editor_->RemoveOutputPath(path.id); }

const std::vector<CL::NetworkPath>& Interface::GetNetworks() { return editor_->GetNetworks(); }

const CL::NetworkPath& Interface::GetNetwork(const std::string& networkId) {
    for (const CL::NetworkPath& network : editor_->GetNetworks()) {
        if (network.NetworkId() == networkId) {
            // The reference points into the editor's list and lasts no longer than that entry
            // does.
            return network;
        }
    }
    throw std::out_of_range("There is no network destination \"" + networkId + "\".");
}

// --- MIDI commands ---

std::vector<ridu_midi::MidiEndPoint> Interface::GetMidiSources() {
    std::lock_guard lock(inputMutex_);
    return input_ ? input_->GetSources() : std::vector<ridu_midi::MidiEndPoint>{};
}

bool Interface::HasMidiSource() {
    std::lock_guard lock(inputMutex_);
    return input_ && input_->GetConnectedSource().has_value();
}

uint8_t Interface::GetConnectedSourceIndex() {
    std::lock_guard lock(inputMutex_);
    if (!input_) {
        return 0;
    }
    const std::optional<ridu_midi::MidiEndPoint> connected = input_->GetConnectedSource();
    if (!connected) {
        return 0;
    }
    const std::vector<ridu_midi::MidiEndPoint> sources = input_->GetSources();
    for (size_t i = 0; i < sources.size(); ++i) {
        // The index given to SetMidiSource is not kept, so the connected source is looked up by
        // its UID in the current list. Since 0 also stands for no connection, ask HasMidiSource to
        // tell the two apart.
        if (sources[i].GetUid() == connected->GetUid()) {
            return static_cast<uint8_t>(i);
        }
    }
    return 0;
}

std::map<uint8_t, ridu_midi::LearnedCommand> Interface::GetLearnedCommands() { return commands_.GetLearnedCommands(); }

std::vector<int> Interface::GetAllowedCommandStatuses() { return ridu_midi::UserControls::GetAllowedCommandStatuses(); }

void Interface::LearnMidiCommand(uint8_t commandId) {
    const std::optional<uint8_t> cancelled = commands_.LearnMidiCommand(commandId);
    // Starting to learn one command ends the learning of another: going from command 1 to command
    // 2 reports 1 as cancelled. Starting again on the same command reports nothing.
    if (cancelled && *cancelled != commandId) {
        notify::guiDispatcher.SendMIDICommandCanceled(*cancelled);
    }
}

void Interface::CancelMidiCommandLearning() {
    if (const std::optional<uint8_t> cancelled = commands_.CancelLearning()) {
        notify::guiDispatcher.SendMIDICommandCanceled(*cancelled);
    }
}

bool Interface::IsMidiCommandLearning(uint8_t commandId) { return commands_.IsMidiCommandLearning(commandId); }

void Interface::SetMidiCommand(uint8_t commandId, uint8_t status, uint8_t channel, uint8_t note) {
    commands_.SetMidiCommand(commandId, status, channel, note);
    SaveLearnedCommands_();
}

void Interface::OnMidiMessage_(const ridu_midi::MidiMessage& message) {
    // Exceptions stop here, because the caller is the MIDI input's message callback, which has no
    // use for an error from a transport command.
    try {
        const ridu_midi::MidiCommandInput input = commands_.HandleInput(message);
        switch (input.kind) {
            case ridu_midi::MidiCommandInput::Kind::Learned:
                // Status and channel are joined into one MIDI status byte: 0x90 with channel 2
                // goes out as 0x92. The message that teaches a command does not run it.
                notify::guiDispatcher.SendLearnedMIDICommand(
                    input.commandId, static_cast<uint8_t>(input.command.status | input.command.channel),
                    input.command.note);
                SaveLearnedCommands_();
                notify::callbackDispatcher.Notify(notify::names::midiCommandLearned, nullptr);
                break;
            case ridu_midi::MidiCommandInput::Kind::Matched:
                notify::guiDispatcher.SendMidiNotification(input.commandId);
                RunCommand_(input.commandId);
                break;
            case ridu_midi::MidiCommandInput::Kind::None:
                break;
        }
    } catch (const std::exception& e) {
        std::cerr << "A MIDI command failed: " << e.what() << std::endl;
    }
}

void Interface::RunCommand_(uint8_t commandId) {
    // The transport methods check this flag themselves, but the conduct-beat command goes straight
    // to the player and depends on the check here. Command ids without a case are ignored.
    if (shutDown_) {
        return;
    }
    switch (commandId) {
        case kCommandPlay: Play(); break;
        case kCommandPause: Pause(false); break;
        case kCommandStop: Stop(); break;
        case kCommandContinue: Continue(); break;
        case kCommandNextSong: NextSong(); break;
        case kCommandPreviousSong: PrevSong(); break;
        case kCommandConductBeat: GetPlayer().ConductBeat(); break;
        default: break;
    }
}

void Interface::SaveLearnedCommands_() {
    // A preview never loaded the learned commands, so saving from it would replace the stored ones
    // with a set that lacks them. An empty data directory leaves no place to save to.
    if (preview_ || dataDirectory_.empty()) {
        return;
    }
    try {
        commands_.SaveLearnedCommands(utilo::path::Join(dataDirectory_, kLearnedCommandsFileName));
    } catch (const std::exception& e) {
        std::cerr << "The learned MIDI commands could not be saved: " << e.what() << std::endl;
    }
}

// --- Cues ---

void Interface::SetOscCallback(std::shared_ptr<ridu::PlayerOscCallback> callback) {
    show_.data->GetCueTargets().SetOscCallback(std::move(callback));
}

void Interface::SetSfxCallback(std::shared_ptr<ridu::SfxCallback> callback) {
    // Noted before the move below, which leaves callback empty.
    const bool installed = callback != nullptr;
    show_.data->GetCueTargets().SetSfxCallback(std::move(callback));
    // A song may have been loaded before there was a callback to play its ambient effects, so they
    // are added now for the song already in place.
    if (installed && !shutDown_) {
        GetPlayer().GetShowControl().AddAmbientEffectsOfLoadedSong();
    }
}
