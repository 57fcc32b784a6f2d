// Names on the window's command line as a user types them in the folder of the images: an
// existing file is the image whatever it is called, never a disk descriptor or a pattern.
#include <QApplication>
#include <filesystem>

#include "main_form_fixture.h"
#include "ui/main_form.h"

namespace quarvel::test {
namespace {

TEST_F(MainFormTest, ACommandLineFileNamedLikeADiskOrAPatternIsThatImage) {
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(Folder.Path());
  for (const char* name : {"disk-backup.dd", "hd128", "a[1].img"}) {
    const std::string path = Image(name, 60);
    Image("a1.img", 90);  // what the name would pick as a pattern
    Start({name});
    EXPECT_EQ(nullptr, QApplication::activeModalWidget()) << name << ": no error, no dialog";
    ASSERT_NE(nullptr, Form->Get_Drive()) << name;
    EXPECT_EQ(path, Form->Get_Drive()->Info_Drive_Letter_Without_Colon()) << name;
    EXPECT_EQ(60, Form->Get_Drive()->Total_Sectors()) << name;
    Form.reset();
  }
  std::filesystem::current_path(here);
}

}  // namespace
}  // namespace quarvel::test
