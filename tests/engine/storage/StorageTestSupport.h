#pragma once
// Small helpers for the settings tests: a scratch directory and a capture of stderr through a
// pipe (a pipe, not a file, so that a file-size limit set by a test does not swallow messages).

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace storage_test {

// prefix + n. (Written out because GCC 12 warns falsely on "literal" + std::to_string(n) at -O3.)
inline std::string Numbered(std::string_view prefix, long n) {
    std::string s(prefix);
    s += std::to_string(n);
    return s;
}

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "crashcar-storage-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        // Permissions a test took away would stop the clean-up.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Names in the directory that start with `prefix`.
    std::vector<std::string> Entries(const std::string& prefix) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) == 0) names.push_back(name);
        }
        return names;
    }

private:
    std::filesystem::path path_;
};

class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        if (pipe(fds_) != 0) std::abort();
        // Never block the code under test, whatever it writes.
        fcntl(fds_[1], F_SETFL, O_NONBLOCK);
        saved_ = dup(2);
        dup2(fds_[1], 2);
    }
    ~StderrCapture() { Stop(); }

    // Restores stderr and returns what was written meanwhile.
    std::string Stop() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
            close(fds_[1]);
            char buffer[4096];
            ssize_t n;
            while ((n = read(fds_[0], buffer, sizeof buffer)) > 0)
                text_.append(buffer, static_cast<size_t>(n));
            close(fds_[0]);
        }
        return text_;
    }

    static int Lines(const std::string& text) {
        int lines = 0;
        for (char c : text) lines += c == '\n';
        return lines;
    }

private:
    int fds_[2] = {-1, -1};
    int saved_ = -1;
    std::string text_;
};

}  // namespace storage_test
