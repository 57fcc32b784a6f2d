// How quarvel-cli answers the questions core code asks: messages go to stderr as one line each,
// and every question takes its default, or its most careful answer, since nobody is there to
// click. File dialogs are cancelled.
#pragma once

#include "foundation/user_interaction.h"

namespace quarvel::cli {

class TConsoleInteraction : public THeadlessInteraction {
 public:
  int Message_Box(const TMessageRequest& request) override;
  int Error_Dialog(const TErrorDialogRequest& request) override;
  bool File_Dialog(const TFileDialogRequest& request, std::string& chosen) override;
};

}  // namespace quarvel::cli
