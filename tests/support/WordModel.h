// An independent model of a plain word list, for checking loads against.
#pragma once

#include <set>
#include <string>

// The words a plain file holds: every run of a to z once A to Z are lowered.
std::set<std::string> ModelWords(const std::string& text);
