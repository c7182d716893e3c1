// FullDisk: a disk that fills up on demand, for the tests of what a failed save does.
//
// While a FullDisk lives, SQLite's default file layer is wrapped by one whose writes fail with
// SQLITE_FULL, as a full disk answers, whenever fill() has been called (until drain()). Reads,
// locks, syncs and the shared-memory index go through untouched, so a connection opened before
// stays usable. Files opened while it lives go through the wrapper; the wrapper is
// unregistered when it goes, so open every SavedState inside its lifetime and close it first.
// Main thread only; one at a time.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace testsupport {

class FullDisk {
 public:
  FullDisk() {
    real_ = sqlite3_vfs_find(nullptr);
    vfs_ = *real_;
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.zName = "full-disk";
    vfs_.pAppData = this;
    vfs_.xOpen = &FullDisk::open;
    current() = this;
    sqlite3_vfs_register(&vfs_, /*makeDflt=*/1);
  }
  ~FullDisk() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);
    current() = nullptr;
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  void fill() { full_ = true; }
  void drain() { full_ = false; }
  // Writes refused since the disk filled up.
  int refused() const { return refused_; }

 private:
  struct File {
    sqlite3_file base;
    sqlite3_file* real;  // the wrapped file, in the bytes after this struct
  };

  static FullDisk*& current() {
    static FullDisk* disk = nullptr;
    return disk;
  }
  static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags,
                  int* outFlags) {
    auto* self = static_cast<FullDisk*>(vfs->pAppData);
    auto* shim = reinterpret_cast<File*>(file);
    std::memset(shim, 0, sizeof(File));
    shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
    const int rc = self->real_->xOpen(self->real_, name, shim->real, flags, outFlags);
    if (shim->real->pMethods) shim->base.pMethods = &methods();
    return rc;
  }

  static const sqlite3_io_methods& methods() {
    static const sqlite3_io_methods m = [] {
      sqlite3_io_methods x{};
      x.iVersion = 3;
      x.xClose = [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); };
      x.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
        return real(f)->pMethods->xRead(real(f), p, n, at);
      };
      x.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
        FullDisk* disk = current();
        if (disk && disk->full_) {
          ++disk->refused_;
          return SQLITE_FULL;
        }
        return real(f)->pMethods->xWrite(real(f), p, n, at);
      };
      x.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
        return real(f)->pMethods->xTruncate(real(f), size);
      };
      x.xSync = [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); };
      x.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
        return real(f)->pMethods->xFileSize(real(f), size);
      };
      x.xLock = [](sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); };
      x.xUnlock = [](sqlite3_file* f, int level) {
        return real(f)->pMethods->xUnlock(real(f), level);
      };
      x.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        return real(f)->pMethods->xCheckReservedLock(real(f), out);
      };
      x.xFileControl = [](sqlite3_file* f, int op, void* arg) {
        return real(f)->pMethods->xFileControl(real(f), op, arg);
      };
      x.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
      x.xDeviceCharacteristics = [](sqlite3_file* f) {
        return real(f)->pMethods->xDeviceCharacteristics(real(f));
      };
      x.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** p) {
        return real(f)->pMethods->xShmMap(real(f), page, size, extend, p);
      };
      x.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
        return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
      };
      x.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
      x.xShmUnmap = [](sqlite3_file* f, int deleteFlag) {
        return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
      };
      x.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** p) {
        return real(f)->pMethods->xFetch(real(f), at, n, p);
      };
      x.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) {
        return real(f)->pMethods->xUnfetch(real(f), at, p);
      };
      return x;
    }();
    return m;
  }

  sqlite3_vfs* real_ = nullptr;
  sqlite3_vfs vfs_{};
  std::atomic<bool> full_{false};
  int refused_ = 0;
};

}  // namespace testsupport
