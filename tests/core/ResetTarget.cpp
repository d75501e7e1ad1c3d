// A stand-in for the program in the restart tests: records "<pid> <argc>" in
// starts.txt beside its executable, then idles until it is killed (or gives up
// after two minutes, so a failed test leaves nothing running for long).
#include <fcntl.h>
#include <unistd.h>

#include <string>

int main(int argc, char**) {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return 1;
    }
    std::string file(path, static_cast<size_t>(n));
    file = file.substr(0, file.rfind('/') + 1) + "starts.txt";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const std::string line = std::to_string(::getpid()) + " " + std::to_string(argc) + "\n";
    if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        return 1;
    }
    ::close(fd);
    for (int i = 0; i < 120; ++i) {
        ::sleep(1);
    }
    return 0;
}
