/*
 * Connects the mixer panel to the player: it reads the tracks' state into a model of sections and
 * tracks, and turns the panel's requests into player calls. Figures pass through mixer_values,
 * which converts between the player's bytes of 0 to 127 and the panel's slider, pan, gain and
 * decibel values. A rebuild finishes and wires the new model before the panel gets it, then
 * retires the old one together with the instrument lists its rows point to. Without a
 * PalladoInterface player the controller stays idle, and its request slots return at once.
 */
#include "mixer_controller_pl.h"

#include <QtCore/QMetaObject>
#include <QtCore/QVariant>
#include <QtQml/QQmlEngine>

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <map>
#include <string>
#include <utility>

#include "app_settings.h"
#include "general_midi.h"
#include "mixer_model.h"
#include "ridu_pallado/pallado_interface.h"
#include "string_value_list_model.h"

namespace ridu::qt {

namespace mixer_values {

namespace {
// A byte from a figure that may be NaN or out of range: truncated towards zero, clamped to 0-127.
uint8_t Byte(double value) {
  if (!(value > 0.0)) return 0;  // NaN and everything not above 0
  if (value >= 127.0) return 127;
  return static_cast<uint8_t>(value);
}
}  // namespace

// Dividing the logarithm by 0.0575 gives decibels, the inverse of VolumeFromLinear, and exp(dB /
// 25) is the slider's curve. Volume 127 gives 1, and 64 gives about -11.9 dB and so 0.62. For 0
// the logarithm is minus infinity, which exp turns into 0.
float SliderFromVolume(uint8_t volume) {
  return static_cast<float>(std::exp(std::log(volume / 127.0) / 0.0575 / 25.0));
}

// Maps 0 to -1 and 127 to 1. The middle lies between two bytes, so 64 gives about 0.008 and no
// byte gives exactly 0.
float PanFromByte(uint8_t pan) { return static_cast<float>(2.0 * (pan / 127.0) - 1.0); }

// Goes from gain to decibels to byte: 1.0 gives 127, and 0.5 is about -6.02 dB, giving 89.8 and so
// 89. Gains above 1 are clamped to 127. The guard also catches NaN, for which the comparison is
// false.
uint8_t VolumeFromLinear(double gain) {
  if (!(gain > 0.0)) return 0;
  return Byte(127.0 * std::exp(20.0 * std::log10(gain) * 0.0575));
}

// The centre, 0, gives 63.5 and is truncated to 63. Values beyond -1 and 1 end at 0 and 127.
uint8_t PanToByte(double pan) { return Byte((pan + 1.0) * 0.5 * 127.0); }

// 0 dB and above give 127; -20 dB gives 40.2 and so 40.
uint8_t ClickVelocityFromDb(double decibels) { return Byte(127.0 * std::exp(decibels * 0.0575)); }

// Uses the same exp(dB / 25) curve as SliderFromVolume: a gain of 0.1 is -20 dB and gives about
// 0.45. Gains above 1 stop at the slider's end.
double ClickSliderFromLinear(double gain) {
  if (!(gain > 0.0)) return 0.0;
  return std::min(1.0, std::exp(20.0 * std::log10(gain) / 25.0));
}

uint8_t ClickVelocityFromLinear(double gain) {
  if (!(gain > 0.0)) return 0;
  return ClickVelocityFromDb(20.0 * std::log10(gain));
}

}  // namespace mixer_values

namespace {
const char* const kInstrumentsSection = "Instruments";
const char* const kVocalSection = "Vocal Parts";
const char* const kVocalTooltip = "Virtual instrument representation of vocal parts";
// The track with this id gets the drum kit list in makeTrackItem; all others get the melodic one.
constexpr uint16_t kDrumTrackId = 9;

// The QML engine may otherwise take ownership of an object without a parent, and its garbage
// collector could delete it while C++ still points to it.
void KeepInCpp(QObject* object) { QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership); }
}  // namespace

// The cast gives null both for no player and for one of another type; the two cases are treated
// alike.
MixerControllerPL::MixerControllerPL(QObject* mixerItem, QQmlEngine* engine, std::shared_ptr<Interface> player,
                                     std::shared_ptr<ridu::AppSettings> settings)
    : MixerController(mixerItem, engine), player_(std::dynamic_pointer_cast<PalladoInterface>(player)) {
  RegisterMixerMetaTypes();
  if (!player_) {
    // Whatever the panel shows belongs to a controller that is going or gone.
    ShowModel_(nullptr);
    return;
  }
  settings_ = std::move(settings);
  SetClickVolumeFromSettings_();
  ConnectPanel_();
  // The lists must exist before the model, because each track item takes a plain pointer to one of
  // them.
  buildInstrumentModels();
  buildMixerModel();
}

MixerControllerPL::~MixerControllerPL() {
  settings_.reset();
  // All lists go along with the model, current ones included: the model is deleted later than this
  // controller, and its rows point to the lists without owning them.
  std::vector<std::shared_ptr<StringValueListModel>> lists = std::move(replacedLists_);
  lists.push_back(std::move(drumKitList_));
  lists.push_back(std::move(melodicList_));
  if (mixerModel_ != nullptr) RetireModel_(std::exchange(mixerModel_, nullptr), std::move(lists));
  player_.reset();
}

void MixerControllerPL::SetClickVolumeFromSettings_() {
  if (!settings_) return;
  // One gain feeds two scales: 0.1 becomes velocity 40 for the player and about 0.45 for the
  // slider. The slider is set even when the player refuses the volume.
  const double gain = settings_->GetClickVolumeLinear();
  try {
    player_->SetClickVolume(mixer_values::ClickVelocityFromLinear(gain));
  } catch (const std::exception& e) {
    ReportFailure_("Setting the click volume", e);
  }
  if (QObject* panel = GetQmlObject()) {
    panel->setProperty("clickVolumeControlValueScaledDb", mixer_values::ClickSliderFromLinear(gain));
  }
}

void MixerControllerPL::ConnectPanel_() {
  QObject* panel = GetQmlObject();
  if (panel == nullptr) return;
  const std::pair<const char*, const char*> wiring[] = {
      {SIGNAL(clickVolumeSet(double)), SLOT(onClickVolumeSet_(double))},
      {SIGNAL(tempoScaleSet(double)), SLOT(onTempoScaleSet_(double))},
      {SIGNAL(transposeSet(double)), SLOT(onTransposeSet_(double))},
      {SIGNAL(resetMixerClicked()), SLOT(onResetClicked_())},
  };
  // Connected by signature string, since these signals are looked up on the panel at run time.
  // UniqueConnection keeps a repeated call from running a slot twice per signal.
  for (const auto& [signal, slot] : wiring) connect(panel, signal, this, slot, Qt::UniqueConnection);
}

// The old lists are set aside, not freed, because the model on show still points to them. A call
// must be followed by buildMixerModel, which gives the new lists to the rows and passes the old
// ones to RetireModel_.
void MixerControllerPL::buildInstrumentModels() {
  if (melodicList_) replacedLists_.push_back(std::move(melodicList_));
  if (drumKitList_) replacedLists_.push_back(std::move(drumKitList_));
  melodicList_ = ridu::gm::MakeMelodicInstrumentModel();
  drumKitList_ = ridu::gm::MakeDrumKitModel();
  KeepInCpp(melodicList_.get());
  KeepInCpp(drumKitList_.get());
}

// The caller owns the returned item and sets its name. Until the release a unique_ptr holds it, so
// a player call that throws does not leak it.
MixerTrackItem* MixerControllerPL::makeTrackItem(uint16_t trackId) {
  auto item = std::make_unique<MixerTrackItem>();
  KeepInCpp(item.get());
  item->trackId = trackId;
  item->isMuted = player_->GetTrackIsMuted(trackId);
  item->isSolo = player_->GetTrackIsSoloed(trackId);
  item->volumeScaledDb = mixer_values::SliderFromVolume(player_->GetTrackVolume(trackId));
  item->pan = mixer_values::PanFromByte(player_->GetTrackPan(trackId));
  item->instrument = player_->GetTrackProgramId(trackId);
  item->instrumentModel = trackId == kDrumTrackId ? drumKitList_.get() : melodicList_.get();
  return item.release();
}

// The player is read before mixerModel_ changes, so a call that throws leaves the panel with its
// present model. That model's lists then wait in replacedLists_ until a later build succeeds.
void MixerControllerPL::buildMixerModel() {
  // The new model is complete before the panel sees it; the old one goes only once the panel has let go.
  const std::map<uint16_t, std::string> names = player_->GetTrackNamesByTrackId();
  auto model = std::make_unique<MixerModel>();
  KeepInCpp(model.get());
  auto instruments = std::make_unique<MixerSectionItem>(nullptr, kInstrumentsSection);
  auto vocals = std::make_unique<MixerSectionItem>(nullptr, kVocalSection, kVocalTooltip);
  // Rows follow the order of the track ids within each section, as the map is sorted by id.
  for (const auto& [id, name] : names) {
    std::unique_ptr<MixerTrackItem> item(makeTrackItem(id));
    item->name = QString::fromStdString(name);
    MixerSectionItem& section = player_->GetTrackIsVocalTrack(id) ? *vocals : *instruments;
    section.tracksModel->Append(std::move(item));
  }
  for (std::unique_ptr<MixerSectionItem>* section : {&instruments, &vocals}) {
    MixerTracksModel& tracks = *(*section)->tracksModel;
    if (tracks.Count() == 0) continue;  // the panel never shows an empty section
    // A section counts as muted or soloed only when all its tracks are: two muted out of three
    // gives false. An empty section would come out as true for both, but it has been skipped
    // above.
    bool allMuted = true;
    bool allSoloed = true;
    for (int row = 0; row < tracks.Count(); ++row) {
      allMuted = allMuted && tracks.ItemAt(row)->isMuted;
      allSoloed = allSoloed && tracks.ItemAt(row)->isSolo;
    }
    (*section)->isMuted = allMuted;
    (*section)->isSolo = allSoloed;
    KeepInCpp(section->get());
    KeepInCpp(&tracks);
    model->Append(section->release());
  }
  WireModel_(model.get());

  // The member changes before the panel is told, so a request raised while the panel takes the
  // model already finds the new one.
  MixerModel* previous = std::exchange(mixerModel_, model.release());
  ShowModel_(mixerModel_);
  std::vector<std::shared_ptr<StringValueListModel>> lists = std::move(replacedLists_);
  replacedLists_.clear();
  // On the first build there is no previous model, and the set-aside lists simply end with this
  // function.
  if (previous != nullptr) RetireModel_(previous, std::move(lists));
}

// Track requests come from each section's tracks model, section requests from the mixer model
// itself. RetireModel_ has to undo both kinds, so a connection to a further object needs its
// counterpart there.
void MixerControllerPL::WireModel_(MixerModel* model) {
  for (int row = 0; row < model->Count(); ++row) {
    MixerTracksModel* tracks = model->SectionAt(row)->tracksModel;
    connect(tracks, &MixerTracksModel::instrumentTrackRequested, this, &MixerControllerPL::instrumentTrackRequested,
            Qt::UniqueConnection);
    connect(tracks, &MixerTracksModel::muteTrackRequested, this, &MixerControllerPL::muteTrackRequested,
            Qt::UniqueConnection);
    connect(tracks, &MixerTracksModel::panTrackRequested, this, &MixerControllerPL::panTrackRequested,
            Qt::UniqueConnection);
    connect(tracks, &MixerTracksModel::soloTrackRequested, this, &MixerControllerPL::soloTrackRequested,
            Qt::UniqueConnection);
    connect(tracks, &MixerTracksModel::volumeTrackRequested, this, &MixerControllerPL::volumeTrackRequested,
            Qt::UniqueConnection);
  }
  connect(model, &MixerModel::muteSectionRequested, this, &MixerControllerPL::muteSectionRequested_,
          Qt::UniqueConnection);
  connect(model, &MixerModel::soloSectionRequested, this, &MixerControllerPL::soloSectionRequested_,
          Qt::UniqueConnection);
}

void MixerControllerPL::ShowModel_(MixerModel* model) {
  // A null model is passed as a typed null pointer, which clears the property.
  if (QObject* panel = GetQmlObject()) panel->setProperty("mixerModel", QVariant::fromValue(model));
}

// Takes the model off the panel, cuts its connections and then schedules its deletion. The lists
// are captured by a lambda on the model's destroyed signal; that connection, and the captured
// lists with it, last as long as the model.
void MixerControllerPL::RetireModel_(MixerModel* model, std::vector<std::shared_ptr<StringValueListModel>> lists) {
  if (QObject* panel = GetQmlObject()) {
    // Another controller may have put its own model there already: that one stays.
    if (panel->property("mixerModel").value<QObject*>() == model) ShowModel_(nullptr);
  }
  // Its requests must not reach this controller (or a later one) while it waits for deletion.
  model->disconnect(this);
  // Disconnecting the mixer model does not cover these, because the tracks models are senders of
  // their own.
  for (int row = 0; row < model->Count(); ++row) model->SectionAt(row)->tracksModel->disconnect(this);
  // The rows' instrument lists live until the model itself is gone.
  connect(model, &QObject::destroyed, [kept = std::move(lists)]() {});
  // Deletion waits for the event loop, since a reset gets here from within a signal of the panel
  // that was showing this model.
  model->deleteLater();
}

// Returns the section's row, or -1 for an unknown track or when there is no model. The row has to
// be searched for, as an empty section is left out: with vocal tracks only, "Vocal Parts" is row
// 0.
int MixerControllerPL::SectionOfTrack_(int trackId) const {
  if (mixerModel_ == nullptr) return -1;
  for (int row = 0; row < mixerModel_->Count(); ++row) {
    if (mixerModel_->SectionAt(row)->tracksModel->RowOfTrack(trackId) >= 0) return row;
  }
  return -1;
}

// Player failures in the request slots end here as one line on standard error; they are not sent
// to the error signal.
void MixerControllerPL::ReportFailure_(const char* action, const std::exception& e) const {
  std::cerr << "Mixer: " << action << " failed: " << e.what() << '\n';
}

// --- Track requests ---

void MixerControllerPL::instrumentTrackRequested(int trackId, int value) {
  if (!player_) return;
  try {
    // Clamped before the cast, which would otherwise wrap: 300 becomes 127, not 44.
    player_->SetTrackProgramId(static_cast<uint16_t>(trackId), static_cast<uint8_t>(std::clamp(value, 0, 127)));
  } catch (const std::exception& e) {
    ReportFailure_("Setting a track's instrument", e);
  }
}

void MixerControllerPL::muteTrackRequested(int trackId, bool value) {
  if (!player_) return;
  try {
    player_->SetTrackIsMuted(static_cast<uint16_t>(trackId), value);
    const int row = SectionOfTrack_(trackId);
    // Also taken when there is no model, so mixerModel_ can be used below without a check.
    if (row < 0) return;
    MixerSectionItem& section = *mixerModel_->SectionAt(row);
    bool allMuted = true;
    // The items' isMuted flags are read here but not set, so the track's item must already hold
    // the new value when the request arrives.
    for (int t = 0; t < section.tracksModel->Count(); ++t) allMuted = allMuted && section.tracksModel->ItemAt(t)->isMuted;
    section.isMuted = allMuted;
    mixerModel_->SignalRowChanged(row);
  } catch (const std::exception& e) {
    ReportFailure_("Muting a track", e);
  }
}

void MixerControllerPL::panTrackRequested(int trackId, double value) {
  if (!player_) return;
  try {
    // The panel's pan runs from -1 to 1; a value outside it is clamped by the conversion, so 1.5
    // gives 127.
    player_->SetTrackPan(static_cast<uint16_t>(trackId), mixer_values::PanToByte(value));
  } catch (const std::exception& e) {
    ReportFailure_("Setting a track's pan", e);
  }
}

void MixerControllerPL::volumeTrackRequested(int trackId, double linearVolume) {
  if (!player_) return;
  try {
    // The request carries a linear gain, whereas the item's volumeScaledDb is a slider position.
    // The two scales must not be mixed.
    player_->SetTrackVolume(static_cast<uint16_t>(trackId), mixer_values::VolumeFromLinear(linearVolume));
  } catch (const std::exception& e) {
    ReportFailure_("Setting a track's volume", e);
  }
}

// Sets one track's solo and then works out for every track whether another's solo silences it.
// With tracks 1, 2 and 3, soloing 2 marks 1 and 3; ending that solo clears all three marks. Needs
// a model: both callers check for one.
void MixerControllerPL::ApplySolo_(uint16_t trackId, bool value) {
  player_->SetTrackIsSoloed(trackId, value);
  std::vector<uint16_t> tracks;
  // Tracks of all sections are gathered, so a solo among the instruments also silences the vocal
  // parts.
  for (int row = 0; row < mixerModel_->Count(); ++row) {
    const MixerTracksModel& model = *mixerModel_->SectionAt(row)->tracksModel;
    for (int t = 0; t < model.Count(); ++t) tracks.push_back(static_cast<uint16_t>(model.ItemAt(t)->trackId));
  }
  // After switching a solo on the answer is known. After switching one off, the player is asked
  // until a track that is still soloed turns up.
  bool anySolo = value;
  for (size_t i = 0; !anySolo && i < tracks.size(); ++i) anySolo = player_->GetTrackIsSoloed(tracks[i]);
  for (uint16_t id : tracks) player_->SetTrackIsMutedByOtherSolo(id, anySolo && !player_->GetTrackIsSoloed(id));
}

void MixerControllerPL::soloTrackRequested(int trackId, bool value) {
  if (!player_ || mixerModel_ == nullptr) return;
  try {
    ApplySolo_(static_cast<uint16_t>(trackId), value);
    const int row = SectionOfTrack_(trackId);
    if (row < 0) return;
    MixerSectionItem& section = *mixerModel_->SectionAt(row);
    bool allSoloed = true;
    // As with muting, the flags are read from the items, which must already hold the new value.
    for (int t = 0; t < section.tracksModel->Count(); ++t) allSoloed = allSoloed && section.tracksModel->ItemAt(t)->isSolo;
    section.isSolo = allSoloed;
    mixerModel_->SignalRowChanged(row);
  } catch (const std::exception& e) {
    ReportFailure_("Soloing a track", e);
  }
}

// --- Section requests ---

void MixerControllerPL::muteSectionRequested_(int index, bool value) {
  if (!player_ || mixerModel_ == nullptr) return;
  MixerSectionItem* section = mixerModel_->SectionAt(index);
  if (section == nullptr) {
    emit error("A section mute request was issued for a section that does not exist.", "Error Muting Section");
    return;
  }
  try {
    MixerTracksModel& tracks = *section->tracksModel;
    for (int t = 0; t < tracks.Count(); ++t) {
      MixerTrackItem& item = *tracks.ItemAt(t);
      // The item changes only after the player has accepted the call, so if a later track fails,
      // the rows already done still match the player.
      player_->SetTrackIsMuted(static_cast<uint16_t>(item.trackId), value);
      item.isMuted = value;
      tracks.SignalRowChanged(t);
    }
  } catch (const std::exception& e) {
    ReportFailure_("Muting a section", e);
  }
}

void MixerControllerPL::soloSectionRequested_(int index, bool value) {
  if (!player_ || mixerModel_ == nullptr) return;
  MixerSectionItem* section = mixerModel_->SectionAt(index);
  if (section == nullptr) {
    emit error("A section solo request was issued for a section that does not exist.", "Error Soloing Section");
    return;
  }
  try {
    MixerTracksModel& tracks = *section->tracksModel;
    for (int t = 0; t < tracks.Count(); ++t) {
      MixerTrackItem& item = *tracks.ItemAt(t);
      // Tracks already in the wanted state are skipped, since each ApplySolo_ call goes over the
      // whole mixer. Soloing a section of A and B with A already soloed calls it for B alone. With
      // neither soloed, B is first marked as silenced by A, then freed on its own turn.
      if (item.isSolo == value) continue;
      ApplySolo_(static_cast<uint16_t>(item.trackId), value);
      item.isSolo = value;
      tracks.SignalRowChanged(t);
    }
  } catch (const std::exception& e) {
    ReportFailure_("Soloing a section", e);
  }
}

// --- Panel requests ---

void MixerControllerPL::onClickVolumeSet_(double valueDB) {
  if (!player_) return;
  try {
    player_->SetClickVolume(mixer_values::ClickVelocityFromDb(valueDB));
  } catch (const std::exception& e) {
    ReportFailure_("Setting the click volume", e);
    // A volume the player refused is not stored.
    return;
  }
  if (!settings_) return;
  // The settings hold a linear gain: -20 dB is stored as 0.1, which SetClickVolumeFromSettings_
  // turns back into the same velocity, 40.
  settings_->SetClickVolumeLinear(std::pow(10.0, valueDB / 20.0));
  if (!settings_->Save()) std::cerr << "Mixer: the click volume was not saved.\n";
}

void MixerControllerPL::onTempoScaleSet_(double value) {
  if (!player_) return;
  try {
    // The panel sends a percentage of change: 0 gives the scale 1.0, 50 gives 1.5 and -25 gives
    // 0.75.
    player_->SetTempoScale(value * 0.01 + 1.0);
    player_->UpdateOnce();
  } catch (const std::exception& e) {
    ReportFailure_("Setting the tempo scale", e);
  }
}

void MixerControllerPL::onTransposeSet_(double value) {
  if (!player_) return;
  try {
    // NaN is caught first, because clamp would let it through and converting it to int is
    // undefined. The cast truncates towards zero: 2.9 gives 2 and -2.9 gives -2.
    const double bounded = std::isnan(value) ? 0.0 : std::clamp(value, -127.0, 127.0);
    player_->SetTransposition(static_cast<int>(bounded));
    player_->UpdateOnce();
  } catch (const std::exception& e) {
    ReportFailure_("Transposing", e);
  }
}

void MixerControllerPL::onResetClicked_() {
  if (!player_) return;
  try {
    // The player is reset first, as the new model is read from it. The whole model is rebuilt, so
    // the rows, the section flags and the lists all show the reset state.
    player_->ResetMixerToDefaultSettings();
    buildInstrumentModels();
    buildMixerModel();
  } catch (const std::exception& e) {
    ReportFailure_("Resetting the mixer", e);
  }
}

}  // namespace ridu::qt
