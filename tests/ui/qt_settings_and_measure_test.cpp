/*
 * Tests the Qt-backed settings store and text measurer. The store is written through one instance
 * and read back through a second instance on the same file, so the round trip goes through the
 * file rather than memory. A failing write is caused by putting a folder where the file should be.
 * The measurer is checked only for how widths compare, never for exact pixels.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ui/qt_settings_store.h"
#include "ui/qt_text_measure.h"

namespace quarvel {
namespace {

TEST(QtSettingsStore, ValuesSurviveARoundTripThroughTheFile) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath("quarvel.ini");
  {
    // The inner braces end this store before the second one opens the file, so reopened sees only
    // what the first left in the file.
    TQtSettingsStore store(path);
    EXPECT_TRUE(store.Write_String("Software\\Quarvel\\Recent", "Image1", "/tmp/disk.img"));
    EXPECT_TRUE(store.Write_String("Software\\Quarvel\\Recent", "Image2", "späte Ü"));
    EXPECT_TRUE(store.Write_String("FFT", "Size", "4096"));
    // A write with an empty name is refused and returns false.
    EXPECT_FALSE(store.Write_String("FFT", "", "no name"));
  }
  TQtSettingsStore reopened(path);
  EXPECT_EQ(reopened.Read_String("Software\\Quarvel\\Recent", "Image1"), "/tmp/disk.img");
  // The key is read with forward slashes although it was written with backslashes, so both forms
  // reach the same value. The non-ASCII text must come back unchanged.
  EXPECT_EQ(reopened.Read_String("Software/Quarvel/Recent", "Image2"), "späte Ü");
  EXPECT_EQ(reopened.Read_String("FFT", "Size"), "4096");
  // A missing name or a missing key both read as an empty string, not as an error.
  EXPECT_EQ(reopened.Read_String("FFT", "Missing"), "");
  EXPECT_EQ(reopened.Read_String("Nowhere", "Size"), "");
}

TEST(QtSettingsStore, AnUnwritableFileFails) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // A folder where the file should be cannot be written as a file.
  ASSERT_TRUE(QDir(folder.path()).mkdir("taken.ini"));
  TQtSettingsStore store(folder.filePath("taken.ini"));
  EXPECT_FALSE(store.Write_String("Key", "Name", "value"));
}

TEST(QtTextMeasure, WidthGrowsWithTextAndFontSize) {
  TQtTextMeasure measure;
  EXPECT_EQ(measure.Text_Width("", "Segoe UI", 10), 0);
  const int short_width = measure.Text_Width("Disk", "Segoe UI", 10);
  EXPECT_GT(short_width, 0);
  EXPECT_GT(measure.Text_Width("Disk model and serial", "Segoe UI", 10), short_width);
  EXPECT_GT(measure.Text_Width("Disk", "Segoe UI", 30), short_width);
}

}  // namespace
}  // namespace quarvel
