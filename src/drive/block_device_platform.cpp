#include "drive/block_device_platform.h"

#include <blkid/blkid.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/hdreg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "foundation/error_codes.h"
#include "foundation/format.h"

namespace quarvel {

namespace {

// The drive list shows at most this many disks (drive numbers 128 to 143).
constexpr size_t kDiskRange = 16;

bool Starts_With(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

bool Digits_After(const std::string& text, size_t pos) {
  return pos < text.size() && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(pos),
                                          text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

bool Is_Folder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Text without the white space and zero bytes devices pad their identity fields with.
std::string Trim_Padding(std::string text) {
  const auto blank = [](char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\0';
  };
  while (!text.empty() && blank(text.back())) text.pop_back();
  size_t first = 0;
  while (first < text.size() && blank(text[first])) ++first;
  return text.substr(first);
}

// A sysfs attribute without its padding; empty when absent.
std::string Read_Attribute(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return Trim_Padding(
      std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

int64_t Read_Number(const std::string& path, int64_t fallback) {
  const std::string text = Read_Attribute(path);
  if (text.empty()) return fallback;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  return end != nullptr && *end == '\0' ? value : fallback;
}

// The entries of a folder in name order, without "." and "..".
std::vector<std::string> Folder_Entries(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// Devices that never hold data worth mapping as a disk: memory-backed disks and floppy units
// (floppies are not part of the drive range on this platform).
bool Is_Memory_Or_Floppy(const std::string& name) {
  return Starts_With(name, "ram") || Starts_With(name, "zram") ||
         (Starts_With(name, "fd") && Digits_After(name, 2));
}

// Device-mapper and md devices are volumes built from disks, not disks.
bool Is_Composite(const std::string& name) {
  return Starts_With(name, "dm-") || (Starts_With(name, "md") && name.size() > 2);
}

// An octal escape of mountinfo ("\040" for a space) turned back into its character.
std::string Unescape_Mount_Field(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    const bool escape = field[i] == '\\' && i + 3 < field.size() &&
                        std::all_of(field.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                    field.begin() + static_cast<std::ptrdiff_t>(i) + 4,
                                    [](char c) { return c >= '0' && c <= '7'; });
    if (escape) {
      out.push_back(static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8)));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

TBlockDevicePlatform* gInstalled = nullptr;

}  // namespace

TEnvironmentRoots Roots_From_Environment() {
  TEnvironmentRoots roots;
  if (const char* sys = std::getenv("QUARVEL_SYSFS_ROOT"); sys && *sys) roots.Sys = sys;
  if (const char* dev = std::getenv("QUARVEL_DEV_ROOT"); dev && *dev) roots.Dev = dev;
  if (const char* proc = std::getenv("QUARVEL_PROC_ROOT"); proc && *proc) roots.Proc = proc;
  return roots;
}

TLinuxBlockDevices::TLinuxBlockDevices(TEnvironmentRoots Roots) : fRoots(std::move(Roots)) {}

std::string TLinuxBlockDevices::Sysfs_Folder(const std::string& Name) const {
  if (Name.empty() || Name.find('/') != std::string::npos || Name[0] == '.') return {};
  const std::string block = fRoots.Sys + "/block/";
  if (Is_Folder(block + Name)) return block + Name;
  for (const std::string& disk : Folder_Entries(block)) {
    const std::string folder = block + disk + "/" + Name;
    if (Exists(folder + "/partition")) return folder;
  }
  return {};
}

std::vector<std::string> TLinuxBlockDevices::Whole_Disks() const {
  // Real disks first, so that attaching an image or a network disk never renumbers them: the
  // saved data of a disk is filed under its number.
  std::vector<std::string> disks;
  std::vector<std::string> loops;
  std::vector<std::string> network;
  const std::string block = fRoots.Sys + "/block/";
  for (const std::string& name : Folder_Entries(block)) {
    if (Is_Memory_Or_Floppy(name) || Is_Composite(name)) continue;
    // Nothing to show: an empty card reader or optical drive, an unconnected network disk.
    if (Read_Number(block + name + "/size", 0) <= 0) continue;
    if (Starts_With(name, "loop")) {
      // A loop device without a backing file has no medium.
      if (!Read_Attribute(block + name + "/loop/backing_file").empty()) loops.push_back(name);
    } else if (Starts_With(name, "nbd")) {
      network.push_back(name);
    } else {
      disks.push_back(name);
    }
  }
  disks.insert(disks.end(), loops.begin(), loops.end());
  disks.insert(disks.end(), network.begin(), network.end());
  return disks;
}

std::vector<std::string> TLinuxBlockDevices::Volumes() const {
  std::vector<std::string> volumes;
  const std::vector<std::string> disks = Whole_Disks();
  const std::string block = fRoots.Sys + "/block/";
  for (const std::string& name : Folder_Entries(block)) {
    if (Is_Composite(name)) {
      volumes.push_back(name);
      continue;
    }
    if (std::find(disks.begin(), disks.end(), name) == disks.end()) continue;
    const std::vector<TDeviceExtent> parts = Partitions(name);
    if (parts.empty()) volumes.push_back(name);
    for (const TDeviceExtent& part : parts) volumes.push_back(part.Name);
  }
  return volumes;
}

std::string TLinuxBlockDevices::Device_Path(const std::string& Name) const {
  // The kernel's own node name ("cciss/c0d0" for "cciss!c0d0") when sysfs gives it.
  std::string node;
  const std::string folder = Sysfs_Folder(Name);
  if (!folder.empty()) {
    std::istringstream uevent(Read_Attribute(folder + "/uevent"));
    for (std::string line; std::getline(uevent, line);)
      if (Starts_With(line, "DEVNAME=")) node = line.substr(8);
  }
  if (node.empty()) {
    node = Name;
    std::replace(node.begin(), node.end(), '!', '/');
  }
  return fRoots.Dev + "/" + node;
}

std::vector<std::string> TLinuxBlockDevices::Device_Files(const std::string& Name) const {
  std::vector<std::string> files{Device_Path(Name)};
  // A partition's loop device is its disk.
  TDeviceExtent extent;
  const std::string disk = Extent(Name, extent) && !extent.Disk.empty() ? extent.Disk : Name;
  if (Starts_With(disk, "loop")) {
    const std::string backing =
        Read_Attribute(fRoots.Sys + "/block/" + disk + "/loop/backing_file");
    if (!backing.empty()) files.push_back(backing);
  }
  return files;
}

int TLinuxBlockDevices::Open(const std::string& Name, int& Error) {
  const std::string path = Device_Path(Name);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    Error = errno;
    return -1;
  }
  // Anything else (a FIFO, a character device) could block or answer nonsense.
  if (!S_ISBLK(st.st_mode) && !S_ISREG(st.st_mode)) {
    Error = ENODEV;
    return -1;
  }
  // An optical drive opened the ordinary way waits for a medium and may even close its tray;
  // without waiting it opens empty and measures zero bytes.
  const int flags = O_RDONLY | O_CLOEXEC | (Starts_With(Name, "sr") ? O_NONBLOCK : 0);
  const int fd = open(path.c_str(), flags);
  Error = fd < 0 ? errno : 0;
  return fd;
}

void TLinuxBlockDevices::Close(int Handle) {
  if (Handle >= 0) close(Handle);
}

bool TLinuxBlockDevices::Sizes(int Handle, const std::string& Name, TDeviceSizes& Sizes,
                               int& Error) {
  Sizes = {};
  struct stat st {};
  if (fstat(Handle, &st) != 0) {
    Error = errno;
    return false;
  }
  if (S_ISBLK(st.st_mode)) {
    uint64_t bytes = 0;
    int logical = 0;
    unsigned int physical = 0;
    if (ioctl(Handle, BLKGETSIZE64, &bytes) != 0 || ioctl(Handle, BLKSSZGET, &logical) != 0) {
      Error = errno;
      return false;
    }
    if (ioctl(Handle, BLKPBSZGET, &physical) != 0) physical = static_cast<unsigned>(logical);
    Sizes.Bytes = static_cast<int64_t>(bytes);
    Sizes.LogicalSectorSize = logical;
    Sizes.PhysicalSectorSize = physical;
    Error = 0;
    return true;
  }
  // A file standing for a device: sysfs says how its sectors are laid out; a partition has its
  // disk's queue.
  Sizes.Bytes = st.st_size;
  Error = 0;
  std::string queue = Sysfs_Folder(Name);
  // Unknown to sysfs: the sizes stay 512 rather than be looked up below the real root.
  if (queue.empty()) return true;
  if (Exists(queue + "/partition")) queue = queue.substr(0, queue.rfind('/'));
  queue += "/queue/";
  Sizes.LogicalSectorSize = Read_Number(queue + "logical_block_size", 512);
  Sizes.PhysicalSectorSize = Read_Number(queue + "physical_block_size", Sizes.LogicalSectorSize);
  return true;
}

bool TLinuxBlockDevices::Geometry(int Handle, const std::string&, int64_t Sectors,
                                  TDeviceGeometry& Geo) {
  Geo = {};
  hd_geometry kernel{};
  if (ioctl(Handle, HDIO_GETGEO, &kernel) != 0 || kernel.heads == 0 || kernel.sectors == 0)
    return false;
  Geo.H = kernel.heads;
  Geo.S = kernel.sectors;
  // The kernel's cylinder field has 16 bits and wraps on disks above some 8 GB.
  const int64_t full = Sectors / (Geo.H * Geo.S);
  Geo.C = full > 0xFFFF ? full : kernel.cylinders;
  return true;
}

int64_t TLinuxBlockDevices::Read_At(int Handle, uint8_t* Buf, size_t Bytes, int64_t Offset,
                                    int& Error) {
  size_t done = 0;
  Error = 0;
  while (done < Bytes) {
    const ssize_t got =
        pread(Handle, Buf + done, Bytes - done, Offset + static_cast<int64_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      Error = errno;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

TDiskIdentity TLinuxBlockDevices::Identity(const std::string& Name) const {
  TDiskIdentity id;
  const std::string folder = Sysfs_Folder(Name);
  if (folder.empty()) return id;
  id.Available = true;
  const auto first_of = [&](std::initializer_list<const char*> names) {
    for (const char* name : names) {
      std::string text = Read_Attribute(folder + "/" + name);
      if (!text.empty()) return text;
    }
    return std::string();
  };
  id.Model = first_of({"device/model", "device/name"});
  id.Vendor = first_of({"device/vendor"});
  id.Revision = first_of({"device/rev", "device/firmware_rev"});
  id.Serial = first_of({"serial", "device/serial"});
  if (id.Serial.empty()) {
    // SCSI disks keep their serial in the unit-serial-number page: 4 header bytes, then text.
    const std::string page = Read_Attribute(folder + "/device/vpd_pg80");
    if (page.size() > 4) id.Serial = Trim_Padding(page.substr(4));
  }
  return id;
}

std::vector<TDeviceExtent> TLinuxBlockDevices::Partitions(const std::string& Disk) const {
  std::vector<TDeviceExtent> parts;
  const std::string folder = fRoots.Sys + "/block/" + Disk;
  if (Disk.empty() || Disk.find('/') != std::string::npos) return parts;
  for (const std::string& name : Folder_Entries(folder)) {
    const std::string sub = folder + "/" + name;
    if (!Exists(sub + "/partition")) continue;
    TDeviceExtent part;
    part.Name = name;
    part.Disk = Disk;
    part.Partition = static_cast<int32_t>(Read_Number(sub + "/partition", 0));
    part.Start = Read_Number(sub + "/start", 0);
    part.Sectors = Read_Number(sub + "/size", 0);
    parts.push_back(part);
  }
  std::sort(parts.begin(), parts.end(), [](const TDeviceExtent& a, const TDeviceExtent& b) {
    return a.Partition < b.Partition;
  });
  return parts;
}

bool TLinuxBlockDevices::Extent(const std::string& Name, TDeviceExtent& Extent) const {
  Extent = {};
  const std::string folder = Sysfs_Folder(Name);
  if (folder.empty()) return false;
  Extent.Name = Name;
  Extent.Sectors = Read_Number(folder + "/size", 0);
  if (Exists(folder + "/partition")) {
    const std::string parent = folder.substr(0, folder.rfind('/'));
    Extent.Disk = parent.substr(parent.rfind('/') + 1);
    Extent.Partition = static_cast<int32_t>(Read_Number(folder + "/partition", 0));
    Extent.Start = Read_Number(folder + "/start", 0);
  }
  return true;
}

bool TLinuxBlockDevices::Removable(const std::string& Name) const {
  std::string folder = Sysfs_Folder(Name);
  if (folder.empty()) return false;
  if (Exists(folder + "/partition")) folder = folder.substr(0, folder.rfind('/'));
  return Read_Number(folder + "/removable", 0) != 0;
}

TVolumeFacts TLinuxBlockDevices::Probe_Volume(const std::string& Name) {
  TVolumeFacts facts;
  blkid_probe probe = blkid_new_probe_from_filename(Device_Path(Name).c_str());
  if (probe == nullptr) return facts;
  blkid_probe_enable_superblocks(probe, 1);
  blkid_probe_set_superblocks_flags(
      probe, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID | BLKID_SUBLKS_TYPE | BLKID_SUBLKS_VERSION);
  if (blkid_do_safeprobe(probe) == 0) {
    const auto value = [&](const char* tag) {
      const char* data = nullptr;
      return blkid_probe_lookup_value(probe, tag, &data, nullptr) == 0 && data ? std::string(data)
                                                                               : std::string();
    };
    facts.Type = value("TYPE");
    facts.Found = !facts.Type.empty();
    facts.Version = value("VERSION");
    facts.Label = value("LABEL");
    facts.Uuid = value("UUID");
  }
  blkid_free_probe(probe);
  return facts;
}

TMountFacts TLinuxBlockDevices::Mount_Facts(const std::string& Name) const {
  TMountFacts facts;
  const std::string folder = Sysfs_Folder(Name);
  const std::string numbers = folder.empty() ? std::string() : Read_Attribute(folder + "/dev");
  const std::string node = "/dev/" + Name;
  std::ifstream mountinfo(fRoots.Proc + "/self/mountinfo");
  for (std::string line; std::getline(mountinfo, line);) {
    // id parent major:minor root mount-point options [optional fields] - type source ...
    std::istringstream fields(line);
    std::string id, parent, device, root, point, field;
    fields >> id >> parent >> device >> root >> point;
    while (fields >> field && field != "-") {
    }
    std::string type, source;
    fields >> type >> source;
    // A bind mount of a subfolder does not show the whole file system.
    if (root != "/") continue;
    if ((!numbers.empty() && device == numbers) || Unescape_Mount_Field(source) == node) {
      facts.MountPoint = Unescape_Mount_Field(point);
      break;
    }
  }
  if (facts.MountPoint.empty()) return facts;
  struct statvfs vfs {};
  if (statvfs(facts.MountPoint.c_str(), &vfs) != 0) return facts;
  facts.Mounted = true;
  facts.FragmentSize = vfs.f_frsize;
  facts.Blocks = vfs.f_blocks;
  facts.FreeBlocks = vfs.f_bavail;
  facts.NameMax = vfs.f_namemax;
  return facts;
}

TBlockDevicePlatform& Block_Device_Platform() {
  if (gInstalled != nullptr) return *gInstalled;
  static TLinuxBlockDevices platform(Roots_From_Environment());
  return platform;
}

TBlockDevicePlatform* Set_Block_Device_Platform(TBlockDevicePlatform* Platform) {
  TBlockDevicePlatform* previous = gInstalled;
  gInstalled = Platform;
  return previous;
}

std::string Unreadable_Disks_Text() {
  TBlockDevicePlatform& platform = Block_Device_Platform();
  std::vector<std::string> disks = platform.Whole_Disks();
  if (disks.size() > kDiskRange) disks.resize(kDiskRange);
  // Each device with the system's reason: a guess at the cause would mislead where the reason
  // is another (a sandbox refusing even root, a medium gone).
  std::string failed;
  int count = 0;
  bool denied = false;
  for (const std::string& disk : disks) {
    int error = 0;
    const int handle = platform.Open(disk, error);
    if (handle >= 0) {
      platform.Close(handle);
      continue;
    }
    ++count;
    denied = denied || error == EACCES;
    std::string reason = System_Error_Message(error);
    if (reason.empty()) reason = "error " + std::to_string(error);
    failed += (failed.empty() ? "" : ", ") + platform.Device_Path(disk) + " (" + reason + ")";
  }
  if (count == 0) return {};
  std::string text = count == 1 ? "1 disk could not be opened: " + failed
                                : Format("%d disks could not be opened: %s", {count, failed});
  if (denied) text += "; reading a disk needs read access to its device file";
  return text;
}

}  // namespace quarvel
