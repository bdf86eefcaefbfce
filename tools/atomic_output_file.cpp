#include "tools/atomic_output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

[[noreturn]] void fail(int error) { throw OutputFileError(std::strerror(error)); }

// The file the bytes must end up in: a symbolic link's target, so that the link itself stays.
std::string resolvedTarget(const std::string& target) {
  struct stat link;
  if (::lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return target;
  char resolved[PATH_MAX];
  return ::realpath(target.c_str(), resolved) ? std::string(resolved) : target;
}

// The mode a file created by open(..., 0666) would get.
mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

// Writes to a descriptor through a buffer of its own, and keeps the first error a write met
// (a full disk, a size limit), which the stream's state alone would not tell.
class AtomicOutputFile::Buffer : public std::streambuf {
 public:
  explicit Buffer(int fd) : fd_(fd), bytes_(Size) { setp(bytes_.data(), bytes_.data() + Size); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer() override {
    if (fd_ >= 0) ::close(fd_);
  }

  // Writes out the buffer and closes the descriptor; the first error met, or 0.
  int close() {
    writeOut();
    if (::close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    return error_;
  }

 protected:
  int_type overflow(int_type c) override {
    if (!writeOut()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return writeOut() ? 0 : -1; }

 private:
  static constexpr std::size_t Size = std::size_t{1} << 16;

  bool writeOut() {
    const char* from = pbase();
    while (error_ == 0 && from < pptr()) {
      const ssize_t n = ::write(fd_, from, static_cast<std::size_t>(pptr() - from));
      if (n >= 0)
        from += n;
      else if (errno != EINTR)
        error_ = errno;
    }
    setp(bytes_.data(), bytes_.data() + Size);
    return error_ == 0;
  }

  int fd_;
  std::vector<char> bytes_;
  int error_ = 0;
};

AtomicOutputFile::AtomicOutputFile(const std::string& target)
    : target_(resolvedTarget(target)), stream_(nullptr) {
  struct stat existing;
  const bool exists = ::stat(target_.c_str(), &existing) == 0;
  int fd = -1;
  if (exists && !S_ISREG(existing.st_mode)) {
    fd = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) fail(errno);
  } else {
    const std::filesystem::path path(target_);
    // A name of at most 255 bytes, as folders take them, however long the target's is.
    const std::string name = path.filename().string().substr(0, 240);
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::string pattern = (folder / ("." + name + ".XXXXXX")).string();
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) fail(errno);
    temporary_ = pattern;
    if (::fchmod(fd, exists ? existing.st_mode & 07777 : newFileMode()) != 0) {
      const int error = errno;
      ::close(fd);
      ::unlink(temporary_.c_str());
      fail(error);
    }
  }
  buffer_ = std::make_unique<Buffer>(fd);
  stream_.rdbuf(buffer_.get());
}

AtomicOutputFile::~AtomicOutputFile() {
  stream_.rdbuf(nullptr);
  buffer_.reset();
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void AtomicOutputFile::commit() {
  stream_.flush();
  if (const int error = buffer_->close(); error != 0) fail(error);
  if (!temporary_.empty() && ::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
  committed_ = true;
}
