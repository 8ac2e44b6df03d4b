// The process's environment, put back as it was when the holder goes: a test that names a
// line in DOOR_COMn leaves it to no other test of the same process.
#pragma once
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

extern char** environ;

class saved_environment {
public:
    saved_environment() : saved_(now()) {}
    ~saved_environment()
    {
        // Only what changed is touched: the door's threads may be reading the rest.
        for (const auto& [name, value] : now())
            if (saved_.find(name) == saved_.end())
                unsetenv(name.c_str());
        for (const auto& [name, value] : saved_) {
            const char* current = std::getenv(name.c_str());
            if (current == nullptr || value != current)
                setenv(name.c_str(), value.c_str(), 1);
        }
    }
    saved_environment(const saved_environment&) = delete;
    saved_environment& operator=(const saved_environment&) = delete;

private:
    static std::map<std::string, std::string> now()
    {
        std::map<std::string, std::string> variables;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const size_t equals = std::strcspn(*entry, "=");
            variables.emplace(std::string(*entry, equals),
                              (*entry)[equals] == '=' ? std::string(*entry + equals + 1) : "");
        }
        return variables;
    }

    std::map<std::string, std::string> saved_;
};
