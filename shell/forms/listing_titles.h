#pragma once
// The title lines a listing prints, read from the code table TABLA each time
// a listing asks (rows "TTT000001" to "TTT000003", trailing blanks removed,
// a missing row an empty line): another station may have changed them. The
// program installs one over the legacy data folder; a listing whose tables
// lie elsewhere (the card summary) gives its own folder.
#include <string>
#include <vector>

#include "platform/forms/listing.h"
#include "platform/os/paths.h"

namespace korvex::shell::forms {

class CodeTableTitles : public korvex::forms::TitleLineSource {
  public:
    // `folders` are Windows-style, looked in in order; `mapper` nullptr:
    // os::paths().
    explicit CodeTableTitles(std::vector<std::string> folders,
                             const os::PathMapper* mapper = nullptr);
    // TableError NotFound naming TABLA when no folder holds it.
    korvex::forms::TitleLines read() override;

  private:
    std::vector<std::string> folders_;
    const os::PathMapper* mapper_;
};

// The one over the legacy data folder, for setTitleLineSource().
CodeTableTitles& legacyTitles();

}  // namespace korvex::shell::forms
