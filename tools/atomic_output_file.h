// An output file that appears under its name only once it is complete: written under a
// temporary name beside it and renamed over it at the end, so that a run cut off (by a failure,
// a signal, a size limit) never leaves a file that looks whole, and two runs writing one name
// leave the one or the other, never a mixture.
#pragma once

#include <memory>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>

// Why a file could not be created or written: the system's reason (strerror), one line.
class OutputFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AtomicOutputFile {
 public:
  // Starts writing `target`. Where it is a regular file or does not exist yet, the bytes go to a
  // new file `.NAME.XXXXXX` in the same folder (the folder of the file a symbolic link names: the
  // link stays), given the mode the target has or a new file would get. Anything else (a device
  // such as /dev/null, a pipe) cannot be replaced and is written directly. Throws
  // `OutputFileError` where the file cannot be created.
  explicit AtomicOutputFile(const std::string& target);
  AtomicOutputFile(const AtomicOutputFile&) = delete;
  AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;
  // Removes the temporary file unless `commit` has renamed it.
  ~AtomicOutputFile();

  std::ostream& stream() { return stream_; }

  // Writes out what is buffered, closes the file and renames it over the target. Throws
  // `OutputFileError` where any write, the close or the rename failed; the target is then left
  // as it was.
  void commit();

 private:
  class Buffer;

  std::string target_;
  std::string temporary_;  // empty where the target is written directly
  std::unique_ptr<Buffer> buffer_;
  std::ostream stream_;
  bool committed_ = false;
};
