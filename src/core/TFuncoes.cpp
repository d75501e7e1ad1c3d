// SimpleIni works on bytes here (text is converted to and from Windows-1252 in this
// file) and its template code is compiled here rather than taken from libsimpleini.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include "core/TFuncoes.h"

#include <SimpleIni.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "core/Md5.h"
#include "platform/Autostart.h"
#include "platform/CodePage.h"
#include "platform/DateTimeFormat.h"
#include "platform/FileIo.h"
#include "platform/Paths.h"
#include "platform/Process.h"

namespace {

constexpr const char* kLogFileName = "KORVEL_LOG.txt";
constexpr const char* kAutostartName = "Lumbrant";
constexpr const char* kResetScriptName = "reset.sh";
// GetPrivateProfileString reads into a buffer of 2048 characters.
constexpr size_t kMaxIniValue = 2047;

std::string SystemError(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

// Closes the descriptor on every path out of a function.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

  private:
    int fd_;
};

bool Lock(int fd, int operation) {
    while (::flock(fd, operation) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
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

// Every line end as CR LF, whatever mix the text had, and at most one empty line
// in a row (SimpleIni puts two between sections).
std::string WithCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        if (text[i] == '\n') {
            if (out.size() >= 4 && out.compare(out.size() - 4, 4, "\r\n\r\n") == 0) {
                continue;
            }
            out.push_back('\r');
        }
        out.push_back(text[i]);
    }
    return out;
}

// The key as the file spells it when it is there already, so a write changes the
// value and nothing else of the line.
std::string StoredKeyName(const CSimpleIniA& ini, const std::string& section,
                          const std::string& key) {
    CSimpleIniA::TNamesDepend keys;
    ini.GetAllKeys(section.c_str(), keys);
    for (const auto& entry : keys) {
        if (strcasecmp(entry.pItem, key.c_str()) == 0) {
            return entry.pItem;
        }
    }
    return key;
}

// A value in matching quotes loses them, as the private-profile functions do.
std::string Unquoted(std::string value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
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

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted.push_back(c);
        }
    }
    return quoted + "'";
}

// The restart script. Processes are matched on the executable file behind
// /proc/<pid>/exe, never on a name, so nothing else that happens to share the
// program's name is touched, and the script's own shell is skipped.
std::string ResetScript(const std::string& executable) {
    std::string resolved = executable;
    if (char* real = ::realpath(executable.c_str(), nullptr)) {
        resolved = real;
        std::free(real);
    }
    return "#!/bin/sh\n"
           "# Restarts the program: ends every process running it by force, waits 3\n"
           "# seconds and starts it again, without arguments, detached.\n"
           "exe=" +
           ShellQuote(executable) +
           "\n"
           "target=" +
           ShellQuote(resolved) +
           "\n"
           "for entry in /proc/[0-9]*; do\n"
           "    pid=${entry#/proc/}\n"
           "    [ \"$pid\" = \"$$\" ] && continue\n"
           "    if [ \"$(readlink \"$entry/exe\" 2>/dev/null)\" = \"$target\" ]; then\n"
           "        kill -KILL \"$pid\" 2>/dev/null\n"
           "    fi\n"
           "done\n"
           "sleep 3\n"
           "setsid -f \"$exe\" </dev/null >/dev/null 2>&1\n";
}

}  // namespace

void TFuncoes::GravarLog(const std::string& S) {
    // The mutex keeps this process's writers in line; the flock does the same for
    // other processes appending to the file. Together no call fails for being
    // second and no line is ever torn.
    static std::mutex mutex;
    const std::lock_guard<std::mutex> guard(mutex);

    const std::string path = platform::ExecutableFolder() + kLogFileName;
    const FileDescriptor file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (!file.valid()) {
        throw EInOutError(SystemError("Não foi possível abrir o arquivo", path, errno));
    }
    if (!Lock(file.get(), LOCK_EX)) {
        throw EInOutError(SystemError("Não foi possível travar o arquivo", path, errno));
    }
    const std::string line =
        platform::Utf8ToCp1252(platform::FormatDateTime("dd/MM/yyyy hh:mm:ss") + ": " + S) + "\r\n";
    if (!platform::WriteAll(file.get(), line)) {
        throw EInOutError(SystemError("Não foi possível gravar no arquivo", path, errno));
    }
}

std::string TFuncoes::IniFileReadString(const std::string& Arquivo, const std::string& Secao,
                                        const std::string& Ident) {
    const FileDescriptor file(::open(Arquivo.c_str(), O_RDONLY | O_CLOEXEC));
    std::string content;
    if (!file.valid() || !Lock(file.get(), LOCK_SH) || !ReadAll(file.get(), content)) {
        return "";
    }
    CSimpleIniA ini(false, true, false);
    if (ini.LoadData(content) < 0) {
        return "";
    }
    const char* value = ini.GetValue(platform::Utf8ToCp1252(Secao).c_str(),
                                     platform::Utf8ToCp1252(Ident).c_str(), nullptr);
    if (value == nullptr) {
        return "";
    }
    std::string text = Unquoted(value);
    if (text.size() > kMaxIniValue) {
        text.resize(kMaxIniValue);
    }
    return platform::Cp1252ToUtf8(text);
}

void TFuncoes::IniFileWriteString(const std::string& Arquivo, const std::string& Secao,
                                  const std::string& Ident, const std::string& Valor) {
    // A line break would split the entry and plant other keys in the file.
    RejectLineBreaks(Secao, "Seção");
    RejectLineBreaks(Ident, "Chave");
    RejectLineBreaks(Valor, "Valor");

    static std::mutex mutex;
    const std::lock_guard<std::mutex> guard(mutex);
    const FileDescriptor file(::open(Arquivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!file.valid()) {
        throw EInOutError(SystemError("Não foi possível abrir o arquivo", Arquivo, errno));
    }
    std::string content;
    if (!Lock(file.get(), LOCK_EX) || !ReadAll(file.get(), content)) {
        throw EInOutError(SystemError("Não foi possível ler o arquivo", Arquivo, errno));
    }
    CSimpleIniA ini(false, true, false);
    ini.SetSpaces(false);
    if (ini.LoadData(content) < 0) {
        throw EInOutError("Não foi possível ler o arquivo " + Arquivo);
    }
    const std::string section = platform::Utf8ToCp1252(Secao);
    const std::string key = StoredKeyName(ini, section, platform::Utf8ToCp1252(Ident));
    ini.SetValue(section.c_str(), key.c_str(), platform::Utf8ToCp1252(Valor).c_str(), nullptr,
                 true);
    std::string saved;
    ini.Save(saved);
    saved = WithCrLf(saved);
    if (saved == content) {
        return;
    }
    if (::lseek(file.get(), 0, SEEK_SET) != 0 || !platform::WriteAll(file.get(), saved) ||
        ::ftruncate(file.get(), static_cast<off_t>(saved.size())) != 0) {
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

void TFuncoes::ResetarApp(const std::string& /*NomeProcesso*/,
                          const std::string& CaminhoExecutavel) {
    // Processes are found by their executable file, so the bare name is not needed.
    const std::string script = platform::TempFolder() + kResetScriptName;
    if (!platform::ReplaceFile(script, ResetScript(CaminhoExecutavel), 0700)) {
        throw EInOutError(SystemError("Não foi possível gravar o arquivo", script, errno));
    }
    // Launched hidden; what becomes of it is not our concern any more.
    platform::ShellOpen("/bin/sh", {script});
}
