#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace korvac {

// What the default-root search needs to know about one drive.
class DriveProbe {
 public:
  virtual ~DriveProbe() = default;
  virtual UINT DriveType(const std::string& root) = 0;
  // False when the drive cannot be opened or its descriptor cannot be read.
  virtual bool QueryBusType(const std::string& root, int* bus_type) = 0;
};

// Asks Windows: GetDriveTypeA and IOCTL_STORAGE_QUERY_PROPERTY on the volume.
class SystemDriveProbe : public DriveProbe {
 public:
  UINT DriveType(const std::string& root) override;
  bool QueryBusType(const std::string& root, int* bus_type) override;
};

// The first fixed drive in `roots` that is not the system drive and does not
// sit on USB; a drive that cannot be queried counts as fixed. Empty when
// there is none.
std::string SelectInstallDrive(const std::vector<std::string>& roots, char system_drive,
                               DriveProbe& probe);

// Program Files moved to the selected drive, else Program Files itself; no
// trailing backslash.
void FindDefaultInstallRoot(std::string& path);

}  // namespace korvac
