/*
 * Defines the mixer file exceptions' constructors and destructors out of line, giving their type
 * information one home.
 */
#include "ridu_midi_app_core/mixer_errors.h"

MixerIoError::MixerIoError(const std::string& message) : utilo::IoError(message) {}
MixerIoError::~MixerIoError() = default;

MixerInvalidFileError::MixerInvalidFileError(const std::string& message) : MixerIoError(message) {}
MixerInvalidFileError::~MixerInvalidFileError() = default;
