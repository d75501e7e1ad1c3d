#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/TempDir.h"

namespace support {

// A CUPS scheduler of the test's own, in a temporary folder, listening only on a local socket:
// its queues, its default printer and its stopping touch nobody else's. Clients reach it through
// the variables of Environment(). Needs /usr/sbin/cupsd; as root, where a mount namespace can be
// made, its cups-pdf queues write their PDFs into the folder too (cups-pdf reads its settings
// only from /etc/cups, so the scheduler sees a private copy there).
class PrivateCups {
  public:
    PrivateCups();
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // CUPS_SERVER (the socket), CUPS_SERVERROOT (no client.conf or lpoptions of the machine), and
    // LPDEST and PRINTER unset (no value), for this process or a child.
    std::vector<std::pair<std::string, std::optional<std::string>>> Environment() const;
    const std::string& Socket() const { return socket_; }

    // A raw queue whose every job lands whole in CaptureFolder() as "<queue>-<job>.pdf": the
    // document exactly as the program sent it; the job's title is in "<queue>-<job>.title".
    void AddCaptureQueue(const std::string& queue);
    // A cups-pdf queue: its PDFs (the page as the PDF printer renders it) land in PdfFolder().
    // False when this machine cannot give cups-pdf a private output folder.
    bool AddPdfQueue(const std::string& queue);
    void SetDefault(const std::string& queue);
    void Reject(const std::string& queue);
    // Ends the scheduler: clients get connection errors from then on.
    void Stop();

    std::filesystem::path CaptureFolder() const { return dir_.path() / "capture"; }
    std::filesystem::path PdfFolder() const { return dir_.path() / "pdf"; }

    // Waits until `count` files are in `folder` (complete ones only) and returns them sorted;
    // returns what is there when the wait runs out.
    static std::vector<std::filesystem::path> WaitForFiles(const std::filesystem::path& folder,
                                                           size_t count, std::chrono::seconds wait);

  private:
    void Admin(const std::string& arguments);

    TempDir dir_;
    std::string socket_;
    pid_t pid_ = -1;
    bool privatePdf_ = false;
};

}  // namespace support
