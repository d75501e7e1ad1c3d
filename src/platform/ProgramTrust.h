#pragma once

#include <string>

namespace platform {

// Why the program at `path` must not be started by this process: a user other than this
// process's own (or the administrator) owns it or could change it, because it, a folder on its
// path, a link on the way or what a link leads to is owned by another user or writable by others
// (a folder writable by others only with the sticky rule, which keeps their hands off our
// entries). Empty when it can be trusted. Meant for programs started on our behalf from a folder
// that other users may reach, such as a shared gateway folder.
std::string UntrustedReason(const std::string& path);

}  // namespace platform
