/*
 * Loads, saves, copies and compares event logs that are stored encrypted. Loading decrypts the
 * bytes, unwraps an envelope that carries the format number, checks that number and decodes the
 * body; saving runs the same steps backwards and replaces the file atomically. A log with a newer
 * minor format can be read but is marked read-only, and saving then refuses it.
 */
#include "ridu_core/cl_changelog.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "ridu_core/cl_errors.h"
#include "ridu_core/internal/cl_file_format.h"
#include "ridu_core/internal/cl_json.h"
#include "ridu_security/cipher.h"
#include "ridu_security/show_key_file.h"
#include "utilo/atomic_file.h"
#include "utilo/errors.h"

namespace CL {

namespace {

std::string FormatText(uint16_t major, uint16_t minor) { return std::to_string(major) + "." + std::to_string(minor); }

// A song log without events still matters when its attacca is set, so comparison must not skip it.
bool Counts(const SongLog& log) { return !log.IsEmpty() || log.GetAttacca().has_value(); }

// The pointers are borrowed from the list and hold only while its effects live. Null slots are
// left out.
std::vector<const Sfx*> PresentEffects(const ChangeLog::SoundEffectList& effects) {
  std::vector<const Sfx*> present;
  for (const auto& effect : effects) {
    if (effect) present.push_back(effect.get());
  }
  return present;
}

}  // namespace

ChangeLog::ChangeLog() = default;

ChangeLog::ChangeLog(const std::string& path, const std::string& keyFilePath) {
  const ridu_sec::ShowKeyData keys = ridu_sec::read_show_key_file(keyFilePath);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw utilo::IoError("The event log file \"" + path + "\" could not be opened: " + std::strerror(errno) + ".");
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw utilo::IoError("The event log file \"" + path + "\" could not be read.");
  try {
    Decode(bytes.data(), bytes.size(), keys.first, keys.third);
  } catch (const ChangeLogReadError& e) {
    // Decode sees only bytes, so the path is added to the message here.
    throw ChangeLogReadError("The event log file \"" + path + "\" cannot be read. " + e.what());
  }
}

ChangeLog::ChangeLog(const ridu::core::DataVector& bytes, const ridu::core::DataVector& key1,
                     const ridu::core::DataVector& key2) {
  Decode(bytes.data(), bytes.size(), key1, key2);
}

ChangeLog::ChangeLog(const ChangeLog& other)
    : version_(other.version_),
      modificationTime_(other.modificationTime_),
      formatMajor_(other.formatMajor_),
      formatMinor_(other.formatMinor_),
      readOnly_(other.readOnly_),
      songs_(other.songs_),
      nextSfxNumber_(other.nextSfxNumber_),
      networks_(other.networks_),
      outputPaths_(other.outputPaths_) {
  // The effects are held by unique pointers, so each one is cloned. Null slots are not carried
  // over, and the copy's list can therefore be shorter than the original's.
  for (const Sfx* effect : PresentEffects(other.soundEffects_)) soundEffects_.push_back(std::make_unique<Sfx>(*effect));
}

ChangeLog& ChangeLog::operator=(const ChangeLog& other) {
  if (this != &other) {
    // The copy is completed before anything here changes; if it throws, this object keeps its old
    // content.
    ChangeLog copy(other);
    *this = std::move(copy);
  }
  return *this;
}

ChangeLog::ChangeLog(ChangeLog&&) noexcept = default;
ChangeLog& ChangeLog::operator=(ChangeLog&&) noexcept = default;
ChangeLog::~ChangeLog() = default;

// Everything is decoded into a separate object and moved in at the end, so an exception on the way
// leaves this one as it was.
void ChangeLog::Decode(const uint8_t* data, size_t size, const ridu::core::DataVector& key1,
                       const ridu::core::DataVector& key2) {
  if (size == 0) throw ChangeLogReadError("The event log is empty.");
  const ridu_sec::Bytes plain = ridu_sec::generic_noinitval_decrypt(data, size, key1, key2);
  internal::Envelope envelope = internal::UnwrapBody(plain.data(), plain.size());
  // The format is judged before the body is touched. Only an equal major number gets past both
  // checks: a higher one raises the version error, a lower one the read error.
  if (envelope.formatMajor > kFormatMajor) {
    throw ChangeLogVersionError("This event log was made by a newer version of the application (log format " +
                                FormatText(envelope.formatMajor, envelope.formatMinor) +
                                "; this version reads format " + FormatText(kFormatMajor, kFormatMinor) +
                                " and older)");
  }
  if (envelope.formatMajor < kFormatMajor) {
    throw ChangeLogReadError("The event log has the unknown format " +
                             FormatText(envelope.formatMajor, envelope.formatMinor) + ".");
  }
  // If this build reads minor 2, for example, a log with minor 3 is still decoded, with the
  // decoder told so, and ends up read-only; minors 0 to 2 stay writable.
  const bool newerMinor = envelope.formatMinor > kFormatMinor;
  ChangeLog decoded;
  internal::DecodeChangeLogBody(envelope.body, newerMinor, decoded);
  decoded.formatMajor_ = envelope.formatMajor;
  decoded.formatMinor_ = envelope.formatMinor;
  decoded.readOnly_ = newerMinor;
  *this = std::move(decoded);
}

ridu::core::DataVector ChangeLog::SaveToVector(const ridu::core::DataVector& key1,
                                               const ridu::core::DataVector& key2) const {
  // The body would be written under this build's own format number, not the one the log came with,
  // so a newer log is refused before any encoding.
  if (readOnly_) {
    throw ChangeLogVersionError("This event log was made by a newer version of the application (log format " +
                                FormatText(formatMajor_, formatMinor_) + ") and cannot be saved by this one");
  }
  const std::vector<uint8_t> plain = internal::WrapBody(kFormatMajor, kFormatMinor, internal::EncodeChangeLogBody(*this));
  return ridu_sec::generic_noinitval_encrypt(plain.data(), plain.size(), key1, key2);
}

void ChangeLog::SaveToFile(const std::string& path, const ridu::core::DataVector& key1,
                           const ridu::core::DataVector& key2) const {
  // Encoding and encryption finish before the disk is touched; if they throw, the existing file
  // stays as it is.
  const ridu::core::DataVector bytes = SaveToVector(key1, key2);
  try {
    utilo::WriteFileAtomically(path, bytes, path + ".saving");
  } catch (const utilo::AtomicWriteError& error) {
    switch (error.step()) {
      case utilo::AtomicWriteError::Step::Create:
        throw utilo::IoError("The event log file \"" + path + "\" could not be saved: its temporary file \"" +
                             error.temporaryPath() + "\" could not be created: " + error.reason() + ".");
      case utilo::AtomicWriteError::Step::Write:
        throw utilo::IoError("The event log file \"" + path + "\" could not be written: " + error.reason() + ".");
      case utilo::AtomicWriteError::Step::Replace:
        // Leaves the switch for the throw below, so a failed replacement is reported there.
        break;
    }
    throw utilo::IoError("The event log file \"" + path + "\" could not be replaced: " + error.reason() + ".");
  }
}

const SongLog* ChangeLog::GetSongLog(const std::string& songNumber) const {
  auto it = songs_.find(songNumber);
  return it == songs_.end() ? nullptr : &it->second;
}

// Unlike GetOrCreateSongLog, a lookup never adds a song; an unknown number gives null.
SongLog* ChangeLog::FindSongLog(const std::string& songNumber) {
  auto it = songs_.find(songNumber);
  return it == songs_.end() ? nullptr : &it->second;
}

SongLog& ChangeLog::GetOrCreateSongLog(const std::string& songNumber) {
  auto it = songs_.find(songNumber);
  if (it == songs_.end()) it = songs_.emplace(songNumber, SongLog(songNumber)).first;
  return it->second;
}

// Compares content only: the format number, the read-only mark and the next effect number play no
// part, so two logs can be equal although they differ in those.
bool ChangeLog::operator==(const ChangeLog& other) const {
  if (version_ != other.version_ || modificationTime_ != other.modificationTime_ || networks_ != other.networks_ ||
      outputPaths_ != other.outputPaths_) {
    return false;
  }
  // Song logs that hold nothing count as absent.
  auto a = songs_.begin();
  auto b = other.songs_.begin();
  // Walks both song collections in step, which relies on both giving their songs in the same
  // order. With songs 1, 2 (holding nothing) and 3 against 1 and 3, the first pass matches 1, the
  // second skips 2 and matches 3, and then both ends are reached together.
  while (true) {
    while (a != songs_.end() && !Counts(a->second)) ++a;
    while (b != other.songs_.end() && !Counts(b->second)) ++b;
    if (a == songs_.end() || b == other.songs_.end()) {
      // One side has run out; a counting song left on the other makes the logs unequal.
      if (a != songs_.end() || b != other.songs_.end()) return false;
      break;
    }
    if (a->first != b->first || a->second != b->second) return false;
    ++a;
    ++b;
  }
  const auto mine = PresentEffects(soundEffects_);
  const auto theirs = PresentEffects(other.soundEffects_);
  // Effects are compared by value and in list order. Passing both ends makes lists of different
  // lengths unequal instead of reading past the shorter one.
  return std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end(),
                    [](const Sfx* x, const Sfx* y) { return *x == *y; });
}

}  // namespace CL
