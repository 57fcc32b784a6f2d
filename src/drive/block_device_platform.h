// What the drive classes need from the operating system to show whole disks and volumes:
// which block devices exist, opening one read-only, its length and sector sizes, a geometry,
// positioned reads, the disk's identity and where a volume lies on its disk.
//
// The Linux implementation reads the sysfs, /dev and /proc trees below configurable roots, so
// tests run it on a fake tree in which regular files stand for the devices. Nothing here ever
// opens a device for writing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quarvel {

// Where the sysfs, device and proc trees are mounted.
struct TEnvironmentRoots {
  std::string Sys = "/sys";
  std::string Dev = "/dev";
  std::string Proc = "/proc";
};

// The roots named by QUARVEL_SYSFS_ROOT, QUARVEL_DEV_ROOT and QUARVEL_PROC_ROOT, each falling
// back to the real tree: a testing aid that lets a program run on a fake tree.
TEnvironmentRoots Roots_From_Environment();

struct TDeviceSizes {
  int64_t Bytes = 0;
  int64_t LogicalSectorSize = 512;
  int64_t PhysicalSectorSize = 512;
};

// Counted in 512-byte sectors, whatever the device's sector size.
struct TDeviceGeometry {
  int64_t C = 0;
  int64_t H = 0;
  int64_t S = 0;
};

// Texts a disk tells about itself; all empty when Available is false.
struct TDiskIdentity {
  bool Available = false;
  std::string Vendor;
  std::string Model;
  std::string Revision;
  std::string Serial;
};

// Where a block device lies on a whole disk, in 512-byte sectors. Disk is empty for a device
// that is not a partition (a whole disk, device-mapper, md); Partition is then 0.
struct TDeviceExtent {
  std::string Name;
  std::string Disk;
  int32_t Partition = 0;
  int64_t Start = 0;
  int64_t Sectors = 0;
};

// What a file-system probe found on a volume.
struct TVolumeFacts {
  bool Found = false;
  std::string Type;     // as the probe names it: "vfat", "ntfs", "ext4" ...
  std::string Version;  // "FAT32", "FAT16" ... where the probe tells
  std::string Label;
  std::string Uuid;
};

// A mounted volume's file-system figures.
struct TMountFacts {
  bool Mounted = false;
  std::string MountPoint;
  uint64_t FragmentSize = 0;
  uint64_t Blocks = 0;
  uint64_t FreeBlocks = 0;  // available to an unprivileged user
  uint64_t NameMax = 0;
};

class TBlockDevicePlatform {
 public:
  virtual ~TBlockDevicePlatform() = default;

  // Kernel names of the whole disks a physical drive can show: the real disks in name order,
  // then loop devices attached to a backing file, then connected network disks (nbd). No
  // partitions, no RAM disks, no device-mapper or md devices (those are volumes), nothing of
  // size 0. Disk n of this list is drive number 128 + n.
  virtual std::vector<std::string> Whole_Disks() const = 0;
  // Kernel names of the block devices that can hold a volume: the partitions of every disk,
  // device-mapper and md devices, and whole disks without partitions.
  virtual std::vector<std::string> Volumes() const = 0;

  // A read-only handle, or -1 with the error number in Error.
  virtual int Open(const std::string& Name, int& Error) = 0;
  virtual void Close(int Handle) = 0;
  virtual bool Sizes(int Handle, const std::string& Name, TDeviceSizes& Sizes, int& Error) = 0;
  // False when the kernel has no geometry for the device.
  virtual bool Geometry(int Handle, const std::string& Name, int64_t Sectors,
                        TDeviceGeometry& Geo) = 0;
  // Reads Bytes bytes at Offset; the number read (short at the end of the device), or -1 with
  // the error number in Error. EINVAL means the device rejected the alignment.
  virtual int64_t Read_At(int Handle, uint8_t* Buf, size_t Bytes, int64_t Offset, int& Error) = 0;

  virtual TDiskIdentity Identity(const std::string& Name) const = 0;
  // The partitions of a whole disk in partition-number order.
  virtual std::vector<TDeviceExtent> Partitions(const std::string& Disk) const = 0;
  // Where Name lies; false when the device is unknown.
  virtual bool Extent(const std::string& Name, TDeviceExtent& Extent) const = 0;
  // The device, or the disk it is a partition of, says its medium can be removed.
  virtual bool Removable(const std::string& Name) const = 0;
  virtual TVolumeFacts Probe_Volume(const std::string& Name) = 0;
  virtual TMountFacts Mount_Facts(const std::string& Name) const = 0;
  // The device file of a kernel name.
  virtual std::string Device_Path(const std::string& Name) const = 0;
  // Every file reading Name reads: its device file and, for a loop device or a partition of
  // one, the file behind it. Writers must leave all of them alone while Name is shown.
  virtual std::vector<std::string> Device_Files(const std::string& Name) const {
    return {Device_Path(Name)};
  }
};

class TLinuxBlockDevices : public TBlockDevicePlatform {
 public:
  explicit TLinuxBlockDevices(TEnvironmentRoots Roots = {});

  std::vector<std::string> Whole_Disks() const override;
  std::vector<std::string> Volumes() const override;
  int Open(const std::string& Name, int& Error) override;
  void Close(int Handle) override;
  // A block device answers its ioctls; a regular file standing for one has its length as size
  // and the sector sizes sysfs gives for the name.
  bool Sizes(int Handle, const std::string& Name, TDeviceSizes& Sizes, int& Error) override;
  bool Geometry(int Handle, const std::string& Name, int64_t Sectors,
                TDeviceGeometry& Geo) override;
  int64_t Read_At(int Handle, uint8_t* Buf, size_t Bytes, int64_t Offset, int& Error) override;
  TDiskIdentity Identity(const std::string& Name) const override;
  std::vector<TDeviceExtent> Partitions(const std::string& Disk) const override;
  bool Extent(const std::string& Name, TDeviceExtent& Extent) const override;
  bool Removable(const std::string& Name) const override;
  TVolumeFacts Probe_Volume(const std::string& Name) override;
  TMountFacts Mount_Facts(const std::string& Name) const override;
  std::string Device_Path(const std::string& Name) const override;
  std::vector<std::string> Device_Files(const std::string& Name) const override;

  const TEnvironmentRoots& Roots() const { return fRoots; }

 protected:
  // The sysfs folder of a kernel name: <sys>/block/<name> for a disk, <sys>/block/<disk>/<name>
  // for a partition; empty when neither exists.
  std::string Sysfs_Folder(const std::string& Name) const;

 private:
  TEnvironmentRoots fRoots;
};

// The platform the drive classes use; the Linux one over the real trees until another is set.
TBlockDevicePlatform& Block_Device_Platform();
// Installs Platform (not owned; nullptr for the default) and returns the previous one.
TBlockDevicePlatform* Set_Block_Device_Platform(TBlockDevicePlatform* Platform);

// The whole disks of the drive range that could not be opened, one line for the drive dialog
// and the disk list: how many, and each device file with the system's reason (a refused
// permission adds that reading needs read access to the device file); empty when there are
// none.
std::string Unreadable_Disks_Text();

}  // namespace quarvel
