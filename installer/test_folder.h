/*
 * Creates a fresh folder for one test, under a given root or the system temporary folder, and
 * deletes it with its contents when the object goes away. The name joins the process id, the tick
 * count and a process-wide counter, so two folders made in the same tick still differ. Copying is
 * deleted, so exactly one object owns and removes the folder.
 */
#pragma once

// A unique folder for one test, removed with everything in it afterwards.
#include <windows.h>

#include <string>

namespace korvac {

class TestFolder {
 public:
  // Under `root` (with its final backslash), or the temporary folder.
  explicit TestFolder(std::string root = std::string()) {
    if (root.empty()) {
      char temporary[MAX_PATH] = {};
      GetTempPathA(MAX_PATH, temporary);
      root = temporary;
    }
    // Shared by every instance; InterlockedIncrement keeps the values distinct across threads.
    static LONG counter = 0;
    path_ = root + "korvac-test-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(GetTickCount()) + "-" + std::to_string(InterlockedIncrement(&counter)) +
            "\\";
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~TestFolder() { RemoveTree(path_); }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  // With the final backslash.
  const std::string& path() const { return path_; }

  // Depth-first: files are made writable and deleted, subfolders are emptied by recursion, and the
  // folder goes last because RemoveDirectoryA only removes an empty folder. `folder` must end with
  // a backslash.
  static void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA found{};
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        const std::string child = folder + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(child + "\\");
        } else {
          SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileA(child.c_str());
        }
      } while (FindNextFileA(find, &found));
      FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
  }

 private:
  std::string path_;
};

}  // namespace korvac
