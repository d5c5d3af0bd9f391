#pragma once
// Runs one disabled test of this same program in a child process, with
// changes to its environment: for code that must start in a fresh process
// (a different session bus) or that is killed on purpose.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace qelvo::state::testing {

// `env` entries with no value are removed from the child's environment.
inline pid_t spawnTest(const std::string& testName,
                       const std::map<std::string, std::optional<std::string>>& env) {
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string var = *e;
        if (!env.count(var.substr(0, var.find('=')))) vars.push_back(var);
    }
    for (const auto& [name, value] : env) {
        if (value) vars.push_back(name + "=" + *value);
    }
    std::vector<std::string> args = {"/proc/self/exe", "--gtest_also_run_disabled_tests",
                                     "--gtest_filter=" + testName};
    // Everything the child needs is built before fork: only exec follows it.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// The child's exit code, or -signal when a signal ended it.
inline int waitChild(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1000;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Called first by a child test, so the parent knows the test really ran
// (a filter that matches nothing would also exit with 0).
inline void markChildRan() {
    if (const char* marker = std::getenv("QELVO_CHILD_MARKER")) {
        if (FILE* f = std::fopen(marker, "w")) std::fclose(f);
    }
}

// Runs the child test to its end: its exit code, or -2000 if it never ran.
inline int runChildTest(const std::string& testName, std::map<std::string, std::optional<std::string>> env) {
    auto marker = std::filesystem::temp_directory_path() /
                  ("qelvo-child-" + std::to_string(getpid()) + "-" + std::to_string(std::rand()));
    env["QELVO_CHILD_MARKER"] = marker.string();
    int code = waitChild(spawnTest(testName, env));
    std::error_code ec;
    bool ran = std::filesystem::remove(marker, ec);
    return ran ? code : -2000;
}

}  // namespace qelvo::state::testing
