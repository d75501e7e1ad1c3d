#include "core/TFuncoes.h"

#include "core/LogText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/AsciiText.h"
#include "core/IniText.h"
#include "core/LogFile.h"
#include "core/Md5.h"
#include "platform/Autostart.h"
#include "platform/CodePage.h"
#include "platform/DateTimeFormat.h"
#include "platform/FileIo.h"
#include "platform/Paths.h"
#include "platform/Restart.h"

namespace {

constexpr const char* kLogFileName = "KORVEL_LOG.txt";
constexpr const char* kAutostartName = "Lumbrant";
// How long the restart script waits between ending the program and starting it again; the
// environment variable TALVANE_RESTART_DELAY_MS (0 to 60000) sets another wait.
constexpr long kRestartDelayMs = 3000;
// GetPrivateProfileString reads into a buffer of 2048 characters.
constexpr size_t kMaxIniValue = 2047;

std::string SystemError(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

bool ReadAll(int fd, std::string& out) {
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
}

void RejectLineBreaks(const std::string& text, const char* what) {
    if (text.find_first_of("\r\n") != std::string::npos) {
        throw std::invalid_argument(std::string(what) +
                                    " com quebra de linha não pode ser gravado no arquivo INI");
    }
}

// The data of the Windows Run value is an unquoted command line: the program is
// the shortest prefix ending at a blank that names an existing file (as Windows
// resolves it), or a leading quoted part; the rest are arguments split at blanks.
std::vector<std::string> SplitCommandLine(const std::string& data) {
    std::vector<std::string> command;
    if (data.empty()) {
        return command;
    }
    size_t rest = data.size();
    if (data.front() == '"' && data.find('"', 1) != std::string::npos) {
        const size_t close = data.find('"', 1);
        command.push_back(data.substr(1, close - 1));
        rest = close + 1;
    } else {
        for (size_t blank = data.find(' '); blank != std::string::npos;
             blank = data.find(' ', blank + 1)) {
            struct stat info {};
            if (::stat(data.substr(0, blank).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
                command.push_back(data.substr(0, blank));
                rest = blank;
                break;
            }
        }
        if (command.empty()) {
            command.push_back(data);
        }
    }
    for (size_t start = rest; start < data.size();) {
        const size_t end = std::min(data.find(' ', start), data.size());
        if (end > start) {
            command.push_back(data.substr(start, end - start));
        }
        start = end + 1;
    }
    return command;
}

long RestartDelayMs() {
    const char* text = std::getenv("TALVANE_RESTART_DELAY_MS");
    const std::optional<long> value = core::ParseInteger<long>(text == nullptr ? "" : text);
    if (!value || *value < 0 || *value > 60000) {
        return kRestartDelayMs;
    }
    return *value;
}

}  // namespace

void TFuncoes::GravarLog(const std::string& S) {
    // Only appended to, never made; locked against the other processes that append to it.
    const std::string line =
        platform::Utf8ToCp1252(platform::FormatDateTime("dd/MM/yyyy hh:mm:ss") + ": " +
                               core::LogText(S)) +
        "\r\n";
    const std::string failure = core::AppendLogLine(platform::ExecutableFolder() + kLogFileName,
                                                    line, {.create = false, .lockFile = true});
    if (!failure.empty()) {
        throw EInOutError(failure);
    }
}

std::string TFuncoes::IniFileReadString(const std::string& Arquivo, const std::string& Secao,
                                        const std::string& Ident) {
    // Files are only ever replaced whole (see IniFileWriteString), so a reader sees the old
    // file or the new one and needs no lock.
    const platform::FileDescriptor file = platform::OpenFile(Arquivo, O_RDONLY);
    std::string content;
    if (!file.valid() || !ReadAll(file.get(), content)) {
        return "";
    }
    std::optional<std::string> value =
        core::IniValue(content, platform::Utf8ToCp1252(Secao), platform::Utf8ToCp1252(Ident));
    if (!value) {
        return "";
    }
    if (value->size() > kMaxIniValue) {
        value->resize(kMaxIniValue);
    }
    return platform::Cp1252ToUtf8(*value);
}

void TFuncoes::IniFileWriteString(const std::string& Arquivo, const std::string& Secao,
                                  const std::string& Ident, const std::string& Valor) {
    // A line break would split the entry and plant other keys in the file.
    RejectLineBreaks(Secao, "Seção");
    RejectLineBreaks(Ident, "Chave");
    RejectLineBreaks(Valor, "Valor");

    // Writers take turns: this process's threads on the mutex, other processes on a lock of
    // the folder (the file itself is replaced, so a lock on it would not hold).
    static std::mutex mutex;
    const std::lock_guard<std::mutex> guard(mutex);
    const std::string folder = std::filesystem::path(Arquivo).parent_path().string();
    const platform::FolderLock folderLock(folder);
    if (!folderLock.Held()) {
        throw EInOutError(SystemError("Não foi possível abrir a pasta do arquivo", Arquivo, errno));
    }

    std::string content;
    mode_t mode = 0644;
    platform::FileDescriptor file = platform::OpenFile(Arquivo, O_RDONLY);
    const bool existed = file.valid();
    if (existed) {
        struct stat info {};
        if (::fstat(file.get(), &info) != 0 || !ReadAll(file.get(), content)) {
            throw EInOutError(SystemError("Não foi possível ler o arquivo", Arquivo, errno));
        }
        mode = info.st_mode & 07777;
        file.Close();  // Windows replaces no file that is open
    } else if (errno != ENOENT) {
        throw EInOutError(SystemError("Não foi possível abrir o arquivo", Arquivo, errno));
    }
    const std::string changed =
        core::WithIniValue(content, platform::Utf8ToCp1252(Secao), platform::Utf8ToCp1252(Ident),
                           platform::Utf8ToCp1252(Valor));
    if (existed && changed == content) {
        return;
    }
    // A new file in the same folder, then renamed over the old one: a crash at any moment leaves
    // the old file or the new one, never a torn one.
    if (!platform::AtomicReplaceFile(Arquivo, changed, mode)) {
        throw EInOutError(SystemError("Não foi possível gravar no arquivo", Arquivo, errno));
    }
}

bool TFuncoes::EstaResident() {
    return platform::IsAutostartRegistered(kAutostartName);
}

void TFuncoes::Resident(const std::string& ProgPath) {
    if (!platform::WriteAutostartCommand(kAutostartName, SplitCommandLine(ProgPath))) {
        throw EInOutError(SystemError("Não foi possível gravar a entrada de inicialização",
                                      platform::AutostartEntryPath(kAutostartName), errno));
    }
}

std::string TFuncoes::StrToMD5(const std::string& texto) {
    return core::Md5Hex(platform::Utf8ToAscii(texto));
}

void TFuncoes::ResetarApp(const std::string& NomeProcesso, const std::string& CaminhoExecutavel) {
    const std::string script = platform::TempFolder() + platform::RestartScriptName();
    if (!platform::AtomicReplaceFile(
            script, platform::RestartScript(NomeProcesso, CaminhoExecutavel, RestartDelayMs()),
            0700)) {
        throw EInOutError(SystemError("Não foi possível gravar o arquivo", script, errno));
    }
    // Launched hidden; what becomes of it is not our concern any more.
    platform::StartRestartScript(script);
}
