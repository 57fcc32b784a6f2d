/*
 * Parses the desktop command line by taking the multiimgsize, width and height switches out of
 * Args, then keeping every remaining non-empty argument that does not start with "-" as an image
 * file.
 */
#include "ui/main_command_line.h"

#include "foundation/command_line.h"
#include "foundation/text_parse.h"
#include "image/image_settings.h"

namespace quarvel {

TMainCommandLine Parse_Main_Command_Line(std::vector<std::string> Args) {
  TMainCommandLine line;
  line.MultiImgSize = Take_MultiImgSize_Switch(Args);
  const TSwitchSyntax size_syntax{.Separators = ":", .Appended_Without_Separator = true};
  if (const auto width = Take_Switch(Args, "width", size_syntax))
    line.Width = Str_To_Int_Def0(*width);
  if (const auto height = Take_Switch(Args, "height", size_syntax))
    line.Height = Str_To_Int_Def0(*height);
  for (const std::string& arg : Args)
    if (!arg.empty() && !arg.starts_with("-")) line.Images.push_back(arg);
  return line;
}

}  // namespace quarvel
