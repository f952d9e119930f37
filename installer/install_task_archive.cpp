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

}  // namespace

bool CInstallTask::UnpackEntry(ZipReader& archive, const std::string& target, char* chunk,
                               uint64_t* unpacked, uint64_t total) {
  const std::string parent = ParentFolder(target);
  if (!parent.empty() && !FolderExists(parent)) MakeDirectories(parent);
  // A target that cannot be opened (read-only, or a running program) is
  // skipped; its data is still read, so progress and the check of the data
  // go on as for any other entry.
  UniqueFile file(std::fopen(target.c_str(), "wb"));
  const bool opened = static_cast<bool>(file);
  bool written = true;
  int read = 0;
  do {
    read = archive.ReadCurrentEntry(chunk, kExtractChunk);
    if (read < 0) break;  // corrupt, or not the declared size or CRC-32
    if (file && std::fwrite(chunk, 1, read, file.get()) != static_cast<size_t>(read)) {
      written = false;
    }
    *unpacked += static_cast<uint32_t>(read);
    PostProgress(UnpackProgress(*unpacked, total));
  } while (read > 0);
  if (file && std::fclose(file.release()) != 0) written = false;
  // What was written of a bad or incomplete entry must not pass for the file.
  if (opened && (read < 0 || !written)) DeleteFileA(target.c_str());
  return read >= 0;
}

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

  // Entries stream through one buffer: a whole-entry buffer costs as much
  // memory as the largest file and is slower, as nothing stays in cache.
  std::unique_ptr<char[]> chunk(new (std::nothrow) char[kExtractChunk]);
  uint64_t unpacked = 0;
  bool failed = chunk == nullptr;
  if (!failed && archive.GoToFirstEntry() == ZipReader::kOk) {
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
          failed = !UnpackEntry(archive, target, chunk.get(), &unpacked, total);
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
