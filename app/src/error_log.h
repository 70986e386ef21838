#pragma once

#include <cstdint>
#include <ctime>
#include <exception>
#include <mutex>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

// A plain-text error report: a header describing the program and the machine, then one timestamped entry
// per message. The stream is not owned; the caller opens and closes it. Nothing goes to the console: the
// caller tells the operator, in one line, where the log is.
class ErrorLog {
 public:
  // One mounted volume as the header lists it.
  struct Volume {
    std::string name;
    std::string rootPath;
    std::string fileSystemType;
    double bytesAvailable = 0;
    double bytesTotal = 0;
    bool valid = true;
    bool ready = true;
  };

  // Stores the fields and writes the header at once (without the lock).
  ErrorLog(std::ostream& out, const std::string& applicationName, const std::string& version);
  ErrorLog(const ErrorLog&) = delete;
  ErrorLog& operator=(const ErrorLog&) = delete;

  // Writes one exception entry: its demangled type name and its what() text.
  void LogException(const std::exception& e);

  // Writes "<steady clock in ns>: <message>\n" as one piece. Any thread.
  void Write(const std::string& message);

  // The header text for the given creation time and volumes.
  static std::string ComposeHeader(const std::string& applicationName, const std::string& version,
                                   std::time_t created, const std::vector<Volume>& volumes);
  // The "Mounted Volumes:" block: "None." for an empty list; volumes not valid or not ready are left out.
  static std::string MountedVolumesBlock(const std::vector<Volume>& volumes);
  // The volumes of this machine.
  static std::vector<Volume> CurrentVolumes();
  // 64-bit FNV-1a of the bytes.
  static std::uint64_t Fnv1a64(const std::string& bytes);
  // The readable name of a type; the raw name when it cannot be demangled.
  static std::string TypeName(const std::type_info& type);
  // A line that the header adds after the machine's: the renderer chosen at start ("Renderer: ..."); none
  // before it was chosen. Main thread, before any log is written.
  static void SetRendererLine(const std::string& line);

 private:
  std::ostream* out_;
  std::mutex mutex_;
  std::string applicationName_;
  std::string version_;
};
