/*
 * Runs a CUPS scheduler of the test's own as a forked child, with its configuration, spool, logs
 * and programs all in a TempDir and reachable only through a Unix socket there. The constructor
 * writes the configuration files, links the machine's server programs plus a shell "capture"
 * backend into its own bin folder, starts cupsd in the foreground and waits until the socket
 * accepts or the child ends. Admin runs lpadmin or cupsreject against that socket and throws with
 * their output on failure. Tests print to the queues, collect the output with WaitForFiles, and
 * Stop or the destructor ends and reaps the child.
 */
#include "support/printing/PrivateCups.h"

#include "support/Eventually.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace support {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kCupsd = "/usr/sbin/cupsd";
// The machine's server programs, linked into the private bin folder rather than copied.
constexpr const char* kSystemServerBin = "/usr/lib/cups";
// cups-pdf reads its settings only from this fixed path, so a private copy has to be bind-mounted
// over it.
constexpr const char* kCupsPdfConf = "/etc/cups/cups-pdf.conf";

// A raw queue's backend: the job's document as it came, under the queue's name and job number,
// and beside it the job's title.
constexpr const char* kCaptureBackend = R"(#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'direct capture "Unknown" "Talvane test capture"'
  exit 0
fi
dir=${DEVICE_URI#capture:}
tmp="$dir/.job-$1"
if [ -n "$6" ]; then cat "$6" >"$tmp" || exit 1; else cat >"$tmp" || exit 1; fi
printf '%s' "$3" >"$dir/$PRINTER-$1.title"
mv "$tmp" "$dir/$PRINTER-$1.pdf"
)";

// Probes by connecting: true once cupsd has bound the socket and listens on it. A path longer than
// sun_path is cut to fit.
bool Accepts(const std::string& socket) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// True once the file ends with the PDF end marker; a file that cannot be read yet counts as
// incomplete instead of ending the wait with an error.
bool Complete(const fs::path& pdf) {
    std::string tail;
    try {
        tail = ReadFile(pdf);
    } catch (const std::exception&) {
        return false;
    }
    // Only the last 64 bytes are searched: for a 1000-byte file that is bytes 936 to 999, while a
    // shorter file is searched whole.
    tail = tail.substr(tail.size() > 64 ? tail.size() - 64 : 0);
    return tail.find("%%EOF") != std::string::npos;
}

// The scheduler's programs: the machine's, with the capture backend added.
void MakeServerBin(const fs::path& bin) {
    fs::create_directories(bin / "backend");
    // Every entry but backend is linked as a whole; backend becomes a real folder so the capture
    // script can sit beside links to each of the machine's backends.
    for (const auto& entry : fs::directory_iterator(kSystemServerBin)) {
        if (entry.path().filename() != "backend") {
            fs::create_directory_symlink(entry.path(), bin / entry.path().filename());
        }
    }
    for (const auto& entry : fs::directory_iterator(fs::path(kSystemServerBin) / "backend")) {
        fs::create_symlink(entry.path(), bin / "backend" / entry.path().filename());
    }
    const fs::path capture = bin / "backend" / "capture";
    // The permissions set next are owner-only, replacing those the file was written with.
    WriteFile(capture, kCaptureBackend);
    // Owner only: the scheduler runs such backends as root, so they may write into this folder.
    fs::permissions(capture, fs::perms::owner_all, fs::perm_options::replace);
}

}  // namespace

PrivateCups::PrivateCups() {
    const fs::path root = dir_.path();
    // The scheduler's helpers run as user lp and must reach the spool and the documents.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    // The folders cups-files.conf and cups-pdf.conf name; capture and pdf receive the printed
    // output.
    for (const char* folder : {"spool", "spool/tmp", "cache", "state", "log", "ppd", "ssl",
                               "capture", "pdf", "pdf-spool"}) {
        fs::create_directories(root / folder);
    }
    MakeServerBin(root / "bin");
    // Listen names only this socket path, so the scheduler opens no network port.
    socket_ = (root / "cups.sock").string();
    const std::string r = root.string();
    // The Location and Policy blocks let any local client submit jobs and administer queues
    // without authentication, and show job and subscription details to every client.
    WriteFile(root / "cupsd.conf", "Listen " + socket_ +
                                       "\nLogLevel warn\nBrowsing No\nWebInterface No\n"
                                       "DefaultAuthType None\n"
                                       "<Location />\n  Order allow,deny\n  Allow all\n"
                                       "</Location>\n<Policy default>\n  JobPrivateAccess all\n"
                                       "  JobPrivateValues none\n  SubscriptionPrivateAccess all\n"
                                       "  SubscriptionPrivateValues none\n  <Limit All>\n"
                                       "    Order deny,allow\n  </Limit>\n</Policy>\n");
    // Every folder and log that cupsd would take from the machine points into the temporary
    // folder.
    WriteFile(root / "cups-files.conf",
              "ServerRoot " + r + "\nServerBin " + r + "/bin\nRequestRoot " + r +
                  "/spool\nTempDir " + r + "/spool/tmp\nCacheDir " + r + "/cache\nStateDir " + r +
                  "/state\nPrintcap " + r + "/printcap\nServerKeychain " + r + "/ssl\nAccessLog " +
                  r + "/log/access_log\nErrorLog " + r + "/log/error_log\nPageLog " + r +
                  "/log/page_log\n");
    WriteFile(root / "cups-pdf.conf", "Out " + r + "/pdf\nAnonDirName " + r + "/pdf\nSpool " + r +
                                          "/pdf-spool\nLog " + r + "/log\nLabel 1\n");

    // Needs root, an installed cups-pdf, and unshare able to make a private mount namespace, tried
    // with a no-op `true`; without all three AddPdfQueue refuses.
    privatePdf_ = ::geteuid() == 0 && fs::exists(kCupsPdfConf) &&
                  std::system("unshare --mount --propagation private true >/dev/null 2>&1") == 0;
    // With privatePdf_, cupsd runs in a new mount namespace where the private cups-pdf.conf ($0)
    // is bind-mounted over the system one before the cupsd command ("$@") replaces the shell; the
    // mount stays invisible to other processes.
    const std::string start =
        privatePdf_ ? "exec unshare --mount --propagation private sh -c 'mount --bind \"$0\" " +
                          std::string(kCupsPdfConf) + " && exec \"$@\"' " +
                          Quoted(r + "/cups-pdf.conf") + " "
                    : std::string("exec ");
    // -f keeps cupsd in the foreground and exec replaces each shell, so pid_ ends up being cupsd
    // itself and kill and waitpid reach it.
    const std::string command = start + kCupsd + " -f -c " + Quoted(r + "/cupsd.conf") + " -s " +
                                Quoted(r + "/cups-files.conf");
    pid_ = ::fork();
    // The child replaces itself with sh; _exit(127) runs only when execl fails and skips the
    // parent's cleanup in the copied process.
    if (pid_ == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    bool ended = false;
    // Polls until the child has exited or the socket accepts; the constructor returns only when
    // the socket accepted and the child is still running.
    if (Eventually([&] {
            ended = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
            return ended || Accepts(socket_);
        }) &&
        !ended) {
        return;
    }
    // A child already reaped must not be killed or waited for again in Stop, so pid_ is cleared.
    if (ended) {
        pid_ = -1;
    }
    Stop();
    throw std::runtime_error("the private CUPS scheduler did not start (see " + r +
                             "/log/error_log)");
}

PrivateCups::~PrivateCups() {
    Stop();
}

void PrivateCups::Stop() {
    // Stop may be called more than once: pid_ is -1 after the first call, so the destructor after
    // an explicit Stop does nothing.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

std::vector<std::pair<std::string, std::optional<std::string>>> PrivateCups::Environment() const {
    // std::nullopt means the variable is to be unset, so the user's default printer cannot reach
    // the test.
    return {{"CUPS_SERVER", socket_},
            {"CUPS_SERVERROOT", dir_.path().string()},
            {"LPDEST", std::nullopt},
            {"PRINTER", std::nullopt}};
}

void PrivateCups::Admin(const std::string& arguments) {
    // arguments go to the shell as they are, so callers quote their own parts; 2>&1 puts error
    // text into the exception message.
    const std::string command = "CUPS_SERVER=" + Quoted(socket_) + " " + arguments + " 2>&1";
    FILE* out = ::popen(command.c_str(), "r");
    std::string said;
    char buffer[256];
    while (out != nullptr && std::fgets(buffer, sizeof buffer, out) != nullptr) {
        said += buffer;
    }
    // A popen that fails counts as status -1 and throws like a failed command.
    const int status = out != nullptr ? ::pclose(out) : -1;
    if (status != 0) {
        throw std::runtime_error(arguments + ": " + said);
    }
}

void PrivateCups::AddCaptureQueue(const std::string& queue) {
    // The device URI is "capture:<folder>"; the backend strips the "capture:" prefix from
    // DEVICE_URI to find where to write.
    Admin("lpadmin -p " + Quoted(queue) + " -E -v " +
          Quoted("capture:" + CaptureFolder().string()));
}

bool PrivateCups::AddPdfQueue(const std::string& queue) {
    // Without a private cups-pdf.conf the PDFs would land in the machine's own output folder, so
    // no queue is added.
    if (!privatePdf_) {
        return false;
    }
    Admin("lpadmin -p " + Quoted(queue) + " -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd");
    return true;
}

void PrivateCups::SetDefault(const std::string& queue) {
    Admin("lpadmin -d " + Quoted(queue));
}

void PrivateCups::Reject(const std::string& queue) {
    // -r sets the reason text the scheduler keeps for the rejecting queue.
    Admin("cupsreject -r " + Quoted("fila de teste que recusa trabalhos") + " " + Quoted(queue));
}

std::vector<fs::path> PrivateCups::WaitForFiles(const fs::path& folder, size_t count,
                                                std::chrono::seconds wait) {
    std::vector<fs::path> files;
    // Rebuilds the list every 50 ms until `count` files qualify or `wait` runs out; Eventually's
    // result is ignored, so a timeout returns whatever qualified last.
    Eventually(
        [&] {
            files.clear();
            for (const auto& entry : fs::directory_iterator(folder)) {
                // The capture backend writes under a dot name first; cups-pdf writes in place,
                // so its file counts once the PDF's end mark is there.
                const std::string name = entry.path().filename().string();
                if (!name.starts_with(".") && name.ends_with(".pdf") && Complete(entry.path())) {
                    files.push_back(entry.path());
                }
            }
            return files.size() >= count;
        },
        wait, 50ms);
    // Names sort as text, so "q-10.pdf" comes before "q-2.pdf".
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace support
