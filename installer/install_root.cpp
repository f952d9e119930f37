/*
 * Chooses the default install root. The root is Program Files, moved onto the first fixed,
 * non-system drive that is not on USB. Drive roots come from the system's drive list.
 * SelectInstallDrive judges each root through a DriveProbe, so tests can replace the system
 * queries with a table. The bus query reads a storage descriptor in two steps: first the header,
 * to learn the full size, then the whole descriptor.
 */
#include "installer/install_root.h"

#include <shlobj.h>
#include <winioctl.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/unique_handle.h"
#include "installer/paths.h"

namespace korvac {
namespace {

constexpr int kBusTypeUsb = 7;

std::vector<std::string> LogicalDriveRoots() {
  // 26 drives of "X:\" and a NUL each, plus the final NUL.
  char buffer[128] = {};
  // Passing one byte less than the buffer keeps its last byte zero, so the list always ends in a
  // double NUL.
  const DWORD length = GetLogicalDriveStringsA(sizeof(buffer) - 1, buffer);
  std::vector<std::string> roots;
  if (length == 0 || length >= sizeof(buffer)) return roots;
  // The list is a series of NUL-terminated roots that ends at an empty string.
  for (const char* p = buffer; *p != '\0'; p += std::strlen(p) + 1) roots.emplace_back(p);
  return roots;
}

}  // namespace

UINT SystemDriveProbe::DriveType(const std::string& root) { return GetDriveTypeA(root.c_str()); }

bool SystemDriveProbe::QueryBusType(const std::string& root, int* bus_type) {
  // The storage query must go to the volume ("\\.\D:"): opening the root
  // folder "D:\" as a file never succeeds, which would select every drive
  // unread. No access rights are needed for the query itself.
  const std::string volume = "\\\\.\\" + root.substr(0, 2);
  UniqueFileHandle device(CreateFileA(volume.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
  if (!device) {
    std::fprintf(stderr, "CreateFile() Error: %ld\n", static_cast<long>(GetLastError()));
    return false;
  }
  STORAGE_PROPERTY_QUERY query{};
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  STORAGE_DESCRIPTOR_HEADER header{};
  DWORD returned = 0;
  // This first query fills only the header. Its Size field tells how large the full descriptor is.
  if (!DeviceIoControl(device.get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), &header,
                       sizeof(header), &returned, nullptr)) {
    std::fprintf(stderr, "IOCTL_STORAGE_QUERY_PROPERTY Error: %ld\n",
                 static_cast<long>(GetLastError()));
    return false;
  }
  const DWORD size = header.Size;
  constexpr DWORD kBusTypeEnd = offsetof(STORAGE_DEVICE_DESCRIPTOR, BusType) + sizeof(WORD);
  // A descriptor too short to reach the bus field counts as a failed query.
  if (size < kBusTypeEnd) return false;
  std::unique_ptr<BYTE[]> descriptor(new (std::nothrow) BYTE[size]);
  if (!descriptor) return false;
  if (!DeviceIoControl(device.get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query),
                       descriptor.get(), size, &returned, nullptr)) {
    std::fprintf(stderr, "IOCTL_STORAGE_QUERY_PROPERTY Error: %ld\n",
                 static_cast<long>(GetLastError()));
    return false;
  }
  // A second reply that is shorter than the bus field is rejected the same way.
  if (returned < kBusTypeEnd) return false;
  WORD bus = 0;
  // The field is copied out of the byte buffer rather than read through a cast pointer.
  std::memcpy(&bus, descriptor.get() + offsetof(STORAGE_DEVICE_DESCRIPTOR, BusType), sizeof(bus));
  *bus_type = bus;
  return true;
}

std::string SelectInstallDrive(const std::vector<std::string>& roots, char system_drive,
                               DriveProbe& probe) {
  for (const std::string& root : roots) {
    // The system drive is recognised by its first character alone.
    if (root.empty() || root[0] == system_drive) continue;
    if (probe.DriveType(root) != DRIVE_FIXED) continue;
    int bus = 0;
    // A failed query selects the drive: an unreadable drive is treated as not on USB.
    if (!probe.QueryBusType(root, &bus)) return root;
    if (bus != kBusTypeUsb) return root;
  }
  return std::string();
}

void FindDefaultInstallRoot(std::string& path) {
  path = ShellFolder(CSIDL_PROGRAM_FILES);

  char system_folder[MAX_PATH] = {};
  GetSystemDirectoryA(system_folder, MAX_PATH);
  SystemDriveProbe probe;
  const std::string drive = SelectInstallDrive(LogicalDriveRoots(), system_folder[0], probe);
  // substr(3) drops the "C:\" prefix, so "C:\Program Files" with "D:\" becomes "D:\Program Files".
  // A path shorter than 3 characters is left as it is.
  if (!drive.empty() && path.size() >= 3) path = drive + path.substr(3);
}

}  // namespace korvac
