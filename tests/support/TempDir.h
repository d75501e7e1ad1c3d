#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Paths.h"

namespace support {

// A fresh folder for one test, removed with everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder with a trailing separator, as the program's own paths are kept.
    std::string Folder() const { return path_.string() + platform::kPathSeparator; }
    // Full path of `name` inside the folder (nothing is created).
    std::string File(std::string_view name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Whole-file helpers for checking what the code under test wrote (bytes as they are).
std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace support
