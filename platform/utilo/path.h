#pragma once

#include <string>
#include <utility>

// Path text helpers for '/'-separated paths. Pure string work: nothing touches the file system.
namespace utilo::path {

// folder + "/" + name with exactly one separator between them. An empty folder gives name, an empty name
// gives folder. A folder made only of separators stands for the root ("/" + name).
std::string Join(const std::string& folder, const std::string& name);

// Splits at the last run of separators into (folder, name): "a/b/c.txt" -> ("a/b", "c.txt"),
// "c.txt" -> ("", "c.txt"), "/c.txt" -> ("/", "c.txt"), "a/b/" -> ("a/b", ""). Join(Split(p)) gives p back
// for any path without doubled or trailing separators.
std::pair<std::string, std::string> Split(const std::string& path);

}  // namespace utilo::path
