// Linked into every test program as an object of its own (never through a library, whose
// unreferenced objects the linker may drop): the test programs start as the programs do, with
// the image drive classes known to the drive list.
#include "image/image_drive_classes.h"

namespace {

[[maybe_unused]] const bool gRegistered = [] {
  quarvel::Register_Image_Drive_Classes();
  return true;
}();

}  // namespace
