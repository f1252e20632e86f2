/*
 * Wraps each system call the file code needs behind a check of faults::Check, so a fault chosen
 * there fails the call with that errno before the system is touched. Open and PwriteAll also retry
 * on EINTR, and PwriteAll keeps writing until every byte is written or a write fails. Exchange
 * uses renameat2's exchange where it is built in and otherwise fails with ENOSYS. Describe builds
 * the message text that the callers' exceptions carry.
 */
#include "Sys.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "FileFaults.h"

namespace fw::sys {

namespace {
// A fault chosen by the seam looks to the caller exactly like the system's own failure.
bool Injected(faults::Op op) {
  if (const int error = faults::Check(op)) {
    errno = error;
    return true;
  }
  return false;
}

// Trailing slashes go first, so "/a/b/" gives "b". A path of only slashes shrinks to "/", whose
// slash is at 0, so it gives "". A path without a slash comes back whole.
std::string BaseName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const auto slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}
}  // namespace

// Only open is retried on EINTR here. The mode is passed always, and open ignores it without
// O_CREAT or O_TMPFILE.
int Open(const char* path, int flags, mode_t mode) {
  if (Injected(faults::Op::Open)) return -1;
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Loops because pwrite may write fewer bytes than asked. Each round writes at offset plus what is
// done, so the descriptor's file position is never used.
ssize_t PwriteAll(int fd, const void* data, size_t count, off_t offset) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  size_t done = 0;
  while (done < count) {
    // The fault check runs before every partial write, so an injected fault can fail a write with
    // some bytes already written.
    if (Injected(faults::Op::Write)) return -1;
    const ssize_t n = ::pwrite(fd, bytes + done, count - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // A write of nothing with bytes still left would loop forever, so it is reported as a full
    // disk.
    if (n == 0) {
      errno = ENOSPC;
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

int Fsync(int fd) {
  if (Injected(faults::Op::Sync)) return -1;
  return ::fsync(fd);
}

int Rename(const char* from, const char* to) {
  if (Injected(faults::Op::Rename)) return -1;
  return ::rename(from, to);
}

int Exchange(const char* one, const char* other) {
  if (Injected(faults::Op::Exchange)) return -1;
#if defined(RENAME_EXCHANGE)
  return ::renameat2(AT_FDCWD, one, AT_FDCWD, other, RENAME_EXCHANGE);
#elif defined(SYS_renameat2)
  // A C library without the wrapper: the kernel's call, with its flag for an exchange.
  constexpr unsigned kExchange = 1u << 1;
  return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, one, AT_FDCWD, other, kExchange));
#else
  errno = ENOSYS;
  return -1;
#endif
}

int Close(int fd) {
  if (Injected(faults::Op::Close)) {
    // The descriptor is released all the same, as the system does when close fails.
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return ::close(fd);
}

int LinkDescriptor(int fd, const char* to) {
  if (Injected(faults::Op::Link)) return -1;
  // Through /proc rather than AT_EMPTY_PATH, which asks for a privilege that a user's program does not have.
  const std::string from = "/proc/self/fd/" + std::to_string(fd);
  // AT_SYMLINK_FOLLOW makes linkat link the open file itself rather than the /proc symbolic link.
  return ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to, AT_SYMLINK_FOLLOW);
}

int Fchown(int fd, uid_t owner, gid_t group) {
  if (Injected(faults::Op::Owner)) return -1;
  return ::fchown(fd, owner, group);
}

int Fchmod(int fd, mode_t mode) {
  if (Injected(faults::Op::Mode)) return -1;
  return ::fchmod(fd, mode);
}

int Fstat(int fd, struct stat* status) {
  if (Injected(faults::Op::Status)) return -1;
  return ::fstat(fd, status);
}

// Listing, reading, setting and removing attributes all check the one fault
// faults::Op::Attributes.
ssize_t ListAttributes(int fd, char* names, size_t size) {
  if (Injected(faults::Op::Attributes)) return -1;
  return ::flistxattr(fd, names, size);
}

ssize_t GetAttribute(int fd, const char* name, void* value, size_t size) {
  if (Injected(faults::Op::Attributes)) return -1;
  return ::fgetxattr(fd, name, value, size);
}

int SetAttribute(int fd, const char* name, const void* value, size_t size) {
  if (Injected(faults::Op::Attributes)) return -1;
  // With flags 0 the attribute is created or replaced, whichever applies.
  return ::fsetxattr(fd, name, value, size, 0);
}

int RemoveAttribute(int fd, const char* name) {
  if (Injected(faults::Op::Attributes)) return -1;
  return ::fremovexattr(fd, name);
}

int Unlink(const char* path) {
  if (Injected(faults::Op::Unlink)) return -1;
  return ::unlink(path);
}

// Both copying calls check the write fault, as PwriteAll does.
ssize_t CopyFileRange(int in, off_t* inOffset, int out, off_t* outOffset, size_t count) {
  if (Injected(faults::Op::Write)) return -1;
  return ::copy_file_range(in, inOffset, out, outOffset, count, 0);
}

ssize_t Sendfile(int out, int in, off_t* inOffset, size_t count) {
  if (Injected(faults::Op::Write)) return -1;
  return ::sendfile(out, in, inOffset, count);
}

// For example, verb "replace" and path "/x/a.txt" give "Could not replace \"a.txt\": " followed by
// strerror's text and a full stop.
std::string Describe(const std::string& verb, const std::string& path, int error) {
  return "Could not " + verb + " \"" + BaseName(path) + "\": " + std::strerror(error) + ".";
}

}  // namespace fw::sys
