#include "app/cli/vim_info_command.h"

#include <cstdio>

#include "app/cli/cli_args.h"
#include "image/scheduled_drive.h"

namespace quarvel::cli {

int Run_Vim_Info(std::vector<std::string> args) {
  const std::string file = Take_Image(args, "vim-info");
  // Opening resolves the members (their sizes) and reads no sector of them or of the image.
  TScheduledDrive vim(file);
  if (!vim.Is_Open()) {
    std::fprintf(stderr, "quarvel-cli: '%s' could not be opened as a virtual image\n",
                 file.c_str());
    return 1;
  }
  std::string text;
  for (int i = 0; i < vim.Schedule.Count(); ++i)
    text += "Item " + std::to_string(i) + ": " + vim.Schedule.GetSchedule(i)->Info() + "\n";
  for (const std::string& warning : vim.Schedule.Overlap_Warnings()) text += warning + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace quarvel::cli
