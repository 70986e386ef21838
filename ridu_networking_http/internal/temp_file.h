#pragma once

#include <QFile>

#include <memory>
#include <string>

namespace ridu::networking::internal {

// A file written under a unique sibling name "<target>.<random>.tmp" and renamed onto the target only by
// Commit(), so nothing under the target's name is ever incomplete. Destroying an uncommitted TempFile removes
// it. One thread at a time.
class TempFile {
 public:
  explicit TempFile(const std::string& target);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Creates the file (exclusively). False when it cannot be created; ErrorString() says why.
  bool Open();
  bool Write(const char* data, qint64 size);
  // Closes the file and renames it over the target. False on failure (the temporary is removed).
  bool Commit();
  // Closes and removes the temporary; the target is untouched.
  void Discard();

  const std::string& Path() const { return path_; }
  const std::string& Target() const { return target_; }
  QString ErrorString() const;

 private:
  std::string target_;
  std::string path_;
  std::unique_ptr<QFile> file_;
  bool committed_ = false;
};

// A unique temporary name beside target: "<target>.<16 hex digits>.tmp".
std::string UniqueTempName(const std::string& target);

}  // namespace ridu::networking::internal
