#include "ridu_networking_http/internal/temp_file.h"

#include <QRandomGenerator>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace ridu::networking::internal {

std::string UniqueTempName(const std::string& target) {
  const quint64 random = QRandomGenerator::global()->generate64();
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(random));
  return target + suffix;
}

TempFile::TempFile(const std::string& target) : target_(target) {}

TempFile::~TempFile() {
  if (!committed_) {
    Discard();
  }
}

bool TempFile::Open() {
  for (int attempt = 0; attempt < 8; ++attempt) {
    path_ = UniqueTempName(target_);
    file_ = std::make_unique<QFile>(QString::fromStdString(path_));
    if (file_->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      return true;
    }
    if (file_->error() != QFileDevice::OpenError || !QFile::exists(QString::fromStdString(path_))) {
      break;  // not a name clash: the folder is missing or unwritable
    }
  }
  return false;
}

bool TempFile::Write(const char* data, qint64 size) {
  qint64 written = 0;
  while (written < size) {
    const qint64 n = file_->write(data + written, size - written);
    if (n <= 0) {
      return false;
    }
    written += n;
  }
  return true;
}

bool TempFile::Commit() {
  if (!file_ || !file_->isOpen()) {
    return false;
  }
  if (!file_->flush()) {
    Discard();
    return false;
  }
  file_->close();
  if (file_->error() != QFileDevice::NoError) {
    Discard();
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(path_, target_, ec);  // atomic replacement on POSIX
  if (ec) {
    Discard();
    return false;
  }
  committed_ = true;
  return true;
}

void TempFile::Discard() {
  if (file_) {
    file_->close();
    if (!committed_ && !path_.empty()) {
      std::error_code ec;
      std::filesystem::remove(path_, ec);
    }
    file_.reset();
  }
}

QString TempFile::ErrorString() const {
  return file_ ? file_->errorString() : QString();
}

}  // namespace ridu::networking::internal
