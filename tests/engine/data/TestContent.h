/*
 * Gives a test its own content directory on disk and a way to gather logged errors. Constructing
 * TestContent points the engine's static content setting at a new temporary path; destruction
 * resets the setting before deleting the tree. Both classes change global engine state, so an
 * instance belongs inside one test's scope.
 */
#pragma once
// A content directory of its own for one test: files are written into a fresh temporary
// directory that is made the content directory, and removed afterwards.
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Debug.h"
#include "engine/data/Content.h"
#include "engine/data/SceneFile.h"

namespace enginetest {

class TestContent {
public:
    TestContent() {
        static std::atomic<int> counter{0};
        // The process id separates test processes running at once, and the counter separates
        // instances within one: process 42 gets 42-0, then 42-1.
        dir_ = std::filesystem::temp_directory_path() /
               ("crashcar-content-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        engine::Content::SetDirectory(dir_.string());
        engine::SceneFile::Install();
    }
    ~TestContent() {
        engine::Content::SetDirectory("");
        std::error_code ec;
        // The error_code overload does not throw on a failed removal; an exception leaving a
        // destructor would end the program.
        std::filesystem::remove_all(dir_, ec);
    }
    TestContent(const TestContent&) = delete;
    TestContent& operator=(const TestContent&) = delete;

    void Write(const std::string& relative, const std::string& text) const {
        auto path = dir_ / relative;
        std::filesystem::create_directories(path.parent_path());
        // An ofstream creates no directories, hence the step above. Binary mode keeps line ends
        // exactly as given.
        std::ofstream(path, std::ios::binary) << text;
    }
    void Scene(const std::string& name, const std::string& text) const {
        Write("scenes/" + name + ".json", text);
    }
    void Template(const std::string& name, const std::string& text) const {
        Write("templates/" + name + ".json", text);
    }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

// Collects the errors logged while it lives (and keeps them off stderr).
class ErrorLog {
public:
    ErrorLog() {
        engine::Debug::SetEcho(false);
        // The handler captures this, so the object must stay in place and unsubscribe before
        // errors is destroyed.
        token_ = engine::Debug::logMessageReceived().Add([this](engine::LogType t, const std::string& m) {
            if (t == engine::LogType::Error) errors.push_back(m);
        });
    }
    ~ErrorLog() {
        engine::Debug::logMessageReceived().Remove(token_);
        engine::Debug::SetEcho(true);
    }
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;
    std::vector<std::string> errors;

private:
    engine::Subscription token_;
};

}  // namespace enginetest
