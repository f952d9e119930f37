// Stages 1 and 2 of the worker: the archive resource to a temporary file,
// and the temporary file into the install folder.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "installer/install_task.h"
#include "installer/paths.h"
#include "installer/zip_reader.h"

namespace korvac {
namespace {

struct ListedEntry {
  std::string name;
  uint32_t compressed_size = 0;
  uint32_t uncompressed_size = 0;
  bool readable = false;  // its information could be read
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// Integer part of 10 + 90 * done / total. Unpacking stops at 99: 100 means
// that the registration is done, and the window moves on when it sees it.
int UnpackProgress(uint64_t done, uint64_t total) {
  if (total == 0) return 10;
  const uint64_t percent = 10 + (90 * std::min(done, total)) / total;
  return static_cast<int>(std::min<uint64_t>(percent, 99));
}

std::string Backslashed(std::string name) {
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

bool IsFolderEntry(const std::string& name) {
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

// The parent folder of `target`, with its final backslash.
std::string ParentFolder(const std::string& target) {
  const size_t slash = target.find_last_of('\\');
  return slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
}

// Writes the whole buffer or nothing: a file that could not be written
// completely is removed rather than left truncated.
void WriteTargetFile(const std::string& target, const char* data, size_t size) {
  UniqueFile file(std::fopen(target.c_str(), "wb"));
  if (!file) return;  // read-only or in use: skipped
  const bool written = std::fwrite(data, 1, size, file.get()) == size;
  const bool closed = std::fclose(file.release()) == 0;
  if (!written || !closed) DeleteFileA(target.c_str());
}

}  // namespace

bool CInstallTask::WriteArchive() {
  PostProgress(1);
  HMODULE module = archive_module_ != nullptr ? archive_module_ : GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(archive_id_), "ZIPRES");
  if (found == nullptr) {
    PostError();
    return false;
  }
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr) {
    PostError();
    return false;
  }
  PostProgress(2);
  const DWORD size = SizeofResource(module, found);

  char temporary_name[MAX_PATH] = {};
  GetTempFileNameA(temporary_folder_.c_str(), "~setup", GetTickCount(), temporary_name);
  temporary_archive_path_ = temporary_name;
  PostProgress(3);

  UniqueFile file(std::fopen(temporary_archive_path_.c_str(), "wb"));
  if (!file) {
    PostError();
    return false;
  }
  const size_t written = std::fwrite(data, 1, size, file.get());
  file.reset();
  if (written < size) PostError();
  PostProgress(5);
  return true;
}

bool CInstallTask::ExtractArchive() {
  ZipReader archive;
  if (archive.Open(temporary_archive_path_.c_str()) != ZipReader::kOk) return false;

  std::vector<ListedEntry> entries;
  uint64_t total = 0;
  for (int moved = archive.GoToFirstEntry(); moved == ZipReader::kOk;
       moved = archive.GoToNextEntry()) {
    // Every entry keeps its place in the list, also one whose information
    // cannot be read, so that list positions and archive entries stay paired.
    ListedEntry entry;
    char name[ZipReader::kNameBufferSize] = {};
    if (archive.GetCurrentEntryInfo(name, &entry.compressed_size, &entry.uncompressed_size) ==
        ZipReader::kOk) {
      entry.name = name;
      entry.readable = true;
      total += entry.uncompressed_size;
    }
    entries.push_back(std::move(entry));
  }
  PostProgress(10);

  if (!FolderExists(install_folder_)) MakeDirectories(install_folder_);

  uint64_t unpacked = 0;
  bool failed = false;
  if (archive.GoToFirstEntry() == ZipReader::kOk) {
    for (size_t i = 0; i < entries.size() && !failed; ++i) {
      const ListedEntry& entry = entries[i];
      if (!entry.readable || !IsSafeEntryName(entry.name)) {
        // Refused: a name that could leave the install folder is never used.
        PostError();
      } else if (archive.OpenCurrentEntry() != ZipReader::kOk) {
        failed = true;
      } else {
        const std::string target = install_folder_ + Backslashed(entry.name);
        if (IsFolderEntry(entry.name)) {
          if (!FolderExists(target)) MakeDirectories(target);
        } else {
          const uint32_t size = entry.uncompressed_size;
          std::unique_ptr<char[]> buffer(new (std::nothrow) char[size > 0 ? size : 1]);
          uint32_t offset = 0;
          failed = buffer == nullptr;
          while (!failed) {
            const int read = archive.ReadCurrentEntry(buffer.get() + offset, size - offset);
            if (read < 0) {
              failed = true;  // corrupt, or not the declared size or CRC-32
              break;
            }
            offset += static_cast<uint32_t>(read);
            unpacked += static_cast<uint32_t>(read);
            PostProgress(UnpackProgress(unpacked, total));
            if (read == 0) break;
          }
          if (!failed) {
            const std::string parent = ParentFolder(target);
            if (!parent.empty() && !FolderExists(parent)) MakeDirectories(parent);
            WriteTargetFile(target, buffer.get(), size);
          }
        }
        if (archive.CloseCurrentEntry() != ZipReader::kOk) failed = true;
      }
      if (failed) break;
      const int moved = archive.GoToNextEntry();
      if (moved == ZipReader::kEndOfList) break;
      if (moved != ZipReader::kOk) failed = true;
    }
  }
  if (failed) PostError();
  return archive.Close() == ZipReader::kOk;
}

}  // namespace korvac
