// Stages 1 and 2 of the worker: the archive resource to a temporary file,
// and the temporary file into the install folder.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "installer/install_task.h"
#include "installer/paths.h"
#include "installer/zip_reader.h"

namespace korvac {
namespace {

// GetTempFileName keeps the first three characters: names are ~seXXXX.TMP.
constexpr char kTemporaryPrefix[] = "~setup";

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

bool CInstallTask::RefuseLink(const std::string& path, size_t checked) {
  const std::string link = FindLinkOnPath(path, checked);
  if (link.empty()) return false;
  Fail(InstallFailure::kLinkInInstallPath,
       "refused: " + link + " is a junction or symbolic link; nothing is written through it");
  return true;
}

bool CInstallTask::UnpackEntry(ZipReader& archive, const std::string& target, char* chunk,
                               uint64_t* unpacked, uint64_t total) {
  const std::string parent = ParentFolder(target);
  if (!parent.empty() && !FolderExists(parent)) MakeDirectories(parent);
  // A target that cannot be opened (read-only, or a running program) is
  // skipped; its data is still read, so progress and the check of the data
  // go on as for any other entry.
  UniqueFile file(std::fopen(target.c_str(), "wb"));
  const bool opened = static_cast<bool>(file);
  if (!opened) Log("skipped %s: it cannot be opened for writing", target.c_str());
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
  if (opened && read >= 0 && !written) Log("skipped %s: it cannot be written", target.c_str());
  // What was written of a bad or incomplete entry must not pass for the file.
  if (opened && (read < 0 || !written)) DeleteFileA(target.c_str());
  if (read < 0) {
    Fail(InstallFailure::kEntryFailed,
         "entry " + target + " is damaged: " + ZipReader::ErrorText(read));
  }
  return read >= 0;
}

bool CInstallTask::WriteArchive() {
  Log("stage 1: copying the archive to the temporary folder");
  PostProgress(1);
  const std::optional<ArchiveResource> archive =
      LoadArchiveResource(archive_module_, archive_id_);
  if (!archive) {
    Fail(InstallFailure::kArchiveMissing, "the archive resource cannot be loaded");
    return false;
  }
  PostProgress(2);

  // Windows picks an unused name and creates the file, so no file of
  // another program is ever overwritten, and this one is ours to remove.
  char temporary_name[MAX_PATH] = {};
  if (GetTempFileNameA(temporary_folder_.c_str(), kTemporaryPrefix, 0, temporary_name) == 0) {
    Fail(InstallFailure::kTemporaryArchive,
         "no temporary file can be made in \"" + temporary_folder_ + "\"");
    return false;
  }
  temporary_archive_path_ = temporary_name;
  PostProgress(3);

  if (!WriteWholeFile(temporary_archive_path_, archive->data, archive->size)) {
    Fail(InstallFailure::kTemporaryArchive,
         "the archive cannot be written completely to " + temporary_archive_path_);
    return false;
  }
  Log("archive of %llu bytes written to %s", static_cast<unsigned long long>(archive->size),
      temporary_archive_path_.c_str());
  PostProgress(5);
  return true;
}

bool CInstallTask::ExtractArchive() {
  Log("stage 2: unpacking into %s", install_folder_.c_str());
  ZipReader archive;
  const int opened = archive.Open(temporary_archive_path_.c_str());
  if (opened != ZipReader::kOk) {
    // No error report here, as before; the outcome still says why.
    InstallFailure none = InstallFailure::kNone;
    failure_.compare_exchange_strong(none, InstallFailure::kArchiveUnreadable);
    Log("error: the archive cannot be read: %s", ZipReader::ErrorText(opened));
    return false;
  }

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
  Log("%llu entries, %llu bytes in all", static_cast<unsigned long long>(entries.size()),
      static_cast<unsigned long long>(total));
  PostProgress(10);

  // The installer runs as administrator: a junction or symbolic link on the
  // way would turn its writes into writes wherever the link points. Checked
  // for every target before anything is written, and again before each.
  if (RefuseLink(install_folder_, 0)) return false;
  if (RefuseLink(install_folder_ + kUpdateMarker, install_folder_.size())) return false;
  for (const ListedEntry& entry : entries) {
    if (entry.readable && IsSafeEntryName(entry.name) &&
        RefuseLink(install_folder_ + Backslashed(entry.name), install_folder_.size())) {
      return false;
    }
  }

  // Without its folder no file can be written, and registering would point
  // shortcuts and the uninstall entry at nothing: the folder is the reason
  // the user is shown, not what fails after it.
  if (!FolderExists(install_folder_) && !MakeDirectories(install_folder_)) {
    const DWORD error = GetLastError();
    Fail(InstallFailure::kInstallFolder, "the install folder " + install_folder_ +
                                             " cannot be created (error " +
                                             std::to_string(error) + ")");
    archive.Close();
    return false;
  }

  // Entries stream through one buffer: a whole-entry buffer costs as much
  // memory as the largest file and is slower, as nothing stays in cache.
  std::unique_ptr<char[]> chunk(new (std::nothrow) char[kExtractChunk]);
  if (chunk == nullptr) {
    Fail(InstallFailure::kEntryFailed, "no memory for unpacking");
    archive.Close();
    return false;
  }
  uint64_t unpacked = 0;
  bool link_found = false;
  // A failed step of the archive itself ends unpacking with an error report.
  auto archive_failed = [&](const char* step, const std::string& name, int code) {
    Fail(InstallFailure::kEntryFailed,
         std::string(step) + " \"" + name + "\" failed: " + ZipReader::ErrorText(code));
  };
  int result = archive.GoToFirstEntry();
  for (size_t i = 0; result == ZipReader::kOk && i < entries.size(); ++i) {
    const ListedEntry& entry = entries[i];
    if (!entry.readable || !IsSafeEntryName(entry.name)) {
      // Refused: a name that could leave the install folder is never used.
      Fail(InstallFailure::kEntryRefused,
           "refused entry \"" + entry.name + "\": " +
               (entry.readable ? "its name leaves the install folder or is not a valid name"
                               : "its name cannot be read"));
    } else if ((result = archive.OpenCurrentEntry()) != ZipReader::kOk) {
      archive_failed("opening entry", entry.name, result);
      break;
    } else {
      const std::string target = install_folder_ + Backslashed(entry.name);
      if (RefuseLink(target, install_folder_.size())) {
        link_found = true;
        break;
      }
      if (IsFolderEntry(entry.name)) {
        if (!FolderExists(target) && !MakeDirectories(target)) {
          Log("folder %s cannot be created (error %lu)", target.c_str(), GetLastError());
        }
      } else if (!UnpackEntry(archive, target, chunk.get(), &unpacked, total)) {
        break;  // reported by UnpackEntry
      }
      if ((result = archive.CloseCurrentEntry()) != ZipReader::kOk) {
        archive_failed("closing entry", entry.name, result);
        break;
      }
    }
    result = archive.GoToNextEntry();
    if (result != ZipReader::kOk && result != ZipReader::kEndOfList) {
      archive_failed("moving past entry", entry.name, result);
    }
  }
  // Unpacking problems alone do not stop the registration, as before; a link
  // does, since the files went nowhere safe.
  const bool closed = archive.Close() == ZipReader::kOk;
  if (!closed) Log("error: the temporary archive cannot be closed");
  return closed && !link_found;
}

}  // namespace korvac
