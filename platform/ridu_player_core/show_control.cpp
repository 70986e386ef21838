/*
 * Keeps the playback position of the loaded song and moves it by seeks, jumps, caesuras and
 * expired fermatas. Loading builds a SongTiming and hands its flow to the flow model; searches
 * then ask that model, and their results are kept here as flags and passed to the GUI updater when
 * loop statuses change. One lock guards this state; methods holding it call others that take it
 * again, so it must stay recursive. Cue callbacks are called after the methods here release it, on
 * a copied timing pointer that a later load cannot destroy.
 */
#include "ridu_player_core/show_control.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "ridu_core/cl_active_changelog.h"
#include "ridu_core/cl_changelog.h"
#include "ridu_player_core/engine_errors.h"
#include "ridu_player_core/gui_update.h"

namespace {

unsigned MillisecondsBetween(double fromSeconds, double toSeconds) {
    const double ms = (toSeconds - fromSeconds) * 1000.0;
    if (!(ms > 0) || !std::isfinite(ms)) {
        return 0;
    }
    return static_cast<unsigned>(std::lround(std::min(ms, 4.0e9)));
}

}  // namespace

// The flow model is set here and SetFlowModel puts a standard one in place of null, so the other
// methods use flow_ without a check.
ShowControl::ShowControl(ActiveSongNumber& activeSongNumber, ridu_midi::ShowData& showData)
    : activeSongNumber_(activeSongNumber),
      showData_(showData),
      flow_(std::make_unique<ridu_engine::StandardFlowModel>()),
      plainHowToPlay_(showData, nullptr) {}

ShowControl::~ShowControl() = default;

void ShowControl::SetFlowModel(std::unique_ptr<ridu_engine::FlowModel> model) {
    std::lock_guard lock(lock_);
    flow_ = model ? std::move(model) : std::make_unique<ridu_engine::StandardFlowModel>();
    if (timing_) {
        flow_->Load(timing_->GetFlowSong());
    }
    // A version the model is not expected to have, so the next PublishLoopStatuses_ sends the
    // statuses even if the new model's counter equals the old one's.
    publishedFlowVersion_ = ~uint64_t{0};
}

// --- Virtual operations ---

bool ShowControl::FullReset() {
    std::lock_guard lock(lock_);
    // Without a song there is no start to go back to, and false tells the caller that nothing was
    // reset.
    if (!timing_) {
        return false;
    }
    flow_->Reset();
    jump_ = false;
    jumpVampRepeatOrCut_ = false;
    postExpiry_ = false;
    conductorCaesura_ = false;
    search_ = {};
    tick_ = startTick_;
    lastSeekTick_ = startTick_;
    GetHowToPlay().OnSeek(startTick_);
    OnPositionSet_(startTick_);
    if (gui::GuiUpdate* gui = FindGuiUpdate()) {
        gui->ResetAndSeekToTickIndex(startTick_);
    }
    PublishLoopStatuses_();
    return true;
}

bool ShowControl::GetConductorMode() { return false; }

uint32_t ShowControl::GetEndTickIndex() {
    std::lock_guard lock(lock_);
    return endTick_;
}

uint32_t ShowControl::GetStartTickIndex() {
    std::lock_guard lock(lock_);
    return startTick_;
}

void ShowControl::LoadSong() {
    const std::string song = activeSongNumber_.Get();
    const ridu_midi::SongData& data = showData_.GetSong(song);
    const std::shared_ptr<const CL::ChangeLog> changeLog = ActiveChangeLogShared::Get();
    // Built before the lock is taken: the lock is not held for the work, and an exception leaves
    // the song loaded before untouched.
    std::shared_ptr<const ridu_engine::SongTiming> timing =
        ridu_engine::SongTiming::Build(showData_, data, changeLog->GetSongLog(song));
    uint32_t start = 0;
    {
        std::lock_guard lock(lock_);
        timing_ = timing;
        flow_->Load(timing->GetFlowSong());
        publishedFlowVersion_ = ~uint64_t{0};
        // Reads timing_, so it has to follow the assignment above, and it sets the startTick_ that
        // the position is reset to below.
        LoadStartAndEndTickIndices();
        RefreshAttacca();
        jump_ = false;
        jumpVampRepeatOrCut_ = false;
        postExpiry_ = false;
        conductorCaesura_ = false;
        search_ = {};
        tick_ = startTick_;
        lastSeekTick_ = startTick_;
        start = startTick_;
        // The new timing must be in place before OnSeek, which would otherwise place the start
        // tick in the previous song.
        GetHowToPlay().SetSongTiming(timing);
        GetHowToPlay().OnSeek(startTick_);
        OnPositionSet_(startTick_);
        if (gui::GuiUpdate* gui = FindGuiUpdate()) {
            if (playerIsPlaying_.load()) {
                // A song that runs on: the display changes song when the output gets there.
                gui->SetSongTiming(timing, true);
            } else {
                gui->SetSongTiming(timing);
                gui->ResetAndSeekToTickIndex(startTick_);
            }
        }
        PublishLoopStatuses_();
    }
    FinishLoadingSongLog_();
    ridu_engine::CueTargets& targets = showData_.GetCueTargets();
    targets.GetCurrentSong().Write(song);
    // Waiting calls belong to the previous song and must go before its effects are stopped, or one
    // could start a sound afterwards.
    targets.GetSfxCueThread().DropPending();
    if (auto sfx = targets.GetSfxCallback()) {
        try {
            sfx->StopAmbientEffects();
            sfx->StopLoopingPrimaryEffects();
            // The timing is shared and const, so the callback gets these copies. A failure here is
            // logged and the song stays loaded.
            ambientEffects_.assign(timing->GetAmbientCues().begin(), timing->GetAmbientCues().end());
            for (CL::SfxAmbient& effect : ambientEffects_) {
                sfx->AddAmbientPlayer(effect, targets.GetCurrentSong());
            }
        } catch (const std::exception& e) {
            std::cerr << "Ambient sound effects failed: " << e.what() << std::endl;
        }
    }
    // Both ends are included: with a start tick of 480, the OSC cues from 0 to 480 are queued, so
    // those before a late start are not lost.
    EnqueueCuesAt_(0, start);
}

void ShowControl::AddAmbientEffectsOfLoadedSong() {
    std::shared_ptr<const ridu_engine::SongTiming> timing;
    {
        // Copying the pointer under the lock keeps this timing alive while the callbacks run, even
        // if another song is loaded meanwhile.
        std::lock_guard lock(lock_);
        timing = timing_;
    }
    ridu_engine::CueTargets& targets = showData_.GetCueTargets();
    auto sfx = targets.GetSfxCallback();
    if (!timing || !sfx) {
        return;
    }
    // The callback copies what it keeps: the events need not outlive the calls.
    std::deque<CL::SfxAmbient> effects(timing->GetAmbientCues().begin(), timing->GetAmbientCues().end());
    try {
        for (CL::SfxAmbient& effect : effects) {
            sfx->AddAmbientPlayer(effect, targets.GetCurrentSong());
        }
    } catch (const std::exception& e) {
        std::cerr << "Ambient sound effects failed: " << e.what() << std::endl;
    }
}

void ShowControl::NotifyNewChangeLog() {
    // Rebuilds the loaded song under the active change log without sending playback back to the
    // start.
    LoadTiming_(true);
    FinishLoadingSongLog_();
}

namespace {

// The end of the cut of `now` that holds tick and that `before` did not hold it in (the region was just cut),
// repeated while the end lies in another such cut; tick itself when there is none.
uint32_t PastNewCuts(const ridu_engine::FlowSong& before, const ridu_engine::FlowSong& now, uint32_t tick) {
    const auto inCut = [](const ridu_engine::FlowSong& song, uint32_t t) -> const ridu_engine::FlowSpan* {
        for (const ridu_engine::FlowSpan& span : song.spans) {
            if (span.kind == ridu_engine::FlowKind::Cut && span.start <= t && t < span.end) {
                return &span;
            }
        }
        return nullptr;
    };
    // With new cuts 96 to 192 and 192 to 240, tick 100 goes to 192 and then to 240. A tick that
    // was already inside a cut before the change stays where it is. Cut ends are exclusive, so
    // each pass moves forward, and the guard bounds the passes by the number of spans.
    for (size_t guard = 0; guard <= now.spans.size(); ++guard) {
        const ridu_engine::FlowSpan* cut = inCut(now, tick);
        if (!cut || inCut(before, tick)) {
            break;
        }
        tick = cut->end;
    }
    return tick;
}

}  // namespace

void ShowControl::LoadTiming_(bool keepPosition) {
    const std::shared_ptr<const CL::ChangeLog> changeLog = ActiveChangeLogShared::Get();
    std::lock_guard lock(lock_);
    if (!timing_) {
        return;
    }
    // Taken from the loaded timing rather than activeSongNumber_, so the song rebuilt is the one
    // that is loaded. If the show data no longer has it, nothing changes.
    const std::string song = timing_->GetSongNumber();
    const ridu_midi::SongData* data = showData_.FindSong(song);
    if (!data) {
        return;
    }
    // Kept for PastNewCuts, which needs the cuts from before the change as well as the new ones.
    const std::shared_ptr<const ridu_engine::SongTiming> before = timing_;
    timing_ = ridu_engine::SongTiming::Build(showData_, *data, changeLog->GetSongLog(song));
    flow_->Load(timing_->GetFlowSong());
    publishedFlowVersion_ = ~uint64_t{0};
    // The new bounds are needed by the clamp of tick_ below: if the end moves from 9600 to 7680, a
    // position of 8000 becomes 7680.
    LoadStartAndEndTickIndices();
    RefreshAttacca();
    if (!keepPosition) {
        tick_ = startTick_;
    } else if (!playerIsPlaying_.load()) {
        // Not playing, the fill stands ahead of what shows (buffers primed for the next start): the place is the
        // shown one. A place the change cut away goes where playback would come out of the cut.
        const gui::GuiUpdate* gui = FindGuiUpdate();
        tick_ = PastNewCuts(before->GetFlowSong(), timing_->GetFlowSong(), gui ? gui->GetTickIndex() : tick_);
    }
    // Playing, tick_ stays: it is where the last buffer filled ends, so the buffers queued before play out and
    // the next fill follows them under the new edits. The caller holds the transport lock, under which the
    // output fills, so no fill is half done here.
    tick_ = std::clamp(tick_, startTick_, std::max(startTick_, endTick_));
    lastSeekTick_ = tick_;
    // Read before FindOnSeek, which may itself make a caesura pending; one that was pending
    // already is kept.
    const bool wasPending = flow_->HasPendingCaesura();
    if (flow_->FindOnSeek(tick_, true) && !wasPending) {
        flow_->ClearPendingCaesura();  // the position was already here: its caesura is not met again
    }
    GetHowToPlay().SetSongTiming(timing_);
    GetHowToPlay().OnSeek(tick_);
    OnPositionSet_(tick_);
    if (gui::GuiUpdate* gui = FindGuiUpdate()) {
        // Only the timing is replaced; unlike a song load, the GUI is not told to move.
        gui->SetSongTiming(timing_);
    }
    PublishLoopStatuses_();
}

void ShowControl::OnCaesuraStop() {
    std::lock_guard lock(lock_);
    if (flow_->HasPendingCaesura()) {
        // The fill may have run past the caesura, so the position returns to the clock that holds
        // it. The tick must be read before the pending caesura is cleared below.
        const uint32_t at = GetCaesuraTickIndexAlignedWithClock(flow_->GetPendingCaesuraTick());
        lastSeekTick_ = at;
        // When the position is already there, HowToPlay is not sought again and a waiting jump
        // stays set. Otherwise the jump belonged to the stretch now given up.
        if (at != tick_) {
            tick_ = at;
            jump_ = false;
            GetHowToPlay().OnSeek(at);
            OnPositionSet_(at);
        }
    }
    flow_->ClearPendingCaesura();
    conductorCaesura_ = false;
}

// Does nothing here. The callers in this unit hold lock_ and call it right after HowToPlay's
// OnSeek; SetJump and SetTickIndex do not call it.
void ShowControl::OnPositionSet_(uint32_t) {}

void ShowControl::ResetGuiUpdate() {
    std::lock_guard lock(lock_);
    if (gui::GuiUpdate* gui = FindGuiUpdate()) {
        gui->ResetAndSeekToTickIndex(tick_);
    }
}

// Returns false when the new position has a pending caesura, and true otherwise, also when no song
// is loaded.
bool ShowControl::Seek(uint32_t tick) {
    showData_.GetCueTargets().GetSfxCueThread().DropPending();
    bool pending = false;
    {
        std::lock_guard lock(lock_);
        if (!timing_) {
            return true;
        }
        // Limited to the end first and then rounded, so the position always starts a clock.
        tick = GetHowToPlay().RoundDownToNearestClock(std::min(tick, endTick_));
        tick_ = tick;
        lastSeekTick_ = tick;
        jump_ = false;
        postExpiry_ = false;
        GetHowToPlay().OnSeek(tick);
        OnPositionSet_(tick);
        // Caesuras ahead of the new position have not been met there (a prefill may have passed them).
        if (tick < UINT32_MAX) {
            // A caesura pending at exactly this tick must survive the reset, so it is remembered
            // and set again. The test above keeps tick + 1 from wrapping to 0.
            const bool keepPending = flow_->HasPendingCaesura() && flow_->GetPendingCaesuraTick() == tick;
            flow_->ResetCaesuraState(tick + 1);
            if (keepPending) {
                flow_->SetPendingCaesuraTick(tick);
            }
        }
        // The user-seek mark comes from ResetCaesuraState and counts for one seek, so that call
        // has to come before this one.
        pending = flow_->FindOnSeek(tick, userSeekPending_);
        userSeekPending_ = false;
        if (pending) {
            conductorCaesura_ = true;
        }
        if (gui::GuiUpdate* gui = FindGuiUpdate()) {
            gui->Seek(tick);
        }
        PublishLoopStatuses_();
    }
    if (!playerIsPlaying_.load()) {
        // The range is the one tick landed on, and the cues are queued only while the player does
        // not play.
        EnqueueCuesAt_(tick, tick);
    }
    return !pending;
}

double ShowControl::VolumeAtTick(const std::string&, uint32_t) { return 1.0; }

double ShowControl::VolumeAtTick(uint32_t) { return 1.0; }

void ShowControl::ReceivedSeekFromUser() {}

// Drops the jump, expiry and search results only; tick_ and conductorCaesura_ stay as they are.
void ShowControl::ResetControlVariables() {
    std::lock_guard lock(lock_);
    jump_ = false;
    jumpVampRepeatOrCut_ = false;
    postExpiry_ = false;
    search_ = {};
    flow_->TakeFermataCanceledCaesura();
}

int ShowControl::GetCaesuraCountdown() {
    std::lock_guard lock(lock_);
    const auto& stack = flow_->GetCaesuraStack();
    // The back of the stack is the countdown reported, and GetFirstCaesuraStackTickIndex uses the
    // same entry. An empty stack gives 0.
    return stack.empty() ? 0 : static_cast<int>(stack.back().value);
}

HowToPlay& ShowControl::GetHowToPlay() { return plainHowToPlay_; }

uint32_t ShowControl::GetFirstCaesuraStackTickIndex() {
    std::lock_guard lock(lock_);
    const auto& stack = flow_->GetCaesuraStack();
    // Tick 0 is a valid position, so an empty stack cannot be reported by a return value. Callers
    // must know that the stack has an entry.
    if (stack.empty()) {
        throw std::logic_error("The caesura stack is empty.");
    }
    return GetCaesuraTickIndexAlignedWithClock(stack.back().tick);
}

void ShowControl::FinishLoadingSongLog_() {}

// With clocks starting at 480 and 500, a caesura at 487 gives 480: playback stops and resumes only
// at the start of a clock.
uint32_t ShowControl::GetCaesuraTickIndexAlignedWithClock(uint32_t tick) {
    return GetHowToPlay().RoundDownToNearestClock(tick);
}

void ShowControl::LoadStartAndEndTickIndices() {
    std::lock_guard lock(lock_);
    if (timing_) {
        startTick_ = timing_->GetStartTick();
        endTick_ = timing_->GetEndTick();
    }
}

// The unnamed lock argument is not used in the body. A jump leaves lastSeekTick_ alone, so that
// keeps telling where the last seek or load went.
void ShowControl::SetJump(uint32_t tick, const utilo::LockInterface&, bool notifyGui) {
    std::lock_guard lock(lock_);
    // Has to be saved before tick_ is overwritten: it is the place the jump left from.
    preJumpTick_ = tick_;
    lastJumpTarget_ = tick;
    jump_ = true;
    // Describes the flow model's latest jump, so SetJump must follow the search that found the
    // jump, with no other search between them.
    jumpVampRepeatOrCut_ = flow_->LastJumpWasVampRepeatOrCut();
    tick_ = tick;
    GetHowToPlay().OnJump(tick);
    if (notifyGui) {
        if (gui::GuiUpdate* gui = FindGuiUpdate()) {
            gui->Seek(tick);
        }
    }
    PublishLoopStatuses_();
}

// --- Position ---

uint32_t ShowControl::GetTickIndex() const {
    std::lock_guard lock(lock_);
    return tick_;
}

// Sets the bare number: neither HowToPlay, the GUI nor the flow model hears of it, unlike with
// Seek.
void ShowControl::SetTickIndex(uint32_t tick) {
    std::lock_guard lock(lock_);
    tick_ = tick;
}

// The reference is to the member itself, so after another load it shows the new timing. Copy the
// pointer to keep working on one song.
const std::shared_ptr<const ridu_engine::SongTiming>& ShowControl::GetSongTiming() const {
    std::lock_guard lock(lock_);
    return timing_;
}

std::string ShowControl::GetSongNumber() const {
    std::lock_guard lock(lock_);
    return timing_ ? timing_->GetSongNumber() : std::string();
}

bool ShowControl::HasSong() const {
    std::lock_guard lock(lock_);
    return timing_ != nullptr;
}

// --- Flow machinery ---

void ShowControl::ProcessLoopEventsAtCurrentTickIndex() {
    std::lock_guard lock(lock_);
    flow_->ProcessLoopEventsAt(tick_);
    PublishLoopStatuses_();
}

LoopEventList& ShowControl::GetLoopEventList() { return flow_->GetLoopEvents(); }

void ShowControl::DoExpireFermata() {
    std::lock_guard lock(lock_);
    postExpiry_ = false;
    const std::optional<uint32_t> moved = flow_->ExpireFermata(tick_);
    // The flag tells whether this call really moved the position. An expiry that gives the same
    // tick, or none, leaves it false.
    if (moved && *moved != tick_) {
        tick_ = *moved;
        GetHowToPlay().SetTickIndex(tick_);
        postExpiry_ = true;
    }
}

bool ShowControl::GetPostExpiryFlag() const {
    std::lock_guard lock(lock_);
    return postExpiry_;
}

// The result is stored in search_ and returned by reference, so the next search or reset changes
// what the caller sees. GetControlEventSearchResult gives a copy.
const ControlEventSearchResult& ShowControl::FindNextControlEventOnAdvance(uint32_t current, uint32_t target) {
    std::lock_guard lock(lock_);
    search_ = flow_->FindOnAdvance(current, target);
    if (search_.caesuraReached) {
        // Stays set until the caesura stop, a reset, a load or ClearConductorCaesuraFlag; a later
        // search that reaches no caesura does not clear it.
        conductorCaesura_ = true;
    }
    PublishLoopStatuses_();
    return search_;
}

const ControlEventSearchResult& ShowControl::GetControlEventSearchResult() const {
    std::lock_guard lock(lock_);
    return search_;
}

// Does the caesura part of a seek without moving tick_, and returns true when a caesura is
// pending. Seek returns the opposite value.
bool ShowControl::FindNextControlEventOnSeek(uint32_t tick, bool userSeek) {
    std::lock_guard lock(lock_);
    const bool pending = flow_->FindOnSeek(tick, userSeek);
    if (pending) {
        conductorCaesura_ = true;
    }
    PublishLoopStatuses_();
    return pending;
}

bool ShowControl::GetJump() const {
    std::lock_guard lock(lock_);
    return jump_;
}

void ShowControl::ClearJump() {
    std::lock_guard lock(lock_);
    jump_ = false;
}

bool ShowControl::GetJumpForVampRepeatOrCut() const {
    std::lock_guard lock(lock_);
    // ClearJump leaves jumpVampRepeatOrCut_ as it was, so the value means something only while
    // jump_ is set.
    return jump_ && jumpVampRepeatOrCut_;
}

bool ShowControl::GetFermataCanceledCaesura() {
    std::lock_guard lock(lock_);
    return flow_->TakeFermataCanceledCaesura();
}

uint32_t ShowControl::GetLastJumpTargetTickIndex() const {
    std::lock_guard lock(lock_);
    return lastJumpTarget_;
}

uint32_t ShowControl::GetPreJumpTickIndex() const {
    std::lock_guard lock(lock_);
    return preJumpTick_;
}

bool ShowControl::HasPendingCaesura() const {
    std::lock_guard lock(lock_);
    return flow_->HasPendingCaesura();
}

uint32_t ShowControl::GetPendingCaesuraTickIndex() const {
    std::lock_guard lock(lock_);
    return flow_->GetPendingCaesuraTick();
}

void ShowControl::SetPendingCaesuraTickIndex(uint32_t tick) {
    std::lock_guard lock(lock_);
    // The flag is set together with the pending tick, as the searches do when they meet a caesura.
    flow_->SetPendingCaesuraTick(tick);
    conductorCaesura_ = true;
}

bool ShowControl::HasCaesuraAtTickIndex(uint32_t tick) const {
    std::lock_guard lock(lock_);
    return flow_->HasCaesuraAtTick(tick);
}

bool ShowControl::GetConductorCaesuraFlag() const {
    std::lock_guard lock(lock_);
    return conductorCaesura_;
}

void ShowControl::ClearConductorCaesuraFlag() {
    std::lock_guard lock(lock_);
    conductorCaesura_ = false;
}

std::vector<CountdownCaesura> ShowControl::GetCaesuraStack() const {
    std::lock_guard lock(lock_);
    return flow_->GetCaesuraStack();
}

uint32_t ShowControl::GetLastSeekTickIndex() const {
    std::lock_guard lock(lock_);
    return lastSeekTick_;
}

void ShowControl::ResetCaesuraState(uint32_t tick) {
    std::lock_guard lock(lock_);
    flow_->ResetCaesuraState(tick);
    conductorCaesura_ = false;
    // Marks the next Seek as coming from the user; Seek passes the mark to the flow model and
    // clears it.
    userSeekPending_ = true;
}

bool ShowControl::RequestFlowExit() {
    std::lock_guard lock(lock_);
    // Uses the fill position, which may be ahead of the position shown.
    const bool exited = flow_->RequestExit(tick_);
    PublishLoopStatuses_();
    return exited;
}

bool ShowControl::IsInVamp() const {
    std::lock_guard lock(lock_);
    return flow_->IsInVamp(tick_);
}

// Timing and tick are read under one lock so that they fit together. The shown tick is preferred
// because the fill runs ahead, and marker steps should start from what the user sees.
std::pair<std::shared_ptr<const ridu_engine::SongTiming>, uint32_t> ShowControl::TimingAndShownTick_() {
    std::lock_guard lock(lock_);
    gui::GuiUpdate* gui = FindGuiUpdate();
    return {timing_, gui ? gui->GetTickIndex() : tick_};
}

uint32_t ShowControl::GetSeekLeft() {
    const auto [timing, at] = TimingAndShownTick_();
    if (timing) {
        const auto& markers = timing->GetMarkers();
        // Needs markers in ascending order: walking backwards, the first one strictly before the
        // position is the nearest. With markers at 0, 480 and 960, position 481 gives 480, 480
        // gives 0, and 0 throws.
        for (auto it = markers.rbegin(); it != markers.rend(); ++it) {
            if (it->tick < at) {
                return it->tick;
            }
        }
    }
    throw NoNextMarker("There is no marker before this position.");
}

uint32_t ShowControl::GetSeekRight() {
    const auto [timing, at] = TimingAndShownTick_();
    if (timing) {
        for (const ridu_engine::MarkerPoint& marker : timing->GetMarkers()) {
            // Strictly after, so standing on a marker moves on: with markers at 0, 480 and 960,
            // position 480 gives 960 and 960 throws.
            if (marker.tick > at) {
                return marker.tick;
            }
        }
    }
    throw NoNextMarker("There is no marker after this position.");
}

// --- GUI ---

gui::GuiUpdate* ShowControl::FindGuiUpdate() {
    // An updater set on this object wins over the one gui::FindGuiUpdate gives. The result may be
    // null, so callers test it, or use GetGuiUpdate, which throws.
    if (guiUpdate_) {
        return guiUpdate_;
    }
    return gui::FindGuiUpdate();
}

gui::GuiUpdate& ShowControl::GetGuiUpdate() {
    gui::GuiUpdate* gui = FindGuiUpdate();
    if (!gui) {
        throw std::logic_error("The show control has no GUI updater.");
    }
    return *gui;
}

void ShowControl::SetGuiUpdate(gui::GuiUpdate* update) {
    std::lock_guard lock(lock_);
    guiUpdate_ = update;
    // A newly attached updater gets the current state at once, since PublishLoopStatuses_ sends
    // nothing until the flow version changes. Passing null detaches it.
    if (update && timing_) {
        update->SetSongTiming(timing_);
        update->SetLoopStatuses(flow_->GetLoopStatuses());
    }
}

void ShowControl::SendGuiUpdateWithoutCaesura(uint32_t tick) {
    if (gui::GuiUpdate* gui = FindGuiUpdate()) {
        gui->ShowTickWithoutCaesura(tick);
    }
}

// The caller holds lock_. Comparing versions makes it cheap to call after each flow step, changed
// or not.
void ShowControl::PublishLoopStatuses_() {
    if (flow_->Version() == publishedFlowVersion_) {
        return;
    }
    publishedFlowVersion_ = flow_->Version();
    if (gui::GuiUpdate* gui = FindGuiUpdate()) {
        gui->SetLoopStatuses(flow_->GetLoopStatuses());
    }
}

// --- Time codes, cues, song state ---

std::pair<double, double> ShowControl::GetTimeCodeSecondsPair(uint32_t tick) {
    std::lock_guard lock(lock_);
    if (!timing_) {
        return {0.0, 0.0};
    }
    const double scale = GetHowToPlay().GetUserTempoScale();
    // The seconds of this tick and of the next clock's start, both under the user's tempo scale,
    // so their difference is the time the clock lasts.
    return {timing_->SecondsAt(tick, scale), timing_->SecondsAt(timing_->GetClockGrid().Advance(tick), scale)};
}

void ShowControl::SetClockFractions(uint32_t tick, ridu_midi::MidiBuffer& buffer) {
    std::lock_guard lock(lock_);
    // For a clock of steady tempo the buffer is left alone. Otherwise both ends get a place: a
    // clock from 480 to 500 needs 21 values.
    if (timing_ && timing_->TempoChangesInsideClock(tick)) {
        const ridu_midi::ClockGrid& grid = timing_->GetClockGrid();
        timing_->ClockFractions(tick, buffer.ClockFractionStorage(grid.Advance(tick) - tick + 1));
    }
}

bool ShowControl::GetOscFlag() const {
    const ridu_engine::CueTargets& targets = showData_.GetCueTargets();
    // OSC needs both its switch and a callback, while a sound-effect callback is enough by itself.
    return (targets.GetOscProcessing() && targets.GetOscCallback() != nullptr) || targets.GetSfxCallback() != nullptr;
}

void ShowControl::TriggerOsc_(uint32_t from, uint32_t to, int leadMs) {
    std::shared_ptr<const ridu_engine::SongTiming> timing;
    uint32_t audible = from;
    double scale = 1.0;
    {
        std::lock_guard lock(lock_);
        timing = timing_;
        if (gui::GuiUpdate* gui = FindGuiUpdate()) {
            // Delays count from the newest tick the GUI updater reported, but never from beyond
            // the start of the range. Without an updater they count from the range start.
            audible = std::min(gui->GetNewestReportedTick(), from);
        }
        scale = GetHowToPlay().GetUserTempoScale();
    }
    if (!timing || to < from) {
        return;
    }
    const ridu_engine::CueTargets& targets = showData_.GetCueTargets();
    if (auto osc = targets.GetOscCallback(); osc && targets.GetOscProcessing()) {
        const double audibleSeconds = timing->SecondsAt(audible, scale);
        for (const CL::Osc& cue : timing->GetOscCues()) {
            if (cue.start() < from || cue.start() > to) {
                continue;
            }
            // With a lead of 20 ms, audible time 10.0 s and a cue at 10.5 s, the delay is 520 ms.
            // A negative lead counts as 0.
            const unsigned delay = static_cast<unsigned>(std::max(0, leadMs)) +
                                   MillisecondsBetween(audibleSeconds, timing->SecondsAt(cue.start(), scale));
            // Caught for each cue, so one that fails does not keep the rest of the range from
            // being sent.
            try {
                osc->ExecuteEvent(cue, delay);
            } catch (const std::exception& e) {
                std::cerr << "OSC cue " << cue.EventId() << " failed: " << e.what() << std::endl;
            }
        }
    }
    if (auto sfx = targets.GetSfxCallback()) {
        // Each call waits, on the cue thread, until its tick sounds: the cue's own tick, the range's first tick
        // for the ambient effects.
        const double audibleSeconds = timing->SecondsAt(audible, scale);
        auto delayTo = [&](uint32_t tick) {
            return static_cast<unsigned>(std::max(0, leadMs)) +
                   MillisecondsBetween(audibleSeconds, timing->SecondsAt(tick, scale));
        };
        // Buffers filled while the player does not play (after a stop, seek or pause) hold their calls until
        // playback starts.
        ridu_engine::SfxCueThread& cues = showData_.GetCueTargets().GetSfxCueThread();
        // Read once so that all calls of this range go the same way, either scheduled or held.
        const bool playing = playerIsPlaying_.load();
        auto schedule = [&](unsigned delay, std::function<void()> call) {
            if (playing) {
                cues.Schedule(delay, std::move(call));
            } else {
                cues.Hold(delay, std::move(call));
            }
        };
        for (const CL::Sfx& cue : timing->GetSfxCues()) {
            if (cue.start() >= from && cue.start() <= to) {
                // The call runs later on another thread, when the timing may have been replaced,
                // so it owns a copy of the cue and a share of the callback.
                schedule(delayTo(cue.start()), [sfx, copy = CL::Sfx(cue)]() mutable { sfx->TriggerSfx(copy); });
            }
        }
        if (!timing->GetAmbientCues().empty()) {
            // One call covers the whole range, however many ambient cues there are. The song
            // number goes with it because the loaded song may have changed by the time it runs.
            schedule(delayTo(from), [sfx, from, to, song = timing->GetSongNumber()] {
                sfx->ProcessAmbientEvents(from, to, song);
            });
        }
    }
}

void ShowControl::OnPlaybackStopped() {
    ridu_engine::CueTargets& targets = showData_.GetCueTargets();
    // Comes before the effects are stopped, or a waiting call could start a new one after the
    // stop.
    targets.GetSfxCueThread().DropPending();
    if (auto sfx = targets.GetSfxCallback()) {
        try {
            sfx->StopAllEffects();
        } catch (const std::exception& e) {
            std::cerr << "Stopping sound effects failed: " << e.what() << std::endl;
        }
    }
}

void ShowControl::EnqueueStartCues() {
    uint32_t at = 0;
    uint32_t start = 0;
    {
        std::lock_guard lock(lock_);
        at = lastSeekTick_;  // the position itself may be ahead: buffers were filled from there
        start = startTick_;
    }
    // Does nothing during playback or when the last seek went past the start of the song.
    if (playerIsPlaying_.load() || at > start) {
        return;
    }
    // Seek queues the cues at its own tick, so that tick is left out: with a seek to 100 and a
    // start of 480, the ranges are 0 to 99 and 101 to 480. The test also keeps at - 1 from
    // wrapping when at is 0.
    if (at > 0) {
        EnqueueCuesAt_(0, at - 1);
    }
    if (start > at) {
        EnqueueCuesAt_(at + 1, start);
    }
}

// Queues OSC cues without delay, both ends of the range included. Sound effects are not touched.
void ShowControl::EnqueueCuesAt_(uint32_t fromTick, uint32_t toTick) {
    std::shared_ptr<const ridu_engine::SongTiming> timing;
    {
        std::lock_guard lock(lock_);
        timing = timing_;
    }
    const ridu_engine::CueTargets& targets = showData_.GetCueTargets();
    auto osc = targets.GetOscCallback();
    if (!timing || !osc || !targets.GetOscProcessing()) {
        return;
    }
    for (const CL::Osc& cue : timing->GetOscCues()) {
        if (cue.start() >= fromTick && cue.start() <= toTick) {
            try {
                osc->EnqueueEvent(cue, 0);
            } catch (const std::exception& e) {
                std::cerr << "OSC cue " << cue.EventId() << " failed: " << e.what() << std::endl;
            }
        }
    }
}

bool ShowControl::CurrentSongIsAttacca() const {
    std::lock_guard lock(lock_);
    return attacca_;
}

void ShowControl::RefreshAttacca() {
    std::lock_guard lock(lock_);
    if (!timing_) {
        attacca_ = false;
        return;
    }
    const std::string song = timing_->GetSongNumber();
    const std::shared_ptr<const CL::ChangeLog> changeLog = ActiveChangeLogShared::Get();
    const CL::SongLog* log = changeLog->GetSongLog(song);
    std::optional<uint8_t> state = log ? log->GetAttacca() : std::nullopt;
    // The change log decides if it has a value; otherwise the song's default does, and 0 if there
    // is no song data. Only 1 means attacca, so a logged 0 overrides a default of 1.
    if (!state) {
        const ridu_midi::SongData* data = showData_.FindSong(song);
        state = data ? data->GetDefaultAttacca() : 0;
    }
    attacca_ = *state == 1;
}
