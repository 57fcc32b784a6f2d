// The image drive classes make themselves known to the drive list: the drive layer names the
// class (dcImgFileDrive) but knows none of its code. Each program, and each test program,
// calls this once at start-up, before it looks a drive up by name; a call made by the program
// itself cannot be dropped by the linker as a static initializer in a library can.
#pragma once

namespace quarvel {

// Installs the constructors and the instance tests of the image file and virtual image drive
// classes; calling it again changes nothing.
void Register_Image_Drive_Classes();

}  // namespace quarvel
