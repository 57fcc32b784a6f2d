/*
 * Checks that Reg_Read_String and Reg_Write_String go through whatever settings store is
 * installed. It also checks that they turn the store's failures into an empty string or false
 * instead of letting exceptions out.
 */
#include "foundation/registry_access.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/settings_store.h"

namespace quarvel {
namespace {

const char* const kKey = "\\SOFTWARE\\Velden Software\\Quarvel";

TEST(RegistryAccess, WritesAndReadsThroughTheSettingsStore) {
  TMemorySettingsStore store;
  Set_Settings_Store(&store);
  // A value never written reads as an empty string.
  EXPECT_EQ("", Reg_Read_String(TRegistryRoot::LocalMachine, kKey, "RecentImages"));
  EXPECT_TRUE(Reg_Write_String(TRegistryRoot::LocalMachine, kKey, "RecentImages", "a.img"));
  EXPECT_EQ("a.img", Reg_Read_String(TRegistryRoot::LocalMachine, kKey, "RecentImages"));
  // The store sees the key text unchanged; the LocalMachine root adds nothing to it.
  EXPECT_EQ("a.img", store.Read_String(kKey, "RecentImages"));
  Set_Settings_Store(nullptr);
}

// A store whose every access fails, as a broken backend would.
class TFailingStore : public TSettingsStore {
 public:
  // Every read throws, so the empty result expected below can only come from Reg_Read_String
  // catching the exception.
  std::string Read_String(const std::string&, const std::string&) override {
    throw std::runtime_error("store unavailable");
  }
  // Throws only for the value "throw" and returns false for any other value, so one store covers
  // both the throwing and the refusing write.
  bool Write_String(const std::string&, const std::string&, const std::string& value) override {
    if (value == "throw") throw std::runtime_error("store unavailable");
    return false;
  }
};

TEST(RegistryAccess, FailuresBecomeEmptyTextOrFalse) {
  TFailingStore store;
  Set_Settings_Store(&store);
  EXPECT_EQ("", Reg_Read_String(TRegistryRoot::LocalMachine, kKey, "RecentImages"));
  EXPECT_FALSE(Reg_Write_String(TRegistryRoot::LocalMachine, kKey, "RecentImages", "throw"));
  EXPECT_FALSE(Reg_Write_String(TRegistryRoot::LocalMachine, kKey, "RecentImages", "refused"));
  Set_Settings_Store(nullptr);
}

}  // namespace
}  // namespace quarvel
