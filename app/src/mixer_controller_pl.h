#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "mixer_controller.h"

class Interface;
class PalladoInterface;
class QQmlEngine;
class StringValueListModel;

namespace ridu {
class AppSettings;
}

namespace ridu::qt {

class MixerModel;
class MixerTrackItem;

// The value conversions between the panel and the player. Player volume, pan, program and click velocity are
// bytes 0-127; a slider position p (0 < p <= 1) stands for 25 × ln(p) decibels; pan runs from -1 to 1.
// Every byte is clamped to 0-127, and a NaN or a gain <= 0 gives 0, so no value reaches an integer
// conversion out of its range.
namespace mixer_values {
// Player volume → slider position: exp(ln(v / 127) / 0.0575 / 25).
float SliderFromVolume(uint8_t volume);
// Player pan → -1..1: 2 × (b / 127) - 1.
float PanFromByte(uint8_t pan);
// Linear gain → player volume: 127 × exp(20 × log10(gain) × 0.0575).
uint8_t VolumeFromLinear(double gain);
// -1..1 → player pan: (v + 1) × 0.5 × 127.
uint8_t PanToByte(double pan);
// Decibels → click velocity: 127 × exp(dB × 0.0575).
uint8_t ClickVelocityFromDb(double decibels);
// Stored click gain → the click slider's position exp(dB / 25), at most 1; 0 for a gain <= 0 or NaN.
double ClickSliderFromLinear(double gain);
// Stored click gain → click velocity.
uint8_t ClickVelocityFromLinear(double gain);
}  // namespace mixer_values

// The product's mixer panel controller: builds the section and track models of the loaded song from the
// player's per-track calls, shows them in the panel ("mixerModel" of MixerView) and turns the panel's
// requests into player calls. Made by the player factory on every song load; the next one replaces it.
//
// Ownership: the section model is this controller's alone. The panel only borrows it, so a replaced model
// is taken from the panel before it goes, and goes through deleteLater (a QML handler may still be running
// inside one of its setData calls), together with the instrument lists its rows point at. The panel item
// belongs to the window.
//
// A player that is not a PalladoInterface leaves the controller inert: the panel shows nothing.
//
// GUI thread only. The slots never throw: a player failure (an id of a song that was just replaced raises
// std::out_of_range) goes to standard error, and the next rebuild corrects the panel.
class MixerControllerPL : public MixerController {
  Q_OBJECT

 public:
  MixerControllerPL(QObject* mixerItem, QQmlEngine* engine, std::shared_ptr<Interface> player,
                    std::shared_ptr<ridu::AppSettings> settings);
  ~MixerControllerPL() override;

  // The section model the panel shows; null for an inert controller.
  MixerModel* GetMixerModel() const { return mixerModel_; }
  bool IsInert() const { return !player_; }

 public slots:
  void instrumentTrackRequested(int trackId, int value);
  void muteTrackRequested(int trackId, bool value);
  void muteSectionRequested_(int index, bool value);
  void onClickVolumeSet_(double valueDB);
  void onTempoScaleSet_(double value);
  void onTransposeSet_(double value);
  void onResetClicked_();
  void panTrackRequested(int trackId, double value);
  void soloTrackRequested(int trackId, bool value);
  void soloSectionRequested_(int index, bool value);
  void volumeTrackRequested(int trackId, double linearVolume);

 private:
  void buildInstrumentModels();
  void buildMixerModel();
  MixerTrackItem* makeTrackItem(uint16_t trackId);

  void SetClickVolumeFromSettings_();
  void ConnectPanel_();
  void WireModel_(MixerModel* model);
  // Sets the panel's "mixerModel" (null allowed).
  void ShowModel_(MixerModel* model);
  // Takes the model from the panel when it still shows it and deletes it later, keeping the lists alive
  // until it is gone.
  void RetireModel_(MixerModel* model, std::vector<std::shared_ptr<StringValueListModel>> lists);
  // Solo steps shared by the track and section requests: the player's solo, then every track muted by
  // another's solo or not.
  void ApplySolo_(uint16_t trackId, bool value);
  // The first section holding the track; -1 when none does.
  int SectionOfTrack_(int trackId) const;
  void ReportFailure_(const char* action, const std::exception& e) const;

  std::shared_ptr<PalladoInterface> player_;
  MixerModel* mixerModel_ = nullptr;
  std::shared_ptr<StringValueListModel> melodicList_;
  std::shared_ptr<StringValueListModel> drumKitList_;
  std::shared_ptr<ridu::AppSettings> settings_;
  // Lists replaced by buildInstrumentModels that the shown model's rows still point at.
  std::vector<std::shared_ptr<StringValueListModel>> replacedLists_;
};

}  // namespace ridu::qt
