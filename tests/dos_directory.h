// A fresh directory, current while a test of a real platform's files runs, and the few
// looks at it those tests take; the same on POSIX and under wine.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

class dos_directory : public testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        std::random_device random;
        for (int tries = 0; tries < 100 && root_.empty(); ++tries) {
            const fs::path name =
                fs::temp_directory_path() / ("dos_dir_" + std::to_string(random()));
            std::error_code error;
            if (!fs::create_directory(name, error))
                continue;
            root_ = fs::canonical(name, error); // as the system names the current directory
            if (error)
                root_ = name;
        }
        ASSERT_FALSE(root_.empty());
        old_ = fs::current_path();
        fs::current_path(root_);
    }
    void TearDown() override
    {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(root_);
    }

    static void put(const std::string& name, const std::string& data)
    {
        const std::filesystem::path parent = std::filesystem::path(name).parent_path();
        if (!parent.empty())
            std::filesystem::create_directories(parent);
        std::ofstream(name, std::ios::binary) << data;
    }
    static std::string get(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The entries of the directory, sorted: shows a stray temporary or a second file.
    static std::string listing(const std::string& directory = ".")
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string all;
        for (const auto& name : names)
            all += name + " ";
        return all;
    }

    std::filesystem::path root_, old_;
};
