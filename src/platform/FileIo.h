#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace platform {

// Writes all of `data` to `fd`, retrying short writes and interruptions.
bool WriteAll(int fd, std::string_view data);

// Replaces `path` with a file holding `content`: written to a fresh file in the
// same folder, flushed to disk and renamed over the old one, so readers (and a
// restart after a crash) see the old or the new file, never half of one, and a
// symbolic link planted at `path` is replaced, never followed. Returns false
// (errno set, `path` left as it was) on any failure.
bool ReplaceFile(const std::string& path, std::string_view content, mode_t mode);

}  // namespace platform
