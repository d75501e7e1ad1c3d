#include "support/TempDir.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

#include "platform/Paths.h"

namespace support {

TempDir::TempDir() {
    // On Linux always under /tmp: tests point TMPDIR elsewhere to steer the code under test. On
    // Windows the user's temporary folder, as the system reports it at first use.
    static const std::filesystem::path base = platform::kPathSeparator == '/'
                                                  ? std::filesystem::path("/tmp")
                                                  : std::filesystem::temp_directory_path();
    static thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "talvane-test-%012llx",
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFULL));
        std::filesystem::path candidate = (base / name).make_preferred();
        if (std::filesystem::create_directory(candidate)) {
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace);
            path_ = std::move(candidate);
            return;
        }
    }
    throw std::runtime_error("no fresh test folder under " + base.string());
}

namespace {

// Each entry removed once, whatever fails: on Windows a folder another handle still has open
// (a folder watch) stays listed after its removal, and remove_all would try it for ever.
void RemoveTree(const std::filesystem::path& path) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path, ignored)) {
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
            RemoveTree(entry.path());
        } else {
            std::filesystem::remove(entry.path(), ignored);
        }
    }
    std::filesystem::remove(path, ignored);
}

}  // namespace

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    RemoveTree(path_);
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

}  // namespace support
