#pragma once

#include <filesystem>
#include <string>

namespace norvash::e2e {

// A fresh empty folder for one test, inside a temporary folder of this run. The run's folder
// (logs, screenshots, settings) goes when every test has passed, and stays for a look when one
// has failed.
std::filesystem::path TestFolder(const std::string& name);

} // namespace norvash::e2e
